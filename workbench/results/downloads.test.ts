import { expect, test } from 'vitest';
import { uniqueEntryNames } from './downloads';

test.each([
  { names: ['a.webp', 'b.webp'], entries: ['a.webp', 'b.webp'] },
  { names: ['a.webp', 'a.webp', 'a.webp'], entries: ['a.webp', 'a (2).webp', 'a (3).webp'] },
  { names: ['x', 'x', '.hidden', '.hidden'], entries: ['x', 'x (2)', '.hidden', '.hidden (2)'] },
  { names: ['a (2).png', 'a.png', 'a.png'], entries: ['a (2).png', 'a.png', 'a (3).png'] },
  { names: ['图片.jpg', '图片.jpg'], entries: ['图片.jpg', '图片 (2).jpg'] },
])('archive entries for $names never share a name', ({ names, entries }) => {
  expect(uniqueEntryNames(names)).toEqual(entries);
});
