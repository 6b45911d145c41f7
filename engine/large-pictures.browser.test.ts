// Pictures larger than a canvas holds: the output asked for, or a clear failure of that file
// alone; never a blank or cut picture reported as success.
import { beforeAll, expect, test } from 'vitest';
import { commands } from 'vitest/browser';
import { pictureSizeOf } from './picture-size';
import { near, readPixels, solid } from './fixtures/pictures';
import type { BatchReport, ProcessOptions } from './records';
import { runBatch } from './runner';
import { makeSmallPicture } from './small-picture';

declare module 'vitest/browser' {
  interface BrowserCommands {
    largePicture(name: 'giant.jpg' | 'wide.png' | 'phone.heic'): Promise<string>;
  }
}

const SLOW = 240_000;

async function large(name: 'giant.jpg' | 'wide.png', type: string): Promise<File> {
  const text = atob(await commands.largePicture(name));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return new File([bytes], name, { type });
}

let giant: File;
let wide: File;
let first: File;
let last: File;

beforeAll(async () => {
  giant = await large('giant.jpg', 'image/jpeg');
  wide = await large('wide.png', 'image/png');
  first = await solid(40, 30, '#ff0000', 'first.png');
  last = await solid(30, 40, '#0000ff', 'last.png');
}, SLOW);

/** Every output really is the size it is reported at. */
async function expectReportedSizesTrue(report: BatchReport) {
  for (const r of report.results) {
    const bitmap = await createImageBitmap(r.blob);
    expect([bitmap.width, bitmap.height], r.name).toEqual([r.width, r.height]);
    bitmap.close();
  }
}

const summary = (report: BatchReport) => report.results.map((r) => [r.sourceName, r.width, r.height]);

test(
  'a JPG at longest side 1920 is 1920 x 1344 and grey; with a crop and a turn the crop applies',
  async () => {
    const jpg: ProcessOptions = { output: { format: 'image/jpeg', resize: { mode: 'longest', value: 1920 } } };
    // The crop keeps 20000 x 13580, still more than a canvas holds; turned, its longest side is 1000.
    const cutAndTurned: ProcessOptions = {
      output: { format: 'image/jpeg', resize: { mode: 'longest', value: 1000 } },
      crop: { x: 0, y: 0, width: 1, height: 0.97 },
      transform: { rotate: 90 },
    };
    const report = await runBatch([first, giant, giant, last], [jpg, jpg, cutAndTurned, jpg]);
    expect(report.errors).toEqual([]);
    expect(summary(report)).toEqual([
      ['first.png', 40, 30],
      ['giant.jpg', 1920, 1344],
      ['giant.jpg', 679, 1000],
      ['last.png', 30, 40],
    ]);
    for (const result of report.results.slice(1, 3)) {
      const pixels = await readPixels(result.blob);
      for (const [x, y] of [[0, 0], [pixels.width >> 1, pixels.height >> 1], [pixels.width - 1, pixels.height - 1]]) {
        expect(near(pixels.at(x, y), [192, 192, 192, 255], 6), `${result.width}x${result.height} at ${x},${y}: ${pixels.at(x, y)}`).toBe(true);
      }
    }
    await expectReportedSizesTrue(report);
  },
  SLOW,
);

test(
  'WebP at original size fails with its limit for pictures wider than 16383 px, the others go on',
  async () => {
    const report = await runBatch([first, giant, wide, last], { output: { format: 'image/webp' } });
    expect(summary(report)).toEqual([
      ['first.png', 40, 30],
      ['last.png', 30, 40],
    ]);
    expect(report.errors).toEqual([
      { name: 'giant.jpg', message: 'WebP 每边最多 16383 像素,输出 20000 x 14000 超出上限' },
      { name: 'wide.png', message: 'WebP 每边最多 16383 像素,输出 16400 x 200 超出上限' },
    ]);
    await expectReportedSizesTrue(report);
  },
  SLOW,
);

test(
  'PNG at original size is the whole picture, or a failure naming its size and the measured limits',
  async () => {
    const report = await runBatch([first, giant, wide, last], { output: { format: 'image/png' } });
    const rows = summary(report);
    if (rows.some(([name]) => name === 'giant.jpg')) {
      expect(rows).toContainEqual(['giant.jpg', 20000, 14000]);
    } else {
      expect(report.errors).toHaveLength(1);
      expect(report.errors[0].name).toBe('giant.jpg');
      expect(report.errors[0].message).toMatch(/^图片尺寸 20000 x 14000 超出画布上限:每边最多 \d+ 像素(,面积须小于 \d+ 像素)?$/);
    }
    expect(rows).toEqual(expect.arrayContaining([['first.png', 40, 30], ['wide.png', 16400, 200], ['last.png', 30, 40]]));
    const wideOut = report.results.find((r) => r.sourceName === 'wide.png')!;
    const pixels = await readPixels(wideOut.blob);
    // Painted to its far corner, not cut or left empty.
    expect(pixels.at(0, 0)[3]).toBe(255);
    expect(pixels.at(16399, 199)).toEqual(pixels.at(0, 0));
    await expectReportedSizesTrue(report);
  },
  SLOW,
);

test(
  'a small picture of the 280-megapixel picture comes at the size asked',
  async () => {
    const small = await makeSmallPicture({ id: 0, smallPicture: giant, width: 256, quality: 'high' });
    expect(await pictureSizeOf(small)).toMatchObject({ width: 256, height: 180 });
  },
  SLOW,
);

test.each([
  ['image/png', null],
  ['image/jpeg', 1],
  ['image/webp', null],
])('the header of a %s output declares its size', async (type, orientation) => {
  const canvas = new OffscreenCanvas(37, 23);
  canvas.getContext('2d')!.fillRect(0, 0, 5, 5);
  expect(await pictureSizeOf(await canvas.convertToBlob({ type }))).toEqual({ width: 37, height: 23, orientation });
});

test('a blob of other bytes has no header', async () => {
  expect(await pictureSizeOf(new Blob(['BM not a picture at all']))).toBeNull();
});
