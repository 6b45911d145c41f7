// Canvas operations shared by every engine stage: decoding, making canvases, contexts, encoding.
import { checkedCanvas, WEBP_MAX_SIDE } from './limits';
import { pictureSizeOf } from './picture-size';
import { MESSAGES, errorText, type ImageSize } from './records';

export type Canvas = OffscreenCanvas | HTMLCanvasElement;
export type Context2d = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;
/** Anything a context can draw from. */
export type CanvasSource = ImageBitmap | Canvas;
/** What encoding an output needs; both the normalised and the resolved output carry it. */
export interface EncodeSettings {
  format: string;
  quality: number;
  jpegBackground: string;
}

let orientationOption: Promise<ImageBitmapOptions> | null = null;

// Chromium 102 rejects imageOrientation 'from-image' with a TypeError but applies the EXIF
// orientation by default; newer engines accept it. Ask once with a tiny probe, never per file,
// so a decoding failure is never mistaken for a missing option and nothing is turned twice.
export function probeOrientationOption(
  decode: (source: ImageData, options: ImageBitmapOptions) => Promise<ImageBitmap> = createImageBitmap,
): Promise<ImageBitmapOptions> {
  const wanted: ImageBitmapOptions = { imageOrientation: 'from-image' };
  return Promise.resolve()
    .then(() => decode(new ImageData(1, 1), wanted))
    .then(
      (probe) => {
        probe.close();
        return wanted;
      },
      () => ({}),
    );
}

function orientationOptions(): Promise<ImageBitmapOptions> {
  orientationOption ??= probeOrientationOption();
  return orientationOption;
}

/**
 * Decodes with the orientation recorded in the image applied, so the bitmap is upright;
 * straight at a smaller size when one is given.
 */
export async function decodeImage(blob: Blob, size?: ImageSize): Promise<ImageBitmap> {
  const orientation = await orientationOptions();
  const options: ImageBitmapOptions = size
    ? { ...orientation, resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' }
    : orientation;
  try {
    return await createImageBitmap(blob, options);
  } catch (error) {
    throw new Error(MESSAGES.decodeFailed + errorText(error));
  }
}

export function hasOffscreenCanvas(): boolean {
  return typeof OffscreenCanvas !== 'undefined';
}

/** Fails with a message naming the size and the limits when the canvas could not hold its pixels. */
export function createCanvas(width: number, height: number): Canvas {
  return checkedCanvas(width, height);
}

export function getContext2d(canvas: Canvas): Context2d {
  const context = canvas.getContext('2d') as Context2d | null;
  if (!context) throw new Error(MESSAGES.noContext);
  return context;
}

export function isOffscreenCanvas(canvas: Canvas): canvas is OffscreenCanvas {
  return hasOffscreenCanvas() && canvas instanceof OffscreenCanvas;
}

/** The blob holds exactly the canvas's width and height, or the encoding fails. */
export async function encodeCanvas(canvas: Canvas, type: string, quality: number): Promise<Blob> {
  const { width, height } = canvas;
  // Past its limit the WebP encoder writes a smaller, empty picture instead of failing.
  if (type === 'image/webp' && Math.max(width, height) > WEBP_MAX_SIDE) {
    throw new Error(MESSAGES.webpTooLarge(width, height, WEBP_MAX_SIDE));
  }
  let blob: Blob | null;
  if (isOffscreenCanvas(canvas)) {
    blob = await canvas.convertToBlob({ type, quality });
  } else {
    blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, type, quality));
  }
  // An encoder that cannot write the type falls back to PNG; that is a failure, not an output.
  if (!blob || blob.type !== type) throw new Error(MESSAGES.encodeFailed(type));
  const written = await pictureSizeOf(blob);
  if (!written || written.width !== width || written.height !== height) throw new Error(MESSAGES.encodedSizeWrong(type, width, height));
  return blob;
}

export async function encodeOutput(canvas: Canvas, out: EncodeSettings): Promise<Blob> {
  if (out.format !== 'image/jpeg') return encodeCanvas(canvas, out.format, out.quality);
  const flat = createCanvas(canvas.width, canvas.height);
  try {
    const context = getContext2d(flat);
    context.fillStyle = out.jpegBackground;
    context.fillRect(0, 0, flat.width, flat.height);
    context.drawImage(canvas, 0, 0);
    return await encodeCanvas(flat, out.format, out.quality);
  } finally {
    releaseCanvas(flat);
  }
}

/** Gives a canvas's pixel memory back at once instead of at the next collection. */
export function releaseCanvas(canvas: Canvas): void {
  canvas.width = 0;
  canvas.height = 0;
}
