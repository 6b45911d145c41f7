// Small encoded copies of pictures for showing, made in the engine's worker so that even a picture of
// hundreds of megapixels never holds up the page thread.
import { HEADER_BYTES, pictureSizeOf, readJpegPreview, readPictureHeader, type PictureHeader } from './picture-size';
import type { SmallPictureRequest } from './protocol';
import type { ImageSize } from './records';

/** How far an embedded preview's proportions may stray from the photo's (its sides are rounded). */
const PREVIEW_ASPECT_TOLERANCE = 0.02;

/** The picture upright, `width` wide (its own size for 0), as a WebP blob. */
export async function makeSmallPicture({ smallPicture, width, quality }: SmallPictureRequest): Promise<Blob> {
  if (width <= 0) return encodeSmallPicture(await decodeUpright(smallPicture, null, 0, quality));
  // One read of the file's start serves the photo's header and the preview's place.
  const bytes = new Uint8Array(await smallPicture.slice(0, HEADER_BYTES).arrayBuffer());
  const header = readPictureHeader(bytes);
  const bitmap = (await fromEmbeddedPreview(smallPicture, bytes, header, width, quality)) ?? (await decodeUpright(smallPicture, header, width, quality));
  return encodeSmallPicture(bitmap);
}

/**
 * The picture, of that header when it could be read, decoded upright and `width` wide (its own size for 0,
 * or when it is narrower). The engines' default orientation handling turns EXIF-rotated photos upright,
 * but only where the decoded bitmap is drawn: Chromium 102 applies a decode's resize options to the stored
 * pixels before the turn, and a bitmap handed on as it was decoded shows the stored pixels. A turned photo
 * is therefore decoded whole and drawn upright at its size; only an unturned one is decoded at its size.
 */
async function decodeUpright(picture: Blob, header: PictureHeader | null, width: number, quality: ResizeQuality): Promise<ImageBitmap> {
  if (header && isTurned(header)) return drawnAt(await createImageBitmap(picture), width, quality);
  if (header && width > 0 && width < header.width) return createImageBitmap(picture, { resizeWidth: width, resizeQuality: quality });
  return scaledTo(await createImageBitmap(picture), width, quality);
}

const isTurned = (header: PictureHeader) => header.orientation !== null && header.orientation !== 1;

/** The bitmap `width` wide, keeping its proportions; itself when it is no wider. The bitmap given is closed when scaled. */
function scaledTo(bitmap: ImageBitmap, width: number, quality: ResizeQuality): ImageBitmap {
  return width <= 0 || width >= bitmap.width ? bitmap : drawnAt(bitmap, width, quality);
}

/** The bitmap drawn `width` wide (its own width for 0 or more), keeping its proportions; the bitmap given is closed. */
function drawnAt(bitmap: ImageBitmap, width: number, quality: ResizeQuality): ImageBitmap {
  const w = width <= 0 || width >= bitmap.width ? bitmap.width : width;
  const h = w === bitmap.width ? bitmap.height : Math.max(1, Math.round((bitmap.height * w) / bitmap.width));
  const canvas = new OffscreenCanvas(w, h);
  try {
    const c = canvas.getContext('2d')!;
    c.imageSmoothingEnabled = quality !== 'pixelated';
    if (quality !== 'pixelated') c.imageSmoothingQuality = quality;
    c.drawImage(bitmap, 0, 0, w, h);
    return canvas.transferToImageBitmap();
  } finally {
    bitmap.close();
  }
}

/** The width at which a picture of `size` fits `box`, keeping its proportions; never wider than the picture. */
export function fittedWidth(size: ImageSize, box: ImageSize): number {
  const scale = Math.min(box.width / size.width, box.height / size.height);
  return scale >= 1 ? size.width : Math.max(1, Math.min(size.width, Math.ceil(size.width * scale)));
}

/** The size a header's picture is shown at: EXIF orientations 5 to 8 turn it a quarter. */
export function uprightSize(header: PictureHeader): ImageSize {
  const turned = header.orientation !== null && header.orientation >= 5;
  return turned ? { width: header.height, height: header.width } : { width: header.width, height: header.height };
}

/** The picture upright and decoded to fit `fit`, for drawing as it is, with the picture's own upright size. */
export async function makeFittedBitmap(picture: Blob, fit: ImageSize, quality: ResizeQuality): Promise<{ bitmap: ImageBitmap; size: ImageSize }> {
  const header = await pictureSizeOf(picture);
  if (header) {
    const size = uprightSize(header);
    return { bitmap: await decodeUpright(picture, header, fittedWidth(size, fit), quality), size };
  }
  const whole = await createImageBitmap(picture);
  const size = { width: whole.width, height: whole.height };
  return { bitmap: scaledTo(whole, fittedWidth(size, fit), quality), size };
}

/** Decoded pixels `width` wide (their own size for 0, or when they are narrower), as a small picture. */
export async function smallPictureOf(pixels: ImageData, width: number, quality: ResizeQuality): Promise<Blob> {
  const resize = width > 0 && width < pixels.width ? { resizeWidth: width, resizeQuality: quality } : {};
  return encodeSmallPicture(await createImageBitmap(pixels, resize));
}

/** The bitmap as a WebP blob; the bitmap is closed. */
async function encodeSmallPicture(bitmap: ImageBitmap): Promise<Blob> {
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

/**
 * The JPEG's embedded preview at `width`, when it shows the whole upright photo at least that large;
 * null otherwise. `bytes` are the file's start, of which `header` was read. Decoding the preview costs a
 * small fraction of decoding the photo.
 */
async function fromEmbeddedPreview(file: Blob, bytes: Uint8Array, header: PictureHeader | null, width: number, quality: ResizeQuality): Promise<ImageBitmap | null> {
  // The preview is stored as the photo is, before its orientation turns it.
  if (!header || isTurned(header)) return null;
  const place = readJpegPreview(bytes);
  if (!place) return null;
  const height = Math.ceil((width * header.height) / header.width);
  let preview: ImageBitmap;
  try {
    preview = await createImageBitmap(file.slice(place.offset, place.offset + place.length, 'image/jpeg'));
  } catch {
    return null;
  }
  try {
    const aspect = header.width / header.height;
    const same = Math.abs(preview.width / preview.height - aspect) <= aspect * PREVIEW_ASPECT_TOLERANCE;
    if (!same || preview.width < width || preview.height < height) return null;
    return await createImageBitmap(preview, { resizeWidth: width, resizeQuality: quality });
  } finally {
    preview.close();
  }
}
