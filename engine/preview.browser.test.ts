import { expect, test } from 'vitest';
import orientedUrl from './fixtures/oriented-6.jpg?url';
import { BLUE, near, quadrants, RED, YELLOW, GREEN, type Rgba } from './fixtures/pictures';
import { decodePreview } from './preview';

function coloursOf(bitmap: ImageBitmap): Rgba[] {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const c = canvas.getContext('2d')!;
  c.drawImage(bitmap, 0, 0);
  const at = (x: number, y: number) => Array.from(c.getImageData(x, y, 1, 1).data) as Rgba;
  const [w, h] = [bitmap.width, bitmap.height];
  return [at(w >> 2, h >> 2), at((3 * w) >> 2, h >> 2), at(w >> 2, (3 * h) >> 2), at((3 * w) >> 2, (3 * h) >> 2)];
}

test.each<[string, () => Promise<Blob>, number, [number, number], Rgba[]]>([
  ['shrunk to the longer side asked', () => quadrants(400, 200), 100, [100, 50], [RED, GREEN, BLUE, YELLOW]],
  ['never enlarged', () => quadrants(40, 20), 100, [40, 20], [RED, GREEN, BLUE, YELLOW]],
  // Stored 32 x 16 and tagged to turn 90 degrees clockwise.
  ['upright', async () => (await fetch(orientedUrl)).blob(), 1000, [16, 32], [BLUE, RED, YELLOW, GREEN]],
])('decodePreview: %s', async (_label, picture, maxEdge, size, colours) => {
  const bitmap = await decodePreview(await picture(), maxEdge);
  expect([bitmap.width, bitmap.height]).toEqual(size);
  coloursOf(bitmap).forEach((c, i) => expect(near(c, colours[i], 40), `quadrant ${i}: ${c}`).toBe(true));
  bitmap.close();
});

test('decodePreview of what is not a picture fails with the decoding message', async () => {
  await expect(decodePreview(new Blob(['not a picture']), 100)).rejects.toThrow(/^无法解码图片:.+/);
});
