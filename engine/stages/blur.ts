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
  // Inside the line every window holds 2r + 1 values; an odd count never gives an exact half,
  // so multiplying by the reciprocal rounds exactly like the division. Only the ends shrink.
  const inner = 1 / (2 * r + 1);
  const innerEnd = last - r;
  for (let y = 0; y < height; y++) {
    const row = y * width * 4;
    let s0 = 0;
    let s1 = 0;
    let s2 = 0;
    let s3 = 0;
    for (let x = 0, j = row; x <= Math.min(last, r); x++, j += 4) {
      s0 += source[j];
      s1 += source[j + 1];
      s2 += source[j + 2];
      s3 += source[j + 3];
    }
    // Shrunken windows at the start (and, on a line shorter than 2r + 1, everywhere).
    let x = 0;
    for (; x < width && (x < r || x > innerEnd); x++) {
      const count = Math.min(last, x + r) - Math.max(0, x - r) + 1;
      const o = row + x * 4;
      target[o] = s0 / count;
      target[o + 1] = s1 / count;
      target[o + 2] = s2 / count;
      target[o + 3] = s3 / count;
      if (x + r + 1 <= last) {
        const j = row + (x + r + 1) * 4;
        s0 += source[j];
        s1 += source[j + 1];
        s2 += source[j + 2];
        s3 += source[j + 3];
      }
      if (x - r >= 0) {
        const j = row + (x - r) * 4;
        s0 -= source[j];
        s1 -= source[j + 1];
        s2 -= source[j + 2];
        s3 -= source[j + 3];
      }
    }
    // Whole windows: x from r to last - r. The value entering is at x + r + 1, leaving at x - r.
    for (let o = row + x * 4, enter = o + (r + 1) * 4, leave = o - r * 4; x <= innerEnd; x++, o += 4, enter += 4, leave += 4) {
      target[o] = s0 * inner;
      target[o + 1] = s1 * inner;
      target[o + 2] = s2 * inner;
      target[o + 3] = s3 * inner;
      if (x < innerEnd) {
        s0 += source[enter] - source[leave];
        s1 += source[enter + 1] - source[leave + 1];
        s2 += source[enter + 2] - source[leave + 2];
        s3 += source[enter + 3] - source[leave + 3];
      } else {
        s0 -= source[leave];
        s1 -= source[leave + 1];
        s2 -= source[leave + 2];
        s3 -= source[leave + 3];
      }
    }
    for (; x < width; x++) {
      const count = last - (x - r) + 1;
      const o = row + x * 4;
      target[o] = s0 / count;
      target[o + 1] = s1 / count;
      target[o + 2] = s2 / count;
      target[o + 3] = s3 / count;
      const j = row + (x - r) * 4;
      s0 -= source[j];
      s1 -= source[j + 1];
      s2 -= source[j + 2];
      s3 -= source[j + 3];
    }
  }
}

// Columns are walked row by row with one running sum per column and channel, which keeps
// memory access sequential on large pictures.
function blurColumns(source: Pixels, target: Pixels, width: number, height: number, r: number): void {
  const stride = width * 4;
  const last = height - 1;
  const sums = new Float64Array(stride);
  for (let y = 0; y <= Math.min(last, r); y++) {
    const from = y * stride;
    for (let i = 0; i < stride; i++) sums[i] += source[from + i];
  }
  const inner = 1 / (2 * r + 1);
  for (let y = 0; y < height; y++) {
    const row = y * stride;
    const lo = y - r;
    const hi = y + r;
    if (lo >= 0 && hi < last) {
      const enter = (hi + 1) * stride;
      const leave = lo * stride;
      for (let i = 0; i < stride; i++) {
        const sum = sums[i];
        target[row + i] = sum * inner;
        sums[i] = sum + (source[enter + i] - source[leave + i]);
      }
      continue;
    }
    const count = Math.min(last, hi) - Math.max(0, lo) + 1;
    if (count === 2 * r + 1) for (let i = 0; i < stride; i++) target[row + i] = sums[i] * inner;
    else for (let i = 0; i < stride; i++) target[row + i] = sums[i] / count;
    if (hi + 1 <= last) {
      const enter = (hi + 1) * stride;
      for (let i = 0; i < stride; i++) sums[i] += source[enter + i];
    }
    if (lo >= 0) {
      const leave = lo * stride;
      for (let i = 0; i < stride; i++) sums[i] -= source[leave + i];
    }
  }
}
