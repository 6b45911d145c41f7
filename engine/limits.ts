// What a canvas of this engine can hold. Past its limits a canvas silently holds and draws
// nothing, so every canvas is tried on its far corner when it is made, and what the tries
// show is kept for the thread: the longest side (measured with one-pixel-thin canvases, at
// the first canvas that fails) and the smallest area seen failing. The area is never probed
// on its own: a canvas near the area limit costs as much to make as to use.
import { MESSAGES, type ImageSize } from './records';

/** The WebP format stores each side in 14 bits. */
export const WEBP_MAX_SIDE = 16383;

/**
 * Area above which a picture that the options shrink is decoded straight at the smaller size:
 * decoding it whole first costs a gigabyte and many seconds, and may not fit a canvas at all.
 * Smaller pictures decode whole, so their pixels come from the same resampling as always.
 */
export const DIRECT_SHRINK_AREA = 100_000_000;

/** Longest side above which probing stops; far past any engine's canvases. */
const SIDE_CEILING = 1 << 20;

export interface CanvasLimits {
  /** Longest side of a canvas, once measured. */
  maxSide: number | undefined;
  /** Smallest area seen failing; Infinity until one fails. */
  failingArea: number;
  /** Largest area seen working. */
  workingArea: number;
}

const limits: CanvasLimits = { maxSide: undefined, failingArea: Number.POSITIVE_INFINITY, workingArea: 0 };

export class CanvasSizeError extends Error {}

type RawCanvas = OffscreenCanvas | HTMLCanvasElement;

function rawCanvas(width: number, height: number): RawCanvas {
  if (typeof OffscreenCanvas !== 'undefined') return new OffscreenCanvas(width, height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

/** Whether a pixel written into the far corner reads back; the corner is left transparent again. */
export function cornerHolds(canvas: RawCanvas): boolean {
  const { width, height } = canvas;
  if (width < 1 || height < 1) return false;
  try {
    const context = canvas.getContext('2d') as OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null;
    if (!context) return false;
    context.save();
    context.fillStyle = '#ffffff';
    context.fillRect(width - 1, height - 1, 1, 1);
    const alpha = context.getImageData(width - 1, height - 1, 1, 1).data[3];
    context.clearRect(width - 1, height - 1, 1, 1);
    context.restore();
    return alpha === 255;
  } catch {
    return false;
  }
}

function thinCanvasHolds(width: number, height: number): boolean {
  const canvas = rawCanvas(width, height);
  try {
    return cornerHolds(canvas);
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}

function sideHolds(side: number): boolean {
  return thinCanvasHolds(side, 1) && thinCanvasHolds(1, side);
}

/** The longest side, measured once per thread: the largest that holds both ways. */
export function maxCanvasSide(): number {
  if (limits.maxSide === undefined) {
    let good = 1;
    let bad = SIDE_CEILING + 1;
    if (sideHolds(SIDE_CEILING)) good = SIDE_CEILING;
    while (bad - good > 1) {
      const mid = Math.floor((good + bad) / 2);
      if (sideHolds(mid)) good = mid;
      else bad = mid;
    }
    limits.maxSide = good;
  }
  return limits.maxSide;
}

/** False only when the size is known to be past the limits; unknown sizes are tried when made. */
export function canvasMayHold(size: ImageSize): boolean {
  if (limits.maxSide !== undefined && Math.max(size.width, size.height) > limits.maxSide) return false;
  return size.width * size.height < limits.failingArea;
}

/** The limits as the failure message names them. */
export function limitsText(): string {
  const side = MESSAGES.sideLimit(maxCanvasSide());
  return Number.isFinite(limits.failingArea) ? side + MESSAGES.areaLimit(limits.failingArea) : side;
}

export function canvasTooLarge(size: ImageSize): CanvasSizeError {
  return new CanvasSizeError(MESSAGES.canvasTooLarge(size.width, size.height, limitsText()));
}

/** Records what a canvas of this size did; a failure within the measured side is the area's. */
function note(size: ImageSize, held: boolean): void {
  const area = size.width * size.height;
  if (held) {
    limits.workingArea = Math.max(limits.workingArea, area);
    return;
  }
  // A canvas smaller than one that held failed for want of memory, not because of a limit.
  if (area <= limits.workingArea) return;
  if (Math.max(size.width, size.height) <= maxCanvasSide()) limits.failingArea = Math.min(limits.failingArea, area);
}

/**
 * A canvas of the size that really holds its pixels, or a `CanvasSizeError` naming the size
 * and the limits. Sizes known to be too large are refused without making anything.
 */
export function checkedCanvas(width: number, height: number): RawCanvas {
  const size = { width, height };
  if (!canvasMayHold(size)) throw canvasTooLarge(size);
  let canvas: RawCanvas;
  try {
    canvas = rawCanvas(width, height);
  } catch {
    // Some engines refuse a size outright instead of making a canvas that holds nothing.
    note(size, false);
    throw canvasTooLarge(size);
  }
  const held = cornerHolds(canvas);
  note(size, held);
  if (held) return canvas;
  canvas.width = 0;
  canvas.height = 0;
  throw canvasTooLarge(size);
}

/** Forgets what was learned; for tests that need a thread's first canvas again. */
export function forgetCanvasLimits(): void {
  limits.maxSide = undefined;
  limits.failingArea = Number.POSITIVE_INFINITY;
  limits.workingArea = 0;
}

/** A copy of what this thread knows. */
export function knownCanvasLimits(): CanvasLimits {
  return { ...limits };
}
