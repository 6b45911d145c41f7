// One input file and its options in, one encoded output out, in a fixed order of steps.
import { createCanvas, decodeImage, encodeOutput, getContext2d, releaseCanvas, type Canvas, type CanvasSource } from './canvas';
import { cropToPixels, rotatedBounds, targetSize } from './geometry';
import { buildIco } from './ico';
import { canvasMayHold, canvasTooLarge, CanvasSizeError, DIRECT_SHRINK_AREA, WEBP_MAX_SIDE } from './limits';
import { renameOutput, replaceExtension } from './naming';
import { pictureSizeOf } from './picture-size';
import { resolveOptions, resolveTransform, type ResolvedOptions } from './options';
import type { DecodedPicture } from './protocol';
import { MESSAGES, errorText, type FractionRect, type ImageSize, type ProcessOptions, type ProcessResult, type TransformOptions } from './records';
import { applyEffects } from './stages/effects';
import { stampWatermark } from './stages/watermark';

export { decodeImage } from './canvas';

export async function processImage(file: File | DecodedPicture, options: ProcessOptions, index = 0): Promise<ProcessResult> {
  return processResolved(file, resolveOptions(options), index);
}

/** An input's name and size in bytes as its result names them. */
function inputFacts(input: File | DecodedPicture): { name: string; size: number } {
  return input instanceof Blob ? { name: input.name, size: input.size } : { name: input.name, size: input.pixels.byteLength };
}

