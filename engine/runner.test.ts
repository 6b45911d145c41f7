import { expect, test } from 'vitest';
import type { ProcessOptions } from './records';
import { optionsForIndex, poolSize } from './runner';

test.each<[number | undefined, number]>([
  [8, 4],
  [4, 4],
  [3, 3],
  [1, 1],
  [0, 2],
  [undefined, 2],
  [-5, 2],
  [Number.NaN, 2],
])('poolSize with %s hardware threads is %d', (threads, expected) => {
  expect(poolSize(threads)).toBe(expected);
});

const a: ProcessOptions = { output: { format: 'image/png' } };
const b: ProcessOptions = { output: { format: 'image/jpeg' } };
const c: ProcessOptions = { output: { format: 'image/webp' } };

test.each<[string, ProcessOptions | ProcessOptions[], number, ProcessOptions]>([
  ['one record serves every file', a, 7, a],
  ['element i of a list', [a, b, c], 1, b],
  ['past the end takes the last', [a, b], 5, b],
  ['a hole takes the last', [a, undefined as unknown as ProcessOptions, c], 1, c],
])('optionsForIndex: %s', (_label, options, i, expected) => {
  expect(optionsForIndex(options, i)).toBe(expected);
});
