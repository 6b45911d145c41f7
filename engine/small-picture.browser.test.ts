import { expect, test } from 'vitest';
import { withExifPreview } from './fixtures/exif-preview';
import orientedUrl from './fixtures/oriented-6.jpg?url';
import { BLUE, GREEN, near, quadrants, readPixels, RED, YELLOW, type Rgba } from './fixtures/pictures';
import { makeSmallPicture } from './small-picture';

async function jpeg(width: number, height: number, colour: string): Promise<Uint8Array> {
  const canvas = new OffscreenCanvas(width, height);
  const c = canvas.getContext('2d')!;
  c.fillStyle = colour;
  c.fillRect(0, 0, width, height);
  return new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 })).arrayBuffer());
}

/** A red 1600 x 1000 photo whose embedded preview is blue and `width` x `height`. */
async function photo(width: number, height: number, exif: { orientation?: number } = {}): Promise<Blob> {
  return new Blob([withExifPreview(await jpeg(1600, 1000, 'red'), await jpeg(width, height, 'blue'), exif) as Uint8Array<ArrayBuffer>], { type: 'image/jpeg' });
}

async function small(picture: Blob, width: number) {
  const out = await makeSmallPicture({ id: 0, smallPicture: picture, width, quality: 'low' });
  expect(out.type).toBe('image/webp');
  const pixels = await readPixels(out);
  const [w, h] = [pixels.width, pixels.height];
  const colours = [pixels.at(w >> 2, h >> 2), pixels.at((3 * w) >> 2, h >> 2), pixels.at(w >> 2, (3 * h) >> 2), pixels.at((3 * w) >> 2, (3 * h) >> 2)];
  return { size: [w, h], colours };
}

test.each<[string, () => Promise<Blob>, number, [number, number], Rgba[]]>([
  ['shrunk to the width asked', () => quadrants(400, 200), 100, [100, 50], [RED, GREEN, BLUE, YELLOW]],
  ['at its own size for 0', () => quadrants(40, 20), 0, [40, 20], [RED, GREEN, BLUE, YELLOW]],
  // Stored 32 x 16 and tagged to turn 90 degrees clockwise.
  ['upright', async () => (await fetch(orientedUrl)).blob(), 8, [8, 16], [BLUE, RED, YELLOW, GREEN]],
  ['from the embedded preview that covers the width', () => photo(196, 122), 154, [154, 96], [BLUE, BLUE, BLUE, BLUE]],
  ['from the photo when the preview is smaller', () => photo(96, 60), 154, [154, 97], [RED, RED, RED, RED]],
  ['from the photo when the preview is of other proportions', () => photo(160, 120), 154, [154, 97], [RED, RED, RED, RED]],
  ['from the photo when it is turned, the preview not', () => photo(196, 122, { orientation: 6 }), 60, [60, 96], [RED, RED, RED, RED]],
])('a small picture: %s', async (_label, picture, width, size, colours) => {
  const made = await small(await picture(), width);
  expect(made.size).toEqual(size);
  made.colours.forEach((c, i) => expect(near(c, colours[i], 40), `quadrant ${i}: ${c}`).toBe(true));
});

test('a small picture of what is not a picture fails', async () => {
  await expect(makeSmallPicture({ id: 0, smallPicture: new Blob(['not a picture']), width: 100, quality: 'low' })).rejects.toThrow();
});
