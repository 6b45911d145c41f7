import { useCallback, useRef } from 'react';

/**
 * A ref setter that keeps the attached scroll box's visible height in its `--view-h` property, so
 * that rows under it can be sized from the window while the box itself grows with its content.
 * It writes the property directly: a window resize lays the page out again without a render.
 */
export function useViewHeight<T extends HTMLElement>(): (element: T | null) => void {
  const observer = useRef<ResizeObserver | null>(null);
  return useCallback((element: T | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!element) return;
    // The first observation arrives before the first paint, so the page is never shown unsized.
    observer.current = new ResizeObserver((entries) => {
      const rect = entries[0]?.contentRect;
      if (rect) element.style.setProperty('--view-h', `${rect.height}px`);
    });
    observer.current.observe(element);
  }, []);
}
