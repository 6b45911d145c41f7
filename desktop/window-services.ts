// The shell's window commands and its window-resized event, for the page's own title bar.
import { Channel, invoke } from './bridge';

/** The label of the window the page runs in: the shell's one window. */
export const CURRENT_WINDOW = 'main';

/** The shell's event, sent whenever the window's size changes; its payload is {width, height}. */
export const WINDOW_RESIZED_EVENT = 'morwick://resize';

export function minimizeWindow(label = CURRENT_WINDOW): Promise<unknown> {
  return invoke('plugin:window|minimize', { label });
}

export function toggleMaximizeWindow(label = CURRENT_WINDOW): Promise<unknown> {
  return invoke('plugin:window|toggle_maximize', { label });
}

export function closeWindow(label = CURRENT_WINDOW): Promise<unknown> {
  return invoke('plugin:window|close', { label });
}

export async function isWindowMaximized(label = CURRENT_WINDOW): Promise<boolean> {
  return (await invoke('plugin:window|is_maximized', { label })) === true;
}

interface EventMessage<T> {
  event: string;
  id: number;
  payload: T;
}

/**
 * Registers `handler` for an event sent to the window `label`. Resolves, once the shell has
 * confirmed the registration, with the function that removes it.
 */
export async function listenWindowEvent<T>(event: string, label: string, handler: (payload: T) => void): Promise<() => Promise<void>> {
  const channel = new Channel<EventMessage<T>>((message) => handler(message.payload));
  let eventId: number;
  try {
    eventId = (await invoke('plugin:event|listen', { event, target: { kind: 'Window', label }, handler: channel })) as number;
  } catch (error) {
    channel.close();
    throw error;
  }
  return async () => {
    channel.close();
    await invoke('plugin:event|unlisten', { event, eventId });
  };
}
