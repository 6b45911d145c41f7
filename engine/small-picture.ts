// Small encoded copies of pictures for showing, made in the engine's worker so that even a picture of
// hundreds of megapixels never holds up the page thread.
import type { SmallPictureRequest } from './protocol';

/** The picture upright, `width` wide (its own size for 0), as a WebP blob. */
export async function makeSmallPicture({ smallPicture, width, quality }: SmallPictureRequest): Promise<Blob> {
  // The default orientation handling turns EXIF-rotated photos upright in every engine this runs in.
  const bitmap = await createImageBitmap(smallPicture, width > 0 ? { resizeWidth: width, resizeQuality: quality } : {});
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  try {
    canvas.getContext('2d')!.drawImage(bitmap, 0, 0);
    return await canvas.convertToBlob({ type: 'image/webp', quality: 0.9 });
  } finally {
    bitmap.close();
    canvas.width = 0;
    canvas.height = 0;
  }
}
