import { describe, expect, test } from 'vitest';
import type { AdjustOptions } from '../records';
import { boxBlur, boxBlurPass } from './blur';
import { applyColorAdjust, applySharpen, isIdentityAdjust } from './effects';

type Rgba = [number, number, number, number];

function buffer(pixels: Rgba[]): Uint8ClampedArray {
  return new Uint8ClampedArray(pixels.flat());
}

function pixelAt(data: Uint8ClampedArray, i: number): Rgba {
  return [data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]];
}

/** A W x H picture whose every channel (alpha included) is given by `value`. */
function picture(width: number, height: number, value: (x: number, y: number, ch: number) => number) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) for (let ch = 0; ch < 4; ch++) data[(y * width + x) * 4 + ch] = value(x, y, ch);
  return data;
}

describe('colour adjustment', () => {
  test.each<[string, AdjustOptions, number[], number[]]>([
    // 129 and 131 land on exact halves (129.5, 132.5) and go to the even neighbour.
    ['contrast 150', { contrast: 150 }, [0, 128, 255, 129, 131], [0, 128, 255, 130, 132]],
    ['brightness 150', { brightness: 150 }, [100, 0, 200], [150, 0, 255]],
    ['brightness 50 with contrast 200', { brightness: 50, contrast: 200 }, [0, 128, 255], [0, 0, 127]],
  ])('%s maps values through the table', (_label, adjust, input, expected) => {
    const data = buffer(input.map((v) => [v, v, v, 200]));
    applyColorAdjust(data, adjust);
    expect(Array.from(data.filter((_, i) => i % 4 === 0))).toEqual(expected);
    expect(data.every((v, i) => i % 4 !== 3 || v === 200)).toBe(true);
  });

  test.each<[string, AdjustOptions, Rgba, Rgba]>([
    ['saturation 0', { saturation: 0 }, [200, 100, 50, 255], [118, 118, 118, 255]],
    ['greyscale uses the luma from before saturation', { grayscale: true, saturation: 200 }, [200, 100, 50, 255], [118, 118, 118, 255]],
    ['sepia 80 on white', { sepia: 80 }, [255, 255, 255, 255], [255, 255, 242, 255]],
    ['invert keeps alpha', { invert: true }, [10, 20, 30, 77], [245, 235, 225, 77]],
    // Saturation pushes R past 255 and G, B below 0; sepia must see those unclamped values.
    ['mixing steps are not clamped in between', { saturation: 200, sepia: 100 }, [250, 10, 10, 255], [133, 118, 92, 255]],
    ['invert after saturation', { saturation: 200, invert: true }, [250, 10, 10, 9], [0, 255, 255, 9]],
  ])('%s', (_label, adjust, input, expected) => {
    const data = buffer([input]);
    applyColorAdjust(data, adjust);
    expect(pixelAt(data, 0)).toEqual(expected);
  });

  test.each<[AdjustOptions, boolean]>([
    [{}, true],
    [{ brightness: 100, sepia: 0 }, true],
    [{ brightness: null, grayscale: false, invert: null, blur: 0 }, true],
    [{ contrast: 99 }, false],
    [{ blur: 0.0001 }, false],
    [{ sharpen: 5 }, false],
    [{ grayscale: true }, false],
  ])('isIdentityAdjust(%j) is %s', (adjust, identity) => {
    expect(isIdentityAdjust(adjust)).toBe(identity);
  });
});

