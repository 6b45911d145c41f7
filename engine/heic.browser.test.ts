import { expect, test, vi } from 'vitest';
import heicUrl from './fixtures/quadrants.heic?url';
import { BLUE, GREEN, RED, near, quadrantColours, readPixels, type Rgba } from './fixtures/pictures';
import { convertHeicToPng, DecoderFailure, liveDecoders, setDecoderFactory, setDecoderLog } from './heic';

// 64 x 48 in four quadrants: red, green / blue, white (scripts/make-heic-fixture.sh).
async function fixture(name: string, type = ''): Promise<File> {
  const bytes = await (await fetch(heicUrl)).arrayBuffer();
  return new File([bytes], name, { type });
}

const WHITE: Rgba = [255, 255, 255, 255];

test('a HEIC file becomes a PNG of the same size and colours, and conversions can run together', async () => {
  const [first, second] = await Promise.all([
    convertHeicToPng(await fixture('IMG_0001.HEIC')),
    convertHeicToPng(await fixture('photo.jpg', 'image/heic')),
  ]);
  expect([first.name, first.type]).toEqual(['IMG_0001.png', 'image/png']);
  expect([second.name, second.type]).toEqual(['photo.jpg', 'image/png']);
  const bytes = new Uint8Array(await first.arrayBuffer());
  expect(Array.from(bytes.subarray(1, 4))).toEqual([0x50, 0x4e, 0x47]);
  const pixels = await readPixels(first);
  expect([pixels.width, pixels.height]).toEqual([64, 48]);
  const colours = quadrantColours(pixels);
  [RED, GREEN, BLUE, WHITE].forEach((expected, i) => expect(near(colours[i], expected, 16), `quadrant ${i}: ${colours[i]}`).toBe(true));
});

test.each([
  ['cut inside the header', 300],
  ['cut inside the picture data', 600],
])('a truncated file (%s) fails with the decoder error and the next one still converts', async (_label, length) => {
  const whole = await fixture('photo.heif');
  const cut = new File([whole.slice(0, length)], 'cut.heic');
  const failure = await convertHeicToPng(cut).catch((e: Error) => e);
  expect(failure).toBeInstanceOf(Error);
  expect((failure as Error).message).toMatch(/Invalid input/);
  const again = await convertHeicToPng(whole);
  expect(again.name).toBe('photo.png');
});

test('a file that is not HEIC at all fails without taking the page down', async () => {
  const junk = new File([new Uint8Array(4096).fill(0x41)], 'junk.heic');
  await expect(convertHeicToPng(junk)).rejects.toThrow();
  expect((await convertHeicToPng(await fixture('x.heic'))).size).toBeGreaterThan(0);
});

test('a decoder whose script cannot be loaded counts as not starting: every file fails, and it is logged once', async () => {
  const lines: string[] = [];
  setDecoderLog((failure) => lines.push(String(failure)));
  // The decoders of the tests before end once idle; only then is a new one made.
  await vi.waitFor(() => expect(liveDecoders()).toBe(0), { timeout: 30_000 });
  const restore = setDecoderFactory(() => new Worker('/no/such/heic-worker.js', { type: 'module' }));
  try {
    const files = await Promise.all(['a.heic', 'b.heic', 'c.heic'].map((name) => fixture(name)));
    const together = await Promise.all(files.slice(0, 2).map((file) => convertHeicToPng(file).catch((e: Error) => e)));
    const after = await convertHeicToPng(files[2]).catch((e: Error) => e);
    expect([...together, after].map((failure) => failure instanceof DecoderFailure)).toEqual([true, true, true]);
    expect(lines).toEqual(['DecoderFailure: the HEIC decoder did not start']);
  } finally {
    restore();
    setDecoderLog(() => {});
  }
});
