import { useCallback, useEffect, useState } from 'react';
import type { ImageSize } from '../../engine/records';

const NO_SIZE: ImageSize = { width: 0, height: 0 };

/** What is measured: the content box in CSS pixels, or in the screen's own pixels. */
export type MeasuredBox = 'content-box' | 'device-pixel-content-box';

/**
 * A ref setter and the content-box size of the element it is attached to; 0 x 0 until first measured.
 * In device pixels the size follows the screen's pixel ratio too, as when the window moves to a denser screen.
 */
export function useElementSize<T extends Element>(box: MeasuredBox = 'content-box'): [(element: T | null) => void, ImageSize] {
  const [element, setElement] = useState<T | null>(null);
  const [size, setSize] = useState<ImageSize>(NO_SIZE);
  const ref = useCallback((next: T | null) => setElement(next), []);
  useEffect(() => {
    if (!element) return;
    const observer = new ResizeObserver((entries) => {
      const entry = entries[0];
      if (!entry) return;
      const next = box === 'content-box' ? cssSize(entry) : deviceSize(entry);
      setSize((current) => (current.width === next.width && current.height === next.height ? current : next));
    });
    try {
      observer.observe(element, { box });
    } catch {
      // An engine that cannot watch device pixels is told the CSS size, scaled.
      observer.observe(element);
    }
    return () => observer.disconnect();
  }, [element, box]);
  return [ref, size];
}

function cssSize(entry: ResizeObserverEntry): ImageSize {
  return { width: entry.contentRect.width, height: entry.contentRect.height };
}

function deviceSize(entry: ResizeObserverEntry): ImageSize {
  const device = entry.devicePixelContentBoxSize?.[0];
  if (device) return { width: device.inlineSize, height: device.blockSize };
  const ratio = typeof devicePixelRatio === 'number' && devicePixelRatio > 0 ? devicePixelRatio : 1;
  return { width: Math.ceil(entry.contentRect.width * ratio), height: Math.ceil(entry.contentRect.height * ratio) };
}
