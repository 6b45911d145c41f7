import { useCallback, useRef } from 'react';

/**
 * A ref setter that keeps the attached scroll box's visible height in its `--view-h` property, so
 * that rows inside it can be sized to fit on screen while the content as a whole scrolls. It writes
 * the property directly: a window resize lays the page out again without a render.
 */
export function useViewHeight<T extends HTMLElement>(): (element: T | null) => void {
  const observer = useRef<ResizeObserver | null>(null);
  return useCallback((element: T | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!element) return;
    // The first observation arrives before the first paint, so the page is never shown unsized. A
    // scroll bar coming or going changes only the width: then nothing is written and nothing restyled.
    let written = -1;
    observer.current = new ResizeObserver((entries) => {
      const height = entries[0]?.contentRect.height;
      if (height === undefined || height === written) return;
      written = height;
      element.style.setProperty('--view-h', `${height}px`);
    });
    observer.current.observe(element);
  }, []);
}
