import { describe, expect, test } from 'vitest';
import type { FractionRect, MosaicOptions, PixelRect } from '../records';
import { applyMosaic, mosaicRegionPixels, pixelateRegion } from './mosaic';

/** A W x H picture whose R channel is `red`(x, y); G, B are 0 and alpha 255. */
function redPicture(width: number, height: number, red: (x: number, y: number) => number) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      data[(y * width + x) * 4] = red(x, y);
      data[(y * width + x) * 4 + 3] = 255;
    }
  return data;
}

function redRow(data: Uint8ClampedArray, width: number, y: number): number[] {
  return Array.from({ length: width }, (_, x) => data[(y * width + x) * 4]);
}

test.each<[FractionRect, number, number, PixelRect | null]>([
  [{ x: 0, y: 0, width: 0.5, height: 0.5 }, 10, 10, { x: 0, y: 0, width: 5, height: 5 }],
  [{ x: 0.8, y: 0.25, width: 0.5, height: 0.5 }, 10, 8, { x: 8, y: 2, width: 2, height: 4 }],
  [{ x: -1, y: 2, width: 3, height: 0.5 }, 10, 10, null],
  [{ x: -1, y: 0.7, width: 3, height: 0.5 }, 10, 10, { x: 0, y: 7, width: 10, height: 3 }],
  [{ x: 0.25, y: 0.25, width: 0.1, height: 0.5 }, 10, 10, null],
  [{ x: 1, y: 0, width: 1, height: 1 }, 10, 10, null],
  [{ x: 0.05, y: 0.05, width: 0.15, height: 0.25 }, 10, 10, { x: 1, y: 1, width: 2, height: 3 }],
])('mosaicRegionPixels(%j, %d, %d)', (f, w, h, expected) => {
  expect(mosaicRegionPixels(f, w, h)).toEqual(expected);
});

describe('pixelation', () => {
  test('blocks of 10 on a region 25 wide are 10, 10 and 5 wide, means rounded half up', () => {
    const data = redPicture(25, 2, (x) => x);
    pixelateRegion(data, 25, { x: 0, y: 0, width: 25, height: 2 }, 10);
    const expected = [...Array(10).fill(5), ...Array(10).fill(15), ...Array(5).fill(22)];
    expect(redRow(data, 25, 0)).toEqual(expected);
    expect(redRow(data, 25, 1)).toEqual(expected);
  });

  test('pixel size 1 gives blocks of 2, and pixels outside the region stay', () => {
    const data = redPicture(6, 3, (x) => x);
    pixelateRegion(data, 6, { x: 1, y: 0, width: 4, height: 2 }, 1);
    expect(redRow(data, 6, 0)).toEqual([0, 2, 2, 4, 4, 5]);
    expect(redRow(data, 6, 2)).toEqual([0, 1, 2, 3, 4, 5]);
  });

  test('averages alpha too', () => {
    const data = new Uint8ClampedArray([10, 20, 30, 0, 11, 21, 31, 255, 10, 20, 30, 0, 11, 21, 31, 255]);
    pixelateRegion(data, 2, { x: 0, y: 0, width: 2, height: 2 }, 10);
    expect(Array.from(data.subarray(0, 4))).toEqual([11, 21, 31, 128]);
  });
});

describe('applyMosaic', () => {
  test('overlapping regions run in list order, the later one on the earlier result', () => {
    const data = redPicture(6, 2, (x) => x * 10);
    const options: MosaicOptions = {
      mode: 'pixelate',
      pixelSize: 2,
      regions: [
        { x: 0, y: 0, width: 4 / 6, height: 1 },
        { x: 1 / 6, y: 0, width: 4 / 6, height: 1 },
      ],
    };
    // The second region uses its own grid and pixel size 2: blocks 1-2 and 3-4.
    applyMosaic(data, 6, 2, options);
    expect(redRow(data, 6, 0)).toEqual([5, 15, 15, 33, 33, 50]);
  });

  test('a region under 2 pixels is skipped; defaults give 10-pixel blocks', () => {
    const data = redPicture(20, 10, (x) => x);
    applyMosaic(data, 20, 10, {
      mode: 'anything',
      regions: [
        { x: 0.5, y: 0, width: 0.01, height: 1 },
        { x: 0, y: 0, width: 1, height: 1 },
      ],
    });
    expect(redRow(data, 20, 9)).toEqual([...Array(10).fill(5), ...Array(10).fill(15)]);
  });

  test('a blur region at the corner takes nothing from beyond the picture and changes only itself', () => {
    // 8 x 8, black except (0, 0) = 90 and a white right column.
    const data = redPicture(8, 8, (x, y) => (x === 7 ? 255 : x === 0 && y === 0 ? 90 : 0));
    applyMosaic(data, 8, 8, { mode: 'blur', blurRadius: 1.9, regions: [{ x: 0, y: 0, width: 3 / 8, height: 3 / 8 }] });
    // Horizontal: row 0 becomes 45, 30, 0...; vertical: column 0 becomes 22.5 -> 22, 15, 0.
    expect(redRow(data, 8, 0)).toEqual([22, 15, 0, 0, 0, 0, 0, 255]);
    expect(redRow(data, 8, 1)).toEqual([15, 10, 0, 0, 0, 0, 0, 255]);
    expect(redRow(data, 8, 2)).toEqual([0, 0, 0, 0, 0, 0, 0, 255]);
    expect(data.every((v, i) => i % 4 !== 3 || v === 255)).toBe(true);
  });

  test('a blur region reads the pixels around it', () => {
    const data = redPicture(9, 9, (x) => (x === 2 ? 210 : 0));
    applyMosaic(data, 9, 9, { mode: 'blur', blurRadius: 1, regions: [{ x: 3 / 9, y: 3 / 9, width: 3 / 9, height: 3 / 9 }] });
    expect(redRow(data, 9, 4)).toEqual([0, 0, 210, 70, 0, 0, 0, 0, 0]);
    expect(redRow(data, 9, 2)).toEqual([0, 0, 210, 0, 0, 0, 0, 0, 0]);
  });
});
