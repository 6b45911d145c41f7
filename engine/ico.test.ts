import { expect, test } from 'vitest';
import { icoEdge, writeIco } from './ico';

test('writeIco lays out header, directory and images back to back, little-endian', async () => {
  const entries = [
    { size: 16, png: new Uint8Array([1, 2, 3]) },
    { size: 256, png: new Uint8Array(300).fill(7) },
    { size: 48, png: new Uint8Array([9]) },
  ];
  const blob = writeIco(entries);
  expect(blob.type).toBe('image/x-icon');
  const bytes = new Uint8Array(await blob.arrayBuffer());
  expect(bytes.length).toBe(6 + 16 * 3 + 3 + 300 + 1);
  expect(Array.from(bytes.subarray(0, 6))).toEqual([0, 0, 1, 0, 3, 0]);
  const dir = (i: number) => Array.from(bytes.subarray(6 + 16 * i, 22 + 16 * i));
  // width, height, colours, reserved, planes (2), bits (2), byte size (4), offset (4)
  expect(dir(0)).toEqual([16, 16, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0, 54, 0, 0, 0]);
  expect(dir(1)).toEqual([0, 0, 0, 0, 1, 0, 32, 0, 44, 1, 0, 0, 57, 0, 0, 0]);
  expect(dir(2)).toEqual([48, 48, 0, 0, 1, 0, 32, 0, 1, 0, 0, 0, 101, 1, 0, 0]);
  expect(Array.from(bytes.subarray(54, 57))).toEqual([1, 2, 3]);
  expect(bytes.subarray(57, 357).every((b) => b === 7)).toBe(true);
  expect(bytes[357]).toBe(9);
});

test('no entries fails with the fixed text', () => {
  expect(() => writeIco([])).toThrow('ICO 至少需要一个图标');
});

test.each([
  [16, 16],
  [47.5, 48],
  [300, 256],
  [256, 256],
  [0, 1],
  [0.4, 1],
  [-20, 1],
  [NaN, 1],
])('a requested size of %d gives an edge of %d', (size, edge) => {
  expect(icoEdge(size)).toBe(edge);
});
