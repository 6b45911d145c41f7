// The application root's toast list, reachable from panels deep in the tree (results, recipes).
import { createContext, useContext } from 'react';
import type { ToastKind } from '../kit';

export type ToastFn = (text: string, kind?: ToastKind) => void;

export const ToastContext = createContext<ToastFn>(() => {});

export function useToast(): ToastFn {
  return useContext(ToastContext);
}

/** The text a failure shows: an error's message, or the rejected value itself. */
export function failureReason(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
