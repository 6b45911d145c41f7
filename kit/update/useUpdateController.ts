import { useEffect, useState, useSyncExternalStore } from 'react';
import { createUpdateController, type UpdateAdapter, type UpdateController, type UpdateControllerOptions } from './createUpdateController';

/**
 * One controller for the component's life: made on the first render (later adapters and options
 * are ignored), its schedule started on mount and ended on unmount; the component re-renders on
 * every change of its state.
 */
export function useUpdateController(adapter: UpdateAdapter, options?: UpdateControllerOptions): UpdateController {
  const [controller] = useState(() => createUpdateController(adapter, options));
  useSyncExternalStore(controller.subscribe, controller.getSnapshot, controller.getSnapshot);
  useEffect(() => {
    controller.startSchedule();
    return () => controller.dispose();
  }, [controller]);
  return controller;
}
