import { useCallback, useEffect, useState } from 'react';
import type { ImageSize } from '../../engine/records';

const NO_SIZE: ImageSize = { width: 0, height: 0 };

/** A ref setter and the content-box size of the element it is attached to; 0 x 0 until first measured. */
export function useElementSize<T extends Element>(): [(element: T | null) => void, ImageSize] {
  const [element, setElement] = useState<T | null>(null);
  const [size, setSize] = useState<ImageSize>(NO_SIZE);
  const ref = useCallback((next: T | null) => setElement(next), []);
  useEffect(() => {
    if (!element) return;
    const observer = new ResizeObserver((entries) => {
      const rect = entries[0]?.contentRect;
      if (!rect) return;
      setSize((current) => (current.width === rect.width && current.height === rect.height ? current : { width: rect.width, height: rect.height }));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return [ref, size];
}
