// Text and picture watermarks, tiled over a rotated grid or stamped once at a point.
import { getContext2d, type Canvas, type Context2d } from '../canvas';
import {
  resolveWatermark,
  type ResolvedImageWatermark,
  type ResolvedPlacement,
  type ResolvedTextWatermark,
  type ResolvedWatermark,
} from '../options';
import type { ImageSize, Watermark } from '../records';

export interface TilePosition {
  x: number;
  y: number;
}

// Per thread; an entry lives only as long as its blob. A failed decode stays cached so
// every later use of the same blob fails the same way.
const watermarkBitmapCache = new WeakMap<Blob, Promise<ImageBitmap>>();

export async function drawWatermark(canvas: Canvas, wm: Watermark): Promise<void> {
  await stampWatermark(canvas, resolveWatermark(wm));
}

export async function stampWatermark(canvas: Canvas, wm: ResolvedWatermark): Promise<void> {
  if (wm.kind === 'image') drawImageWatermark(canvas, await watermarkBitmap(wm.image), wm);
  else if (wm.kind === 'text') drawTextWatermark(canvas, wm);
}

/** Decodes without an orientation option; the platform's error passes through unchanged. */
export function watermarkBitmap(blob: Blob): Promise<ImageBitmap> {
  let pending = watermarkBitmapCache.get(blob);
  if (!pending) {
    pending = createImageBitmap(blob);
    // The rejection is seen by whoever awaits this entry; keep it from also being reported as unhandled.
    pending.catch(() => undefined);
    watermarkBitmapCache.set(blob, pending);
  }
  return pending;
}

/** Origin and rotation for the layout: the picture centre for "tile", the point otherwise. */
function place(context: Context2d, canvas: Canvas, wm: ResolvedPlacement): boolean {
  const tiled = wm.layout === 'tile';
  if (tiled) context.translate(canvas.width / 2, canvas.height / 2);
  else context.translate(wm.x * canvas.width, wm.y * canvas.height);
  context.rotate((wm.angle * Math.PI) / 180);
  return tiled;
}

export function drawImageWatermark(canvas: Canvas, bmp: ImageBitmap, wm: ResolvedImageWatermark): void {
  const { width: W, height: H } = canvas;
  const w = Math.max(1, Math.round(W * wm.scale));
  const h = Math.max(1, Math.round((w * bmp.height) / bmp.width));
  const context = getContext2d(canvas);
  context.save();
  try {
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.globalAlpha = wm.opacity;
    if (place(context, canvas, wm)) {
      for (const p of tileGrid(Math.sqrt(W * W + H * H), { width: w, height: h }, wm.margin)) {
        context.drawImage(bmp, p.x, p.y, w, h);
      }
    } else {
      context.drawImage(bmp, -w / 2, -h / 2, w, h);
    }
  } finally {
    context.restore();
  }
}

export function drawTextWatermark(canvas: Canvas, wm: ResolvedTextWatermark): void {
  const { text } = wm;
  const { width: W, height: H } = canvas;
  const context = getContext2d(canvas);
  context.save();
  try {
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.globalAlpha = wm.opacity;
    context.fillStyle = wm.color;
    context.textAlign = 'left';
    context.textBaseline = 'alphabetic';
    context.font = `${wm.fontSize}px ${wm.fontFamily}`;
    const metrics = context.measureText(text);
    const ascent = metrics.actualBoundingBoxAscent || wm.fontSize;
    const descent = metrics.actualBoundingBoxDescent || 0.25 * wm.fontSize;
    const box = { width: metrics.width, height: ascent + descent };
    if (place(context, canvas, wm)) {
      for (const p of tileGrid(Math.sqrt(W * W + H * H), box, wm.margin)) {
        context.fillText(text, p.x, p.y + ascent);
      }
    } else {
      context.fillText(text, -box.width / 2, box.height / 2 - descent);
    }
  } finally {
    context.restore();
  }
}

/**
 * Top-left corners of the tiles, row by row, in a grid centred on the origin that spans more
 * than the diagonal both ways, so any rotation about the centre still covers the picture.
 */
export function tileGrid(diagonal: number, box: ImageSize, margin: number): TilePosition[] {
  const cw = Math.max(1, box.width + margin);
  const ch = Math.max(1, box.height + margin);
  const cols = Math.ceil(diagonal / cw) + 2;
  const rows = Math.ceil(diagonal / ch) + 2;
  const x0 = -(cols * cw) / 2;
  const y0 = -(rows * ch) / 2;
  const positions: TilePosition[] = [];
  for (let j = 0; j < rows; j++) for (let i = 0; i < cols; i++) positions.push({ x: x0 + i * cw, y: y0 + j * ch });
  return positions;
}
