import { expect, test } from 'vitest';
import { displayWidth, thumbWidth } from './smallPicture';

test.each([
  [null, 192],
  [{ width: 150, height: 100 }, 0],
  [{ width: 2560, height: 1600 }, 154],
  [{ width: 1600, height: 2560 }, 96],
  [{ width: 20000, height: 14000 }, 137],
])('thumbnail width for %o is %i', (size, width) => {
  expect(thumbWidth(size)).toBe(width);
});

test.each([
  [null, 0],
  [{ width: 4000, height: 4000 }, 0],
  [{ width: 20000, height: 14000 }, 2048],
  [{ width: 14000, height: 20000 }, 1434],
])('display width for %o is %i', (size, width) => {
  expect(displayWidth(size)).toBe(width);
});
