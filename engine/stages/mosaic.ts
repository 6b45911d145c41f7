// Per-file mosaic regions: pixelated blocks or a local box blur, on the pixel buffer of the
// effects stage. Regions run in list order on the same buffer, so overlaps compound.
import { resolveMosaic } from '../options';
import { clamp01, type FractionRect, type MosaicOptions, type PixelRect } from '../records';
import { boxBlur, type Pixels } from './blur';

export function applyMosaic(pixels: Pixels, width: number, height: number, mosaic: MosaicOptions): void {
  const m = resolveMosaic(mosaic);
  for (const region of m.regions) {
    const rect = mosaicRegionPixels(region, width, height);
    if (!rect) continue;
    if (m.mode === 'blur') blurRegion(pixels, width, height, rect, m.blurRadius);
    else pixelateRegion(pixels, width, rect, m.pixelSize);
  }
}

function limit(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** The region in whole pixels of the output, or null when it is under 2 x 2 pixels. */
export function mosaicRegionPixels(f: FractionRect, width: number, height: number): PixelRect | null {
  const x = limit(Math.round(clamp01(f.x) * width), 0, width - 1);
  const y = limit(Math.round(clamp01(f.y) * height), 0, height - 1);
  const w = Math.max(1, Math.round(clamp01(f.width) * width));
  const h = Math.max(1, Math.round(clamp01(f.height) * height));
  const rect = { x, y, width: Math.min(w, width - x), height: Math.min(h, height - y) };
  return rect.width < 2 || rect.height < 2 ? null : rect;
}

/** Blocks of `size` from the region's top-left corner; edge blocks are cut to the region. */
export function pixelateRegion(pixels: Pixels, width: number, r: PixelRect, size: number): void {
  const floor = Math.floor(size);
  const q = floor >= 2 ? floor : 2;
  const stride = width * 4;
  const right = r.x + r.width;
  const bottom = r.y + r.height;
  for (let by = r.y; by < bottom; by += q) {
    const bh = Math.min(q, bottom - by);
    for (let bx = r.x; bx < right; bx += q) {
      const bw = Math.min(q, right - bx);
      let s0 = 0;
      let s1 = 0;
      let s2 = 0;
      let s3 = 0;
      for (let y = by; y < by + bh; y++) {
        let i = y * stride + bx * 4;
        for (let x = 0; x < bw; x++, i += 4) {
          s0 += pixels[i];
          s1 += pixels[i + 1];
          s2 += pixels[i + 2];
          s3 += pixels[i + 3];
        }
      }
      const count = bw * bh;
      // Means round with halves going up, not the store's halves to even.
      const m0 = Math.round(s0 / count);
      const m1 = Math.round(s1 / count);
      const m2 = Math.round(s2 / count);
      const m3 = Math.round(s3 / count);
      for (let y = by; y < by + bh; y++) {
        let i = y * stride + bx * 4;
        for (let x = 0; x < bw; x++, i += 4) {
          pixels[i] = m0;
          pixels[i + 1] = m1;
          pixels[i + 2] = m2;
          pixels[i + 3] = m3;
        }
      }
    }
  }
}

/** Blurs the region with the pixels around it as input; only the region itself changes. */
export function blurRegion(pixels: Pixels, width: number, height: number, r: PixelRect, radius: number): void {
  const left = Math.max(0, r.x - radius);
  const top = Math.max(0, r.y - radius);
  const right = Math.min(width, r.x + r.width + radius);
  const bottom = Math.min(height, r.y + r.height + radius);
  const pw = right - left;
  const ph = bottom - top;
  if (pw < 2 * radius + 1 || ph < 2 * radius + 1) return;

  const stride = width * 4;
  const padStride = pw * 4;
  const padded = new Uint8ClampedArray(padStride * ph);
  for (let y = 0; y < ph; y++) {
    const from = (top + y) * stride + left * 4;
    padded.set(pixels.subarray(from, from + padStride), y * padStride);
  }
  boxBlur(padded, pw, ph, radius);
  const offsetX = (r.x - left) * 4;
  for (let y = 0; y < r.height; y++) {
    const from = (r.y - top + y) * padStride + offsetX;
    pixels.set(padded.subarray(from, from + r.width * 4), (r.y + y) * stride + r.x * 4);
  }
}
