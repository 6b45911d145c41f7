import { describe, expect, test } from 'vitest';
import { composeCrop, cropToPixels, fitLongEdge, resizeTarget, rotatedBounds } from './geometry';
import type { FractionRect, ImageSize, ResizeSpec } from './records';

const rect = (x: number, y: number, width: number, height: number): FractionRect => ({ x, y, width, height });
const size = (width: number, height: number): ImageSize => ({ width, height });

describe('cropToPixels', () => {
  test.each<[string, FractionRect, number, number, FractionRect]>([
    ['centre quarter', rect(0.25, 0.25, 0.5, 0.5), 400, 200, rect(100, 50, 200, 100)],
    ['x of 1 keeps the last column', rect(1, 0, 1, 1), 400, 200, rect(399, 0, 1, 200)],
    ['width 0 keeps one column', rect(0.5, 0, 0, 1), 400, 200, rect(200, 0, 1, 200)],
    ['out-of-range values clamp', rect(-1, -0.5, 3, 2), 10, 10, rect(0, 0, 10, 10)],
    ['overhang trimmed to the image', rect(0.8, 0.8, 0.5, 0.5), 10, 10, rect(8, 8, 2, 2)],
    ['halves round up', rect(0.25, 0.25, 0.25, 0.25), 10, 10, rect(3, 3, 3, 3)],
    ['NaN counts as 0', rect(Number.NaN, 0, 1, Number.NaN), 5, 5, rect(0, 0, 5, 1)],
    ['1 x 1 image', rect(0.9, 0.9, 0.9, 0.9), 1, 1, rect(0, 0, 1, 1)],
  ])('%s', (_label, f, w, h, expected) => {
    expect(cropToPixels(f, w, h)).toEqual(expected);
  });
});

test.each<[string, FractionRect, FractionRect, FractionRect]>([
  ['inside a centre crop', rect(0.25, 0.25, 0.5, 0.5), rect(0.5, 0.5, 0.5, 0.5), rect(0.5, 0.5, 0.25, 0.25)],
  ['whole selection is the crop', rect(0.1, 0.2, 0.3, 0.4), rect(0, 0, 1, 1), rect(0.1, 0.2, 0.3, 0.4)],
  ['results clamp to 0..1', rect(0.5, 0.5, 1, 1), rect(1, -1, 2, 1), rect(1, 0, 1, 1)],
])('composeCrop: %s', (_label, crop, sel, expected) => {
  const got = composeCrop(crop, sel);
  for (const k of ['x', 'y', 'width', 'height'] as const) expect(got[k]).toBeCloseTo(expected[k], 12);
});

test.each<[number, number, number, ImageSize]>([
  [300, 200, 90, size(200, 300)],
  [300, 200, 180, size(300, 200)],
  [300, 200, 0, size(300, 200)],
  [300, 200, -270, size(200, 300)],
  [100, 100, 45, size(141, 141)],
  [100, 50, 30, size(112, 93)],
  [1, 1, 0, size(1, 1)],
])('rotatedBounds %d x %d by %d', (w, h, angle, expected) => {
  expect(rotatedBounds(size(w, h), angle)).toEqual(expected);
});

describe('resizeTarget', () => {
  test.each<[string, ImageSize, ResizeSpec | undefined, ImageSize]>([
    ['no resize given', size(10, 20), undefined, size(10, 20)],
    ['value 0', size(10, 20), { mode: 'width', value: 0 }, size(10, 20)],
    ['NaN value', size(10, 20), { mode: 'width', value: Number.NaN }, size(10, 20)],
    ['percent 50 on 3 x 3', size(3, 3), { mode: 'percent', value: 50 }, size(2, 2)],
    ['percent 200 doubles', size(30, 7), { mode: 'percent', value: 200 }, size(60, 14)],
    ['percent never below 1', size(3, 3), { mode: 'percent', value: 1 }, size(1, 1)],
    ['longest 1920 never enlarges', size(1000, 800), { mode: 'longest', value: 1920 }, size(1000, 800)],
    ['longest 500', size(1000, 800), { mode: 'longest', value: 500 }, size(500, 400)],
    ['unknown mode as longest', size(800, 1000), { mode: 'bogus', value: 500 }, size(400, 500)],
    ['width 500', size(1000, 800), { mode: 'width', value: 500 }, size(500, 400)],
    ['width enlarges', size(10, 5), { mode: 'width', value: 25 }, size(25, 13)],
    ['height 1 on 1000 x 10', size(1000, 10), { mode: 'height', value: 1 }, size(100, 1)],
    ['height rounds the length', size(10, 10), { mode: 'height', value: 4.5 }, size(5, 5)],
  ])('%s', (_label, s, spec, expected) => {
    expect(resizeTarget(s, spec)).toEqual(expected);
  });
});

test.each<[ImageSize, number | null | undefined, ImageSize]>([
  [size(1000, 800), undefined, size(1000, 800)],
  [size(1000, 800), 0, size(1000, 800)],
  [size(1000, 800), 1000, size(1000, 800)],
  [size(1000, 800), 1500, size(1000, 800)],
  [size(800, 1000), 500, size(400, 500)],
  [size(2560, 1600), 1920, size(1920, 1200)],
  [size(1000, 1), 10, size(10, 1)],
])('fitLongEdge(%o, %s)', (s, limit, expected) => {
  expect(fitLongEdge(s, limit)).toEqual(expected);
});