describe('sharpening', () => {
  test('a picture 2 pixels wide or high is left as it is', () => {
    for (const [w, h] of [
      [2, 5],
      [5, 2],
    ]) {
      const data = picture(w, h, (x, y) => (x * 40 + y * 17) % 256);
      const before = data.slice();
      applySharpen(data, w, h, 100);
      expect(data).toEqual(before);
    }
  });

  test.each([
    [25, 120],
    [100, 180],
    [150, 180], // clamped to 100
  ])('on 3 x 3, sharpen %d changes only the centre (to %d)', (amount, centre) => {
    const data = picture(3, 3, (x, y, ch) => (ch === 3 ? 90 : x === 1 && y === 1 ? 100 : 80));
    applySharpen(data, 3, 3, amount);
    for (let i = 0; i < 9; i++) {
      expect(pixelAt(data, i)).toEqual(i === 4 ? [centre, centre, centre, 90] : [80, 80, 80, 90]);
    }
  });

  test('reads every neighbour from the unsharpened copy', () => {
    const data = picture(4, 3, (x, y, ch) => (ch === 3 ? 255 : y === 1 && (x === 1 || x === 2) ? 100 : 80));
    applySharpen(data, 4, 3, 25);
    expect(pixelAt(data, 5)[0]).toBe(115);
    expect(pixelAt(data, 6)[0]).toBe(115);
  });
});

describe('box blur', () => {
  // Every row (or column) is 0, 30, 60, 90, 255. The window shrinks at the ends;
  // 172.5 at the far end is stored as 172. Alpha is averaged like the colours.
  const line = [0, 30, 60, 90, 255];
  const blurred = [15, 30, 60, 135, 172];

  test.each([
    ['rows', 5, 3, (x: number) => line[x], (x: number) => blurred[x]],
    ['columns', 3, 5, (_x: number, y: number) => line[y], (_x: number, y: number) => blurred[y]],
  ])('along %s with radius 1', (_label, w, h, value, expected) => {
    const data = picture(w, h, (x, y) => value(x, y));
    boxBlur(data, w, h, 1);
    expect(data).toEqual(picture(w, h, (x, y) => expected(x, y)));
  });

  test.each([0.5, 1.5, -3])('blur %d uses radius 1', (radius) => {
    const data = picture(5, 3, (x) => line[x]);
    boxBlur(data, 5, 3, radius);
    expect(data).toEqual(picture(5, 3, (x) => blurred[x]));
  });

  test('a radius too large for the picture changes nothing', () => {
    const data = picture(6, 9, (x, y) => (x * 31 + y * 7) % 256);
    const before = data.slice();
    boxBlur(data, 6, 9, 3);
    expect(data).toEqual(before);
  });

  test.each([1, 2, 5, 6])('radius %d matches the mean of each window, horizontal then vertical', (r) => {
    const w = 13;
    const h = 14;
    let seed = 7;
    const data = picture(w, h, () => (seed = (seed * 1103515245 + 12345) % 2147483648) % 256);
    const expected = naiveBlur(data, w, h, r);
    boxBlur(data, w, h, r);
    expect(data).toEqual(expected);
  });
});

test.each([true, false])('a single pass on lines shorter than the window (horizontal %s)', (horizontal) => {
  const [w, h] = horizontal ? [3, 2] : [2, 3];
  const data = picture(w, h, (x, y) => (horizontal ? [0, 100, 201][x] : [0, 100, 201][y]));
  const target = new Uint8ClampedArray(data.length);
  boxBlurPass(data, target, w, h, 5, horizontal);
  // Every window holds the whole line: 301 / 3 = 100.33.
  expect(target.every((v) => v === 100)).toBe(true);
});

function naiveBlur(source: Uint8ClampedArray, w: number, h: number, r: number): Uint8ClampedArray {
  const pass = (src: Uint8ClampedArray, horizontal: boolean) => {
    const out = new Uint8ClampedArray(src.length);
    for (let y = 0; y < h; y++)
      for (let x = 0; x < w; x++)
        for (let ch = 0; ch < 4; ch++) {
          let sum = 0;
          let count = 0;
          for (let d = -r; d <= r; d++) {
            const xx = horizontal ? x + d : x;
            const yy = horizontal ? y : y + d;
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
            sum += src[(yy * w + xx) * 4 + ch];
            count++;
          }
          out[(y * w + x) * 4 + ch] = sum / count;
        }
    return out;
  };
  return pass(pass(source, true), false);
}
