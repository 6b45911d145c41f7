// Colour adjustment, sharpening, whole-picture blur and mosaic on one RGBA copy of the canvas.
// Stores into the Uint8ClampedArray buffer do the 8-bit clamp and halves-to-even rounding.
import { getContext2d, type Canvas } from '../canvas';
import { resolveAdjust, resolveMosaic, type ResolvedAdjust, type ResolvedMosaic } from '../options';
import { clamp01, type AdjustOptions, type ProcessOptions } from '../records';
import { boxBlur, type Pixels } from './blur';
import { applyMosaic } from './mosaic';

/** Reads the pixels once, runs every effect that applies, writes them back once. */
export function applyPixelEffects(canvas: Canvas, options: ProcessOptions): void {
  applyEffects(canvas, resolveAdjust(options.adjust), resolveMosaic(options.mosaic));
}

export function applyEffects(canvas: Canvas, adjust: ResolvedAdjust, mosaic: ResolvedMosaic): void {
  const adjusting = !isIdentityAdjust(adjust);
  const masking = mosaic.regions.length > 0;
  if (!adjusting && !masking) return;

  const { width, height } = canvas;
  const context = getContext2d(canvas);
  const image = context.getImageData(0, 0, width, height);
  const pixels = image.data;
  if (adjusting) {
    applyColorAdjust(pixels, adjust);
    if (adjust.sharpen !== 0) applySharpen(pixels, width, height, adjust.sharpen);
    if (adjust.blur !== 0) boxBlur(pixels, width, height, adjust.blur);
  }
  if (masking) applyMosaic(pixels, width, height, mosaic);
  context.putImageData(image, 0, 0);
}

export function isIdentityAdjust(adjust: AdjustOptions): boolean {
  const a = resolveAdjust(adjust);
  return (
    a.brightness === 100 &&
    a.contrast === 100 &&
    a.saturation === 100 &&
    a.sepia === 0 &&
    a.sharpen === 0 &&
    a.blur === 0 &&
    !a.grayscale &&
    !a.invert
  );
}

/** Brightness and contrast as one 256-entry table, stored as 8-bit values. */
export function toneTable(brightness: number, contrast: number): Uint8ClampedArray {
  const table = new Uint8ClampedArray(256);
  for (let v = 0; v < 256; v++) table[v] = (v * brightness - 128) * contrast + 128;
  return table;
}

export function applyColorAdjust(pixels: Pixels, adjust: AdjustOptions): void {
  if (isIdentityAdjust(adjust)) return;
  const a = resolveAdjust(adjust);
  const b = a.brightness / 100;
  const c = a.contrast / 100;
  const s = a.saturation / 100;
  const p = a.sepia / 100;
  const g = a.grayscale;
  const n = a.invert;
  const table = toneTable(b, c);
  const length = pixels.length;

  if (!(s !== 1 || g || n || p > 0)) {
    for (let i = 0; i < length; i += 4) {
      pixels[i] = table[pixels[i]];
      pixels[i + 1] = table[pixels[i + 1]];
      pixels[i + 2] = table[pixels[i + 2]];
    }
    return;
  }

  // The mixing steps run on unclamped real numbers; only the final store rounds.
  const sepia = p > 0;
  for (let i = 0; i < length; i += 4) {
    let r = table[pixels[i]];
    let gr = table[pixels[i + 1]];
    let bl = table[pixels[i + 2]];
    const l = 0.2126 * r + 0.7152 * gr + 0.0722 * bl;
    r = l + (r - l) * s;
    gr = l + (gr - l) * s;
    bl = l + (bl - l) * s;
    if (g) {
      r = l;
      gr = l;
      bl = l;
    }
    if (sepia) {
      const sr = 0.393 * r + 0.769 * gr + 0.189 * bl;
      const sg = 0.349 * r + 0.686 * gr + 0.168 * bl;
      const sb = 0.272 * r + 0.534 * gr + 0.131 * bl;
      r = r + (sr - r) * p;
      gr = gr + (sg - gr) * p;
      bl = bl + (sb - bl) * p;
    }
    if (n) {
      r = 255 - r;
      gr = 255 - gr;
      bl = 255 - bl;
    }
    pixels[i] = r;
    pixels[i + 1] = gr;
    pixels[i + 2] = bl;
  }
}

/** 3 x 3 sharpening of R, G and B, read from a copy so results never feed each other. */
export function applySharpen(pixels: Pixels, width: number, height: number, amount: number): void {
  const a = clamp01(amount / 100);
  if (a === 0 || width < 3 || height < 3) return;
  const src = pixels.slice();
  const k = 1 + 4 * a;
  const stride = width * 4;
  for (let y = 1; y < height - 1; y++) {
    let i = y * stride + 4;
    for (let x = 1; x < width - 1; x++, i += 4) {
      const up = i - stride;
      const down = i + stride;
      pixels[i] = k * src[i] - a * (src[i - 4] + src[i + 4] + src[up] + src[down]);
      pixels[i + 1] = k * src[i + 1] - a * (src[i - 3] + src[i + 5] + src[up + 1] + src[down + 1]);
      pixels[i + 2] = k * src[i + 2] - a * (src[i - 2] + src[i + 6] + src[up + 2] + src[down + 2]);
    }
  }
}
