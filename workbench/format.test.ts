import { describe, expect, test } from 'vitest';
import { formatDelta, icoFileName, progressPercent } from './format';

describe('size change text', () => {
  test.each([
    [1000, 1500, '+50%'],
    [1000, 250, '-75%'],
    [1000, 1000, '0%'],
    [1000, 975, '-2%'], // -2.5 rounds up
    [1000, 1025, '+3%'], // 2.5 rounds up
    [1000, 998, '0%'], // -0.2 shows no sign
    [3, 4, '+33%'],
  ])('%i → %i is %s', (before, after, text) => {
    expect(formatDelta(before, after)).toBe(text);
  });
});

describe('ICO file name', () => {
  test.each([
    ['photo.webp', 'photo.ico'],
    ['.hidden', '.hidden.ico'],
    ['a.b.png', 'a.b.ico'],
    ['icon', 'icon.ico'],
    ['trailing.', 'trailing.ico'],
  ])('%s gives %s', (name, ico) => {
    expect(icoFileName(name)).toBe(ico);
  });
});

describe('progress bar width', () => {
  test.each([
    [1, 3, 33],
    [2, 3, 67],
    [1, 8, 13],
    [0, 0, 0],
    [5, 5, 100],
  ])('%i of %i is %i%%', (done, total, percent) => {
    expect(progressPercent(done, total)).toBe(percent);
  });
});
