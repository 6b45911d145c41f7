import { useCallback, useRef, useState } from 'react';

export type ToastKind = 'info' | 'ok' | 'error';

export interface Toast {
  id: number;
  kind: ToastKind;
  text: string;
}

/** How long the oldest toast stays once it is the oldest. */
export const TOAST_DURATION_MS = 3500;

export interface ToastsApi {
  toasts: Toast[];
  push(kind: ToastKind, text: string): void;
  remove(id: number): void;
}

/** The toast list, oldest first; ids grow from 1 and are never reused. */
export function useToasts(): ToastsApi {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const nextId = useRef(1);
  // The id is taken outside the state updater, which may run twice under strict checks.
  const push = useCallback((kind: ToastKind, text: string) => {
    const toast: Toast = { id: nextId.current++, kind, text };
    setToasts((list) => [...list, toast]);
  }, []);
  const remove = useCallback((id: number) => {
    setToasts((list) => (list.some((toast) => toast.id === id) ? list.filter((toast) => toast.id !== id) : list));
  }, []);
  return { toasts, push, remove };
}
