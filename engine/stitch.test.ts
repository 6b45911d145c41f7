import { expect, test } from 'vitest';
import type { ImageSize, StitchOptions } from './records';
import { layoutStitch, type StitchLayout } from './stitch';

const options = (direction: string, gap: number): StitchOptions => ({
  direction,
  gap,
  background: '#ffffff',
  output: { format: 'image/png' },
});
const pair: ImageSize[] = [
  { width: 1000, height: 500 },
  { width: 500, height: 1000 },
];

test.each<[string, ImageSize[], StitchOptions, StitchLayout]>([
  [
    'vertical at the smallest width',
    pair,
    options('vertical', 8),
    {
      canvasSize: { width: 500, height: 1258 },
      placements: [
        { width: 500, height: 250, x: 0, y: 0 },
        { width: 500, height: 1000, x: 0, y: 258 },
      ],
    },
  ],
  [
    'side by side at the smallest height',
    pair,
    options('horizontal', 8),
    {
      canvasSize: { width: 1258, height: 500 },
      placements: [
        { width: 1000, height: 500, x: 0, y: 0 },
        { width: 250, height: 500, x: 1008, y: 0 },
      ],
    },
  ],
  [
    'any other direction is side by side; a negative gap is 0',
    pair,
    options('diagonal', -5),
    {
      canvasSize: { width: 1250, height: 500 },
      placements: [
        { width: 1000, height: 500, x: 0, y: 0 },
        { width: 250, height: 500, x: 1000, y: 0 },
      ],
    },
  ],
  [
    'a gap of 2.5 rounds to 3; heights round half up and stay at least 1',
    [
      { width: 3, height: 10 },
      { width: 2, height: 3 },
      { width: 400, height: 1 },
    ],
    options('vertical', 2.5),
    {
      canvasSize: { width: 2, height: 7 + 3 + 3 + 3 + 1 },
      placements: [
        { width: 2, height: 7, x: 0, y: 0 },
        { width: 2, height: 3, x: 0, y: 10 },
        { width: 2, height: 1, x: 0, y: 16 },
      ],
    },
  ],
  [
    'a single input keeps its size',
    [{ width: 30, height: 20 }],
    options('vertical', 8),
    { canvasSize: { width: 30, height: 20 }, placements: [{ width: 30, height: 20, x: 0, y: 0 }] },
  ],
])('%s', (_label, sizes, opts, expected) => {
  expect(layoutStitch(sizes, opts)).toEqual(expected);
});

test('no sizes fails with the fixed text', () => {
  expect(() => layoutStitch([], options('vertical', 8))).toThrow('拼长图至少需要一张图片');
});
