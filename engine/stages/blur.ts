// Box blur by running sums on straight-alpha RGBA buffers.
// Buffers are Uint8ClampedArray on purpose: its store clamps to 0..255 and rounds halves
// to even, which is exactly the engine's 8-bit store.

export type Pixels = Uint8ClampedArray;

/** Radius as the blur uses it: the floor, at least 1. */
export function blurRadius(radius: number): number {
  const r = Math.floor(radius);
  return r >= 1 ? r : 1;
}

/** One horizontal and one vertical pass; the intermediate result is stored as 8-bit values. */
export function boxBlur(pixels: Pixels, width: number, height: number, radius: number): void {
  const r = blurRadius(radius);
  if (width < 2 * r + 1 || height < 2 * r + 1) return;
  const temp = new Uint8ClampedArray(pixels.length);
  boxBlurPass(pixels, temp, width, height, r, true);
  boxBlurPass(temp, pixels, width, height, r, false);
}

/**
 * Each value becomes the mean of the existing values within r along its line, so the window
 * shrinks at the line ends. The window sum is kept as a running sum (exact in doubles for
 * 8-bit values), so the cost per pixel does not depend on r.
 */
export function boxBlurPass(
  source: Pixels,
  target: Pixels,
  width: number,
  height: number,
  radius: number,
  horizontal: boolean,
): void {
  if (horizontal) blurRows(source, target, width, height, radius);
  else blurColumns(source, target, width, height, radius);
}

function blurRows(source: Pixels, target: Pixels, width: number, height: number, r: number): void {
  const last = width - 1;
  for (let y = 0; y < height; y++) {
    const row = y * width * 4;
    let s0 = 0;
    let s1 = 0;
    let s2 = 0;
    let s3 = 0;
    const first = Math.min(last, r);
    for (let x = 0; x <= first; x++) {
      const j = row + x * 4;
      s0 += source[j];
      s1 += source[j + 1];
      s2 += source[j + 2];
      s3 += source[j + 3];
    }
    for (let x = 0; x < width; x++) {
      const count = Math.min(last, x + r) - Math.max(0, x - r) + 1;
      const o = row + x * 4;
      target[o] = s0 / count;
      target[o + 1] = s1 / count;
      target[o + 2] = s2 / count;
      target[o + 3] = s3 / count;
      const enter = x + r + 1;
      if (enter <= last) {
        const j = row + enter * 4;
        s0 += source[j];
        s1 += source[j + 1];
        s2 += source[j + 2];
        s3 += source[j + 3];
      }
      const leave = x - r;
      if (leave >= 0) {
        const j = row + leave * 4;
        s0 -= source[j];
        s1 -= source[j + 1];
        s2 -= source[j + 2];
        s3 -= source[j + 3];
      }
    }
  }
}

// Columns are walked row by row with one running sum per column and channel, which keeps
// memory access sequential on large pictures.
function blurColumns(source: Pixels, target: Pixels, width: number, height: number, r: number): void {
  const stride = width * 4;
  const last = height - 1;
  const sums = new Float64Array(stride);
  const first = Math.min(last, r);
  for (let y = 0; y <= first; y++) addRow(sums, source, y * stride, stride, 1);
  for (let y = 0; y < height; y++) {
    const count = Math.min(last, y + r) - Math.max(0, y - r) + 1;
    const row = y * stride;
    for (let i = 0; i < stride; i++) target[row + i] = sums[i] / count;
    const enter = y + r + 1;
    if (enter <= last) addRow(sums, source, enter * stride, stride, 1);
    const leave = y - r;
    if (leave >= 0) addRow(sums, source, leave * stride, stride, -1);
  }
}

function addRow(sums: Float64Array, source: Pixels, offset: number, stride: number, sign: 1 | -1): void {
  if (sign > 0) for (let i = 0; i < stride; i++) sums[i] += source[offset + i];
  else for (let i = 0; i < stride; i++) sums[i] -= source[offset + i];
}
