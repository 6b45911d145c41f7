import { afterEach, expect, test, vi } from 'vitest';
import { readPixels, solid } from './fixtures/pictures';
import type { StitchOptions } from './records';
import { stitchImages } from './stitch';

afterEach(() => {
  vi.restoreAllMocks();
});

const options = (extra: Partial<StitchOptions> = {}): StitchOptions => ({
  direction: 'vertical',
  gap: 8,
  background: '#00ff00',
  output: { format: 'image/png' },
  ...extra,
});

/** Every bitmap decoded from a file during the test, and whether it was closed. */
function trackBitmaps() {
  const decoded: ImageBitmap[] = [];
  const closed = new Set<ImageBitmap>();
  const decode = globalThis.createImageBitmap;
  vi.spyOn(globalThis, 'createImageBitmap').mockImplementation(async (...args: Parameters<typeof createImageBitmap>) => {
    const bitmap = await decode(...args);
    if (args[0] instanceof File) decoded.push(bitmap);
    return bitmap;
  });
  const close = ImageBitmap.prototype.close;
  vi.spyOn(ImageBitmap.prototype, 'close').mockImplementation(function (this: ImageBitmap) {
    closed.add(this);
    close.call(this);
  });
  return { decoded, allClosed: () => decoded.every((b) => closed.has(b)) };
}

test('a vertical stitch draws each input at its placement, with the background in the gap', async () => {
  const bitmaps = trackBitmaps();
  const a = await solid(40, 20, '#ff0000', 'a.png');
  const b = await solid(20, 40, '#0000ff', 'b.png');
  const result = await stitchImages([a, b], options({ output: { format: 'image/webp', quality: 1, icoSizes: [16], maxEdge: 5 } }));
  expect(result).toMatchObject({
    name: 'stitched-2.webp',
    sourceName: 'a.png+b.png',
    originalSize: a.size + b.size,
    width: 20,
    height: 10 + 8 + 40,
    format: 'image/webp',
  });
  expect(result.ico).toBeUndefined();
  expect(result.blob.type).toBe('image/webp');
  const out = await readPixels(result.blob);
  const near = (p: number[], q: number[]) => p.every((v, i) => Math.abs(v - q[i]) <= 16);
  expect(near(out.at(10, 5), [255, 0, 0, 255])).toBe(true);
  expect(near(out.at(10, 14), [0, 255, 0, 255])).toBe(true);
  expect(near(out.at(10, 40), [0, 0, 255, 255])).toBe(true);
  expect(bitmaps.decoded.length).toBe(2);
  expect(bitmaps.allClosed()).toBe(true);
});

test('a JPEG stitch shows the background through transparent inputs', async () => {
  const clear = await solid(10, 10, 'rgba(0,0,0,0)', 'clear.png');
  const result = await stitchImages([clear], options({ background: '#ffffff', output: { format: 'image/jpeg' } }));
  expect(result.name).toBe('stitched-1.jpg');
  const out = await readPixels(result.blob);
  expect(out.at(5, 5).every((v) => v > 245)).toBe(true);
});

test('an undecodable input fails the stitch with the decoding message and closes the other bitmaps', async () => {
  const bitmaps = trackBitmaps();
  const good = await solid(10, 10, '#ff0000', 'good.png');
  const bad = new File([new TextEncoder().encode('nope')], 'bad.png', { type: 'image/png' });
  await expect(stitchImages([good, bad, good], options())).rejects.toThrow(/^无法解码图片:.+/);
  expect(bitmaps.decoded.length).toBe(2);
  expect(bitmaps.allClosed()).toBe(true);
});

test('no files fails with the fixed text', async () => {
  await expect(stitchImages([], options())).rejects.toThrow('拼长图至少需要一张图片');
});
