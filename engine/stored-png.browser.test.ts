import { expect, test } from 'vitest';
import { storedPng } from './stored-png';

/** Pixels that differ everywhere: each channel a different function of the position. */
function pattern(width: number, height: number, alpha: (x: number, y: number) => number, stride = width * 4): Uint8Array {
  const data = new Uint8Array(stride * height).fill(7);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) data.set([(x * 7) & 255, (y * 13) & 255, (x + y) & 255, alpha(x, y)], y * stride + x * 4);
  return data;
}

async function decoded(png: Blob): Promise<Uint8ClampedArray> {
  const bitmap = await createImageBitmap(png, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d')!;
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return context.getImageData(0, 0, canvas.width, canvas.height).data;
}

test.each([
  ['opaque, written as RGB', 5, 3, () => 255, 0, 2],
  ['with alpha, written as RGBA', 5, 3, (x: number) => (x === 2 ? 0 : 255), 0, 6],
  ['rows wider than they are stored (a stride)', 4, 2, () => 255, 8, 2],
  ['larger than one stored block', 300, 80, () => 255, 0, 2],
])('%s reads back as the same pixels', async (_label, width, height, alpha, padding, colourType) => {
  const stride = width * 4 + padding;
  const data = pattern(width, height, alpha, stride);
  const png = storedPng({ width, height, stride, data });
  expect(png.type).toBe('image/png');
  const bytes = new Uint8Array(await png.arrayBuffer());
  expect(bytes[25]).toBe(colourType);
  const pixels = await decoded(png);
  const expected = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) expected.set(data.subarray(y * stride, y * stride + width * 4), y * width * 4);
  // Fully transparent pixels keep no colour once drawn; compare their alpha only.
  for (let i = 0; i < expected.length; i += 4) if (expected[i + 3] === 0) expected.set([0, 0, 0, 0], i), pixels.set([0, 0, 0, 0], i);
  expect(Array.from(pixels)).toEqual(Array.from(expected));
});
