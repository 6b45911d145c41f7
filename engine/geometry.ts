// Size and rectangle arithmetic of the pipeline; pure, so it runs anywhere.
// Rounding is Math.round: an exact half goes up, towards positive infinity.
import type { ResizeRule } from './options';
import { clamp01, isAbsent, type FractionRect, type ImageSize, type PixelRect, type ResizeSpec } from './records';

/** A fractional rectangle as whole pixels, always inside the image and at least 1 x 1. */
export function cropToPixels(f: FractionRect, width: number, height: number): PixelRect {
  const x0 = Math.round(clamp01(f.x) * width);
  const y0 = Math.round(clamp01(f.y) * height);
  const w0 = Math.max(1, Math.round(clamp01(f.width) * width));
  const h0 = Math.max(1, Math.round(clamp01(f.height) * height));
  const x = Math.min(x0, width - 1);
  const y = Math.min(y0, height - 1);
  return { x, y, width: Math.min(w0, width - x), height: Math.min(h0, height - y) };
}

/** A selection drawn on an already cropped picture, as a crop of the uncropped one. */
export function composeCrop(crop: FractionRect, sel: FractionRect): FractionRect {
  return {
    x: clamp01(crop.x + sel.x * crop.width),
    y: clamp01(crop.y + sel.y * crop.height),
    width: clamp01(sel.width * crop.width),
    height: clamp01(sel.height * crop.height),
  };
}

export function rotatedBounds(size: ImageSize, angle: number): ImageSize {
  const a = (angle * Math.PI) / 180;
  const c = Math.abs(Math.cos(a));
  const s = Math.abs(Math.sin(a));
  return {
    width: Math.max(1, Math.round(size.width * c + size.height * s)),
    height: Math.max(1, Math.round(size.width * s + size.height * c)),
  };
}

export function resizeTarget(size: ImageSize, spec: ResizeSpec | null | undefined): ImageSize {
  if (isAbsent(spec) || !(spec.value > 0)) return size;
  const { width: w, height: h } = size;
  const v = spec.value;
  switch (spec.mode) {
    case 'percent': {
      const f = v / 100;
      return { width: Math.max(1, Math.round(w * f)), height: Math.max(1, Math.round(h * f)) };
    }
    case 'width':
      return { width: Math.max(1, Math.round(v)), height: Math.max(1, Math.round((v * h) / w)) };
    case 'height':
      return { width: Math.max(1, Math.round((v * w) / h)), height: Math.max(1, Math.round(v)) };
    default:
      return fitLongEdge(size, v);
  }
}

/** The size a resolved resize gives; "keep" keeps it. */
export function targetSize(size: ImageSize, rule: ResizeRule): ImageSize {
  return rule.mode === 'keep' ? size : resizeTarget(size, rule);
}

/** Shrinks so the longer side is at most the limit; never enlarges. */
export function fitLongEdge(size: ImageSize, limit: number | null | undefined): ImageSize {
  if (isAbsent(limit) || !(limit > 0)) return size;
  const longest = Math.max(size.width, size.height);
  if (longest <= limit) return size;
  const f = limit / longest;
  return { width: Math.max(1, Math.round(size.width * f)), height: Math.max(1, Math.round(size.height * f)) };
}
