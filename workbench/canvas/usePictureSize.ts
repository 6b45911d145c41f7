import { useEffect, useState } from 'react';
import { pictureSizeOf } from '../../engine/picture-size';
import type { ImageSize } from '../../engine/records';
import { uprightSize } from '../../engine/small-picture';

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
 * engine would keep the picture's bytes for it long after.
 */
export function usePictureSize(picture: Blob | null): ImageSize {
  const [size, setSize] = useState<{ picture: Blob; size: ImageSize } | null>(null);
  useEffect(() => {
    if (!picture) return;
    let gone = false;
    sizeOf(picture).then(
      (read) => !gone && setSize({ picture, size: read }),
      () => undefined,
    );
    return () => {
      gone = true;
    };
  }, [picture]);
  return size && size.picture === picture ? size.size : UNKNOWN;
}
