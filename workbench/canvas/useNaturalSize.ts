import { useEffect, useState } from 'react';
import type { ImageSize } from '../../engine/records';

const UNKNOWN: ImageSize = { width: 0, height: 0 };

/** The upright pixel size of the picture at a URL, 0 x 0 until it is read. */
export function useNaturalSize(url: string | null): ImageSize {
  const [size, setSize] = useState<{ url: string; size: ImageSize } | null>(null);
  useEffect(() => {
    if (!url) return;
    const img = new Image();
    img.onload = () => setSize({ url, size: { width: img.naturalWidth, height: img.naturalHeight } });
    img.src = url;
    return () => {
      img.onload = null;
      img.src = '';
    };
  }, [url]);
  return size && size.url === url ? size.size : UNKNOWN;
}
