// One input file and its options in, one encoded output out, in a fixed order of steps.
import { createCanvas, decodeImage, encodeOutput, getContext2d, releaseCanvas, type Canvas, type CanvasSource } from './canvas';
import { cropToPixels, fitLongEdge, resizeTarget, rotatedBounds } from './geometry';
import { buildIco } from './ico';
import { applyRename, replaceExtension } from './naming';
import { normalizeOutput, type FractionRect, type ProcessOptions, type ProcessResult, type TransformOptions } from './records';
import { applyPixelEffects } from './stages/effects';
import { drawWatermark } from './stages/watermark';

export { decodeImage } from './canvas';

export async function processImage(file: File, options: ProcessOptions, index = 0): Promise<ProcessResult> {
  const out = normalizeOutput(options.output);
  const bitmap = await decodeImage(file);
  const made: Canvas[] = [];
  try {
    const cropped = applyCrop(bitmap, options.crop);
    if (cropped !== bitmap) made.push(cropped as Canvas);
    let canvas = rotateAndFlip(cropped, options.transform);
    made.push(canvas);
    // The rest works on canvases only; give the decoded pixels back early.
    bitmap.close();

    const current = { width: canvas.width, height: canvas.height };
    const target = out.resize ? resizeTarget(current, out.resize) : fitLongEdge(current, out.maxEdge);
    if (target.width !== current.width || target.height !== current.height) {
      canvas = drawScaled(canvas, target.width, target.height);
      made.push(canvas);
    }

    applyPixelEffects(canvas, options);
    if (options.watermark) await drawWatermark(canvas, options.watermark);

    const blob = await encodeOutput(canvas, out);
    const base = replaceExtension(file.name, out.format);
    const name = options.rename ? applyRename(base, index, options.rename) : base;
    const ico = out.icoSizes ? await buildIco(canvas, out.icoSizes) : undefined;

    const result: ProcessResult = {
      name,
      sourceName: file.name,
      originalSize: file.size,
      blob,
      width: canvas.width,
      height: canvas.height,
      format: out.format,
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

/** Without a crop the bitmap itself; with one, a canvas holding only the kept rectangle. */
export function applyCrop(bitmap: ImageBitmap, crop: FractionRect | null | undefined): ImageBitmap | Canvas {
  if (!crop) return bitmap;
  const r = cropToPixels(crop, bitmap.width, bitmap.height);
  const canvas = createCanvas(r.width, r.height);
  getContext2d(canvas).drawImage(bitmap, r.x, r.y, r.width, r.height, 0, 0, r.width, r.height);
  return canvas;
}

/** Mirrors first, then turns clockwise about the centre; uncovered corners stay transparent. */
export function rotateAndFlip(source: CanvasSource, t: TransformOptions | null | undefined): Canvas {
  const angle = (t?.rotate ?? 0) + (t?.rotateFree ?? 0);
  const size = rotatedBounds({ width: source.width, height: source.height }, angle);
  const canvas = createCanvas(size.width, size.height);
  const context = getContext2d(canvas);
  context.save();
  context.translate(size.width / 2, size.height / 2);
  context.rotate((angle * Math.PI) / 180);
  context.scale(t?.flipH ? -1 : 1, t?.flipV ? -1 : 1);
  context.drawImage(source, -source.width / 2, -source.height / 2);
  context.restore();
  return canvas;
}
