// Long-image stitch on the page thread: inputs scaled to a common width (stacked) or height
// (side by side), drawn over a background with gaps, encoded once.
import { createCanvas, decodeImage, encodeOutput, getContext2d, releaseCanvas, type Canvas, type Context2d } from './canvas';
import { replaceExtension } from './naming';
import { normalizeOutput } from './options';
import { MESSAGES, type ImageSize, type ProcessResult, type StitchOptions } from './records';

export interface StitchPlacement {
  width: number;
  height: number;
  x: number;
  y: number;
}

export interface StitchLayout {
  canvasSize: ImageSize;
  placements: StitchPlacement[];
}

export function layoutStitch(sizes: ImageSize[], options: StitchOptions): StitchLayout {
  if (sizes.length === 0) throw new Error(MESSAGES.stitchEmpty);
  const gap = Math.max(0, Math.round(options.gap));
  const placements: StitchPlacement[] = [];
  if (options.direction === 'vertical') {
    const w = Math.min(...sizes.map((s) => s.width));
    let y = 0;
    for (const s of sizes) {
      const h = Math.max(1, Math.round((s.height * w) / s.width));
      placements.push({ width: w, height: h, x: 0, y });
      y += h + gap;
    }
    return { canvasSize: { width: w, height: Math.max(1, y - gap) }, placements };
  }
  const h = Math.min(...sizes.map((s) => s.height));
  let x = 0;
  for (const s of sizes) {
    const w = Math.max(1, Math.round((s.width * h) / s.height));
    placements.push({ width: w, height: h, x, y: 0 });
    x += w + gap;
  }
  return { canvasSize: { width: Math.max(1, x - gap), height: h }, placements };
}

/** Decodes every input at once; when one fails, the others' bitmaps are closed and its message raised. */
async function decodeAll(files: File[]): Promise<ImageBitmap[]> {
  const settled = await Promise.allSettled(files.map((file) => decodeImage(file)));
  const failed = settled.find((s): s is PromiseRejectedResult => s.status === 'rejected');
  if (failed) {
    for (const s of settled) if (s.status === 'fulfilled') s.value.close();
    throw failed.reason;
  }
  return settled.map((s) => (s as PromiseFulfilledResult<ImageBitmap>).value);
}

// A stitched size past the canvas limits fails in createCanvas, naming the size and the limits.
function stitchCanvas(size: ImageSize): { canvas: Canvas; context: Context2d } {
  const canvas = createCanvas(size.width, size.height);
  try {
    return { canvas, context: getContext2d(canvas) };
  } catch {
    releaseCanvas(canvas);
    throw new Error(MESSAGES.noContext);
  }
}

export async function stitchImages(files: File[], options: StitchOptions): Promise<ProcessResult> {
  if (files.length === 0) throw new Error(MESSAGES.stitchEmpty);
  const out = normalizeOutput(options.output);
  const bitmaps = await decodeAll(files);
  let canvas: Canvas | null = null;
  try {
    const layout = layoutStitch(bitmaps.map((b) => ({ width: b.width, height: b.height })), options);
    const made = stitchCanvas(layout.canvasSize);
    canvas = made.canvas;
    made.context.fillStyle = options.background;
    made.context.fillRect(0, 0, canvas.width, canvas.height);
    bitmaps.forEach((bitmap, i) => {
      const p = layout.placements[i];
      made.context.drawImage(bitmap, p.x, p.y, p.width, p.height);
    });
    const blob = await encodeOutput(canvas, out);
    return {
      name: replaceExtension(`stitched-${files.length}.png`, out.format),
      sourceName: files.map((f) => f.name).join('+'),
      originalSize: files.reduce((sum, f) => sum + f.size, 0),
      blob,
      width: canvas.width,
      height: canvas.height,
      format: out.format,
    };
  } finally {
    for (const bitmap of bitmaps) bitmap.close();
    if (canvas) releaseCanvas(canvas);
  }
}
