import { expect, test } from 'vitest';
import { formatBytes } from './formatBytes';

test.each([
  [0, '0 B'],
  [1023, '1023 B'],
  [512.25, '512.25 B'],
  [-5000, '-5000 B'],
  [1024, '1.0 KB'],
  [1536, '1.5 KB'],
  [102400, '100 KB'],
  [102349, '100.0 KB'],
  [1048575, '1024 KB'],
  [1048576, '1.0 MB'],
  [5 * 2 ** 30, '5.0 GB'],
  [2 ** 40 * 250, '250 TB'],
  [2 ** 50, '1.0 PB'],
  [2 ** 60, '1024 PB'],
])('formatBytes(%d) is %j', (count, text) => {
  expect(formatBytes(count)).toBe(text);
});
