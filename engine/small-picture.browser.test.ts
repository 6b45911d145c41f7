import { describe, expect, test } from 'vitest';
import { withExifPreview, withOrientation } from './fixtures/exif-preview';
import orientedUrl from './fixtures/oriented-6.jpg?url';
import { asPixels, BLUE, GREEN, near, quadrantColours, quadrants, readPixels, RED, UPRIGHT_QUADRANTS, YELLOW, type Rgba } from './fixtures/pictures';
import { makeFittedBitmap, makeSmallPicture } from './small-picture';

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

/** A 320 x 160 JPEG of the four quadrants, tagged with that EXIF orientation. */
async function oriented(orientation: number): Promise<Blob> {
  const stored = new Uint8Array(await (await quadrants(320, 160, 'quad.jpg', 'image/jpeg')).arrayBuffer());
  return new Blob([withOrientation(stored, orientation) as Uint8Array<ArrayBuffer>], { type: 'image/jpeg' });
}

function bitmapPixels(bitmap: ImageBitmap) {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const c = canvas.getContext('2d')!;
  c.drawImage(bitmap, 0, 0);
  return asPixels(c.getImageData(0, 0, bitmap.width, bitmap.height));
}

// Each copy shows the picture as it is shown upright, shrunk to fit or at its own size when it fits.
describe.each([1, 3, 6, 8] as const)('orientation %i', (orientation) => {
  const upright = orientation >= 5 ? [160, 320] : [320, 160];
  const colours = UPRIGHT_QUADRANTS[orientation];
  const expectColours = (shown: Rgba[]) => shown.forEach((c, i) => expect(near(c, colours[i], 40), `quadrant ${i}: ${c}`).toBe(true));

  test.each([
    ['shrunk to fit', 0.25],
    ['at its own size', 2],
  ])('the fitted copy, %s', async (_label, scale) => {
    const fit = { width: upright[0] * scale, height: upright[1] * scale };
    const { bitmap, size } = await makeFittedBitmap(await oriented(orientation), fit, 'high');
    expect(size).toEqual({ width: upright[0], height: upright[1] });
    expect([bitmap.width, bitmap.height]).toEqual(upright.map((n) => n * Math.min(scale, 1)));
    expectColours(quadrantColours(bitmapPixels(bitmap)));
    bitmap.close();
  });

  test.each([
    ['shrunk', upright[0] / 4],
    ['at its own size for 0', 0],
  ])('the small picture, %s', async (_label, width) => {
    const pixels = await readPixels(await makeSmallPicture({ id: 0, smallPicture: await oriented(orientation), width, quality: 'low' }));
    expect([pixels.width, pixels.height]).toEqual(width ? upright.map((n) => n / 4) : upright);
    expectColours(quadrantColours(pixels));
  });
});
