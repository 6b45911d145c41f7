import { useEffect, useState } from 'react';
import { pictureSizeOf } from '../../engine/picture-size';
import type { ImageSize } from '../../engine/records';
import { uprightSize } from '../../engine/small-picture';
import type { Held } from '../held';

const UNKNOWN: ImageSize = { width: 0, height: 0 };

/** The picture's upright pixel size, read from its header, for a format read there; otherwise decoded once and let go. */
async function sizeOf(picture: Blob): Promise<ImageSize> {
  const header = await pictureSizeOf(picture);
  if (header) return uprightSize(header);
  if (typeof createImageBitmap === 'undefined') return UNKNOWN;
  const bitmap = await createImageBitmap(picture);
  const size = { width: bitmap.width, height: bitmap.height };
  bitmap.close();
  return size;
}

/**
 * The upright pixel size of a picture, 0 x 0 until it is read. Read without an image element: the web
 * engine would keep the picture's bytes for it long after. Which picture was measured is remembered
 * without holding it.
 */
export function usePictureSize(picture: Held | null): ImageSize {
  const [size, setSize] = useState<{ of: WeakRef<Held>; size: ImageSize } | null>(null);
  useEffect(() => {
    const bytes = picture?.blob;
    if (!picture || !bytes) return;
    let gone = false;
    const of = new WeakRef(picture);
    sizeOf(bytes).then(
      (read) => !gone && setSize({ of, size: read }),
      () => undefined,
    );
    return () => {
      gone = true;
    };
  }, [picture]);
  return size && picture && size.of.deref() === picture ? size.size : UNKNOWN;
}
