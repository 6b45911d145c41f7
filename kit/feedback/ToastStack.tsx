import { useEffect, useRef } from 'react';
import { TOAST_DURATION_MS, type Toast } from './useToasts';

export interface ToastStackProps {
  items: readonly Toast[];
  onExpire(id: number): void;
  durationMs?: number;
}

/** Shows the toasts and reports the oldest one's expiry; the owner removes it. */
export function ToastStack({ items, onExpire, durationMs = TOAST_DURATION_MS }: ToastStackProps) {
  const onExpireRef = useRef(onExpire);
  useEffect(() => {
    onExpireRef.current = onExpire;
  });

  const oldestId = items.length > 0 ? items[0].id : null;
  // Only the oldest toast counts down; toasts appended behind it leave its timer alone.
  useEffect(() => {
    if (oldestId === null) return;
    const timer = setTimeout(() => onExpireRef.current(oldestId), durationMs);
    return () => clearTimeout(timer);
  }, [oldestId, durationMs]);

  if (items.length === 0) return null;
  return (
    <div className="qzk-toast-stack" role="status" aria-live="polite">
      {items.map((toast) => (
        <div key={toast.id} className={`qzk-toast qzk-toast-${toast.kind}`}>
          {toast.text}
        </div>
      ))}
    </div>
  );
}
