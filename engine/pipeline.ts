// One input file and its options in, one encoded output out, in a fixed order of steps.
import { createCanvas, decodeImage, encodeOutput, getContext2d, releaseCanvas, type Canvas, type CanvasSource } from './canvas';
import { cropToPixels, rotatedBounds, targetSize } from './geometry';
import { buildIco } from './ico';
import { renameOutput, replaceExtension } from './naming';
import { resolveOptions, resolveTransform, type ResolvedOptions } from './options';
import type { FractionRect, ProcessOptions, ProcessResult, TransformOptions } from './records';
import { applyEffects } from './stages/effects';
import { stampWatermark } from './stages/watermark';

export { decodeImage } from './canvas';

export async function processImage(file: File, options: ProcessOptions, index = 0): Promise<ProcessResult> {
  return processResolved(file, resolveOptions(options), index);
}

/** The steps after resolution; the options are read only through the resolved record. */
export async function processResolved(file: File, o: ResolvedOptions, index = 0): Promise<ProcessResult> {
  const bitmap = await decodeImage(file);
  const made: Canvas[] = [];
  try {
    const cropped = applyCrop(bitmap, o.crop);
    if (cropped !== bitmap) made.push(cropped as Canvas);
    let canvas = rotateAndFlip(cropped, o.transform);
    made.push(canvas);
    // The rest works on canvases only; give the decoded pixels back early.
    bitmap.close();

    const current = { width: canvas.width, height: canvas.height };
    const target = targetSize(current, o.output.resize);
    if (target.width !== current.width || target.height !== current.height) {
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
    bitmap.close();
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
