import { expect, test } from 'vitest';
import { contrastRatio, over, parseColour } from './contrast';

test.each([
  ['#ffffff', '#000000', 21],
  ['#777777', '#ffffff', 4.48],
  ['rgb(103, 110, 123)', 'rgb(255, 255, 255)', 5.13],
  ['color(srgb 1 1 1)', 'rgba(47, 107, 243, 1)', 4.65],
])('contrast of %s against %s', (a, b, ratio) => {
  expect(contrastRatio(parseColour(a), parseColour(b))).toBeCloseTo(ratio, 2);
});

test('a translucent layer is mixed with what lies under it', () => {
  const mixed = over(parseColour('rgba(255, 255, 255, 0.065)'), parseColour('#22252d'));
  expect([mixed.r, mixed.g, mixed.b].map(Math.round)).toEqual([48, 51, 59]);
  expect(parseColour('#0a101c73').a).toBeCloseTo(0.45, 2);
});