/** Decoded pixels as a bitmap, at a smaller size when one is given. */
async function bitmapOf(picture: DecodedPicture, size?: ImageSize): Promise<ImageBitmap> {
  const pixels = new ImageData(new Uint8ClampedArray(picture.pixels), picture.width, picture.height);
  try {
    return await createImageBitmap(pixels, size ? { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' } : {});
  } catch (error) {
    throw new Error(MESSAGES.decodeFailed + errorText(error));
  }
}

/** The sizes a picture goes through: after crop and turn, and at the end. */
interface Frame {
  turned: ImageSize;
  target: ImageSize;
}

function frameOf(picture: ImageSize, o: ResolvedOptions): Frame {
  const cut = cropToPixels(o.crop, picture.width, picture.height);
  const turned = rotatedBounds(cut, o.transform.rotate + o.transform.rotateFree);
  return { turned, target: targetSize(turned, o.output.resize) };
}

/** Crop and turn; the canvases made go into `made`. */
function cropAndTurn(bitmap: ImageBitmap, o: ResolvedOptions, made: Canvas[]): Canvas {
  const cropped = applyCrop(bitmap, o.crop);
  if (cropped !== bitmap) made.push(cropped as Canvas);
  const canvas = rotateAndFlip(cropped, o.transform);
  made.push(canvas);
  return canvas;
}

/**
 * The whole picture at a size that fits a canvas, when the output is small enough to: scaled
 * so that after crop and turn it is about the output size. Fails naming the picture's size
 * and the limits otherwise.
 */
async function shrunkPicture(bitmap: ImageBitmap, frame: Frame): Promise<ImageBitmap> {
  const f = shrinkFactor(frame);
  if (!(f < 1) || !canvasMayHold(frame.target)) throw canvasTooLarge(bitmap);
  return createImageBitmap(bitmap, {
    resizeWidth: Math.max(1, Math.round(bitmap.width * f)),
    resizeHeight: Math.max(1, Math.round(bitmap.height * f)),
    resizeQuality: 'high',
  });
}

/** The scale that brings the picture, after crop and turn, to about the output size. */
function shrinkFactor(frame: Frame): number {
  return Math.max(frame.target.width / frame.turned.width, frame.target.height / frame.turned.height);
}

/** What a JPEG's header tells before decoding: the upright size, and whether the engine turns it. */
interface Header {
  upright: ImageSize;
  /** Whether the orientation swaps the sides. */
  swapped: boolean;
}

async function headerOf(input: File | DecodedPicture): Promise<Header | null> {
  // Decoded pixels are upright already.
  if (!(input instanceof Blob)) return { upright: { width: input.width, height: input.height }, swapped: false };
  const header = await pictureSizeOf(input);
  if (!header || header.orientation === null) return null;
  const swapped = header.orientation > 4;
  return { upright: swapped ? { width: header.height, height: header.width } : { width: header.width, height: header.height }, swapped };
}

function checkWebpSize(target: ImageSize, o: ResolvedOptions): void {
  if (o.output.format === 'image/webp' && Math.max(target.width, target.height) > WEBP_MAX_SIDE) {
    throw new Error(MESSAGES.webpTooLarge(target.width, target.height, WEBP_MAX_SIDE));
  }
}

/**
 * For a huge picture that the options shrink, the smaller size to decode it at. Not for the
 * orientations that swap the sides: engines differ in which sides a decode's resize names then,
 * so those pictures decode whole.
 */
function directShrink(header: Header, frame: Frame): ImageSize | null {
  const { upright } = header;
  if (header.swapped || upright.width * upright.height <= DIRECT_SHRINK_AREA) return null;
  const f = shrinkFactor(frame);
  if (!(f < 1)) return null;
  return { width: Math.max(1, Math.round(upright.width * f)), height: Math.max(1, Math.round(upright.height * f)) };
}

/** The steps after resolution; the options are read only through the resolved record. */
export async function processResolved(input: File | DecodedPicture, o: ResolvedOptions, index = 0): Promise<ProcessResult> {
  const file = inputFacts(input);
  // What the header tells is judged before the picture costs a decode.
  const header = await headerOf(input);
  const early = header && frameOf(header.upright, o);
  if (early) checkWebpSize(early.target, o);
  const shrink = header && early ? directShrink(header, early) : null;
  const bitmaps = [input instanceof Blob ? await decodeImage(input, shrink ?? undefined) : await bitmapOf(input, shrink ?? undefined)];
  const made: Canvas[] = [];
  try {
    const picture = bitmaps[0];
    // Sizes come from the whole picture; the crop's fractions then apply to the smaller copy.
    const frame = shrink && early ? early : frameOf(picture, o);
    const { target } = frame;
    checkWebpSize(target, o);

    let canvas: Canvas;
    try {
      canvas = cropAndTurn(picture, o, made);
    } catch (error) {
      // A copy decoded small already is as small as the output allows.
      if (!(error instanceof CanvasSizeError) || shrink) throw error;
      // Too large for a canvas at its own size: go on from a smaller copy, with the crop's
      // fractions applied to that copy.
      for (const c of made.splice(0)) releaseCanvas(c);
      const small = await shrunkPicture(picture, frame);
      bitmaps.push(small);
      canvas = cropAndTurn(small, o, made);
    }
    // The rest works on canvases only; give the decoded pixels back early.
    for (const b of bitmaps) b.close();

    if (target.width !== canvas.width || target.height !== canvas.height) {
      canvas = drawScaled(canvas, target.width, target.height);
      made.push(canvas);
    }

    applyEffects(canvas, o.adjust, o.mosaic);
    await stampWatermark(canvas, o.watermark);

    const blob = await encodeOutput(canvas, o.output);
    const name = renameOutput(replaceExtension(file.name, o.output.format), index, o.rename);
    const ico = o.output.icoSizes.length > 0 ? await buildIco(canvas, o.output.icoSizes) : undefined;

    const result: ProcessResult = {
      name,
      sourceName: file.name,
      originalSize: file.size,
      blob,
      width: canvas.width,
      height: canvas.height,
      format: o.output.format,
    };
    if (ico) result.ico = ico;
    return result;
  } finally {
    for (const b of bitmaps) b.close();
    for (const c of made) releaseCanvas(c);
  }
}

function drawScaled(source: Canvas, width: number, height: number): Canvas {
  const canvas = createCanvas(width, height);
  const context = getContext2d(canvas);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(source, 0, 0, width, height);
  return canvas;
}

/** The bitmap itself when nothing is cut away; otherwise a canvas holding only the kept rectangle. */
export function applyCrop(bitmap: ImageBitmap, crop: FractionRect | null | undefined): ImageBitmap | Canvas {
  if (!crop) return bitmap;
  const r = cropToPixels(crop, bitmap.width, bitmap.height);
  if (r.width === bitmap.width && r.height === bitmap.height) return bitmap;
  const canvas = createCanvas(r.width, r.height);
  getContext2d(canvas).drawImage(bitmap, r.x, r.y, r.width, r.height, 0, 0, r.width, r.height);
  return canvas;
}

/** Mirrors first, then turns clockwise about the centre; uncovered corners stay transparent. */
export function rotateAndFlip(source: CanvasSource, transform: TransformOptions | null | undefined): Canvas {
  const t = resolveTransform(transform);
  const angle = t.rotate + t.rotateFree;
  const size = rotatedBounds({ width: source.width, height: source.height }, angle);
  const canvas = createCanvas(size.width, size.height);
  const context = getContext2d(canvas);
  context.save();
  context.translate(size.width / 2, size.height / 2);
  context.rotate((angle * Math.PI) / 180);
  context.scale(t.flipH ? -1 : 1, t.flipV ? -1 : 1);
  context.drawImage(source, -source.width / 2, -source.height / 2);
  context.restore();
  return canvas;
}
