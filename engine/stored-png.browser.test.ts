import { expect, test } from 'vitest';
import { pattern, STORED_PNG_CASES } from './fixtures/stored-png-cases';
import { storedPng } from './stored-png';

async function decoded(png: Blob): Promise<Uint8ClampedArray> {
  const bitmap = await createImageBitmap(png, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d')!;
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return context.getImageData(0, 0, canvas.width, canvas.height).data;
}

// Chromium reads past a wrong Adler-32: the bytes themselves are checked in node (stored-png.test.ts).
test.each(STORED_PNG_CASES)('%s reads back as the same pixels', async (_label, width, height, alpha, padding, colourType) => {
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
