// One input file and its options in, one encoded output out, in a fixed order of steps.
import { createCanvas, decodeImage, encodeOutput, getContext2d, releaseCanvas, type Canvas, type CanvasSource } from './canvas';
import { cropToPixels, rotatedBounds, targetSize } from './geometry';
import { buildIco } from './ico';
import { canvasMayHold, canvasTooLarge, CanvasSizeError, DIRECT_SHRINK_AREA, WEBP_MAX_SIDE } from './limits';
import { renameOutput, replaceExtension } from './naming';
import { pictureHeaderOf } from './picture-size';
import { resolveOptions, resolveTransform, type ResolvedOptions } from './options';
import { MESSAGES, type FractionRect, type ImageSize, type ProcessOptions, type ProcessResult, type TransformOptions } from './records';
import { applyEffects } from './stages/effects';
import { stampWatermark } from './stages/watermark';

export { decodeImage } from './canvas';

export async function processImage(file: File, options: ProcessOptions, index = 0): Promise<ProcessResult> {
  return processResolved(file, resolveOptions(options), index);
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

/**
 * For a huge picture that the options shrink, its full size and the smaller size to decode it
 * at, read from the header. Only where the header's size is the upright size: the orientations
 * that swap the sides are left to the whole decode, as engines differ in which sides a decode's
 * resize names for them.
 */
async function directShrink(file: File, o: ResolvedOptions): Promise<{ full: ImageSize; decoded: ImageSize } | null> {
  const header = await pictureHeaderOf(file);
  if (!header || header.width * header.height <= DIRECT_SHRINK_AREA) return null;
  if (header.orientation === null || header.orientation > 4) return null;
  const full = { width: header.width, height: header.height };
  const f = shrinkFactor(frameOf(full, o));
  if (!(f < 1)) return null;
  return { full, decoded: { width: Math.max(1, Math.round(full.width * f)), height: Math.max(1, Math.round(full.height * f)) } };
}

/** The steps after resolution; the options are read only through the resolved record. */
export async function processResolved(file: File, o: ResolvedOptions, index = 0): Promise<ProcessResult> {
  const shrink = await directShrink(file, o);
  const bitmaps = [await decodeImage(file, shrink?.decoded)];
  const made: Canvas[] = [];
  try {
    const picture = bitmaps[0];
    // Sizes come from the whole picture; the crop's fractions then apply to the smaller copy.
    const frame = frameOf(shrink ? shrink.full : picture, o);
    const { target } = frame;
    if (o.output.format === 'image/webp' && Math.max(target.width, target.height) > WEBP_MAX_SIDE) {
      throw new Error(MESSAGES.webpTooLarge(target.width, target.height, WEBP_MAX_SIDE));
    }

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
