import { expect, test } from 'vitest';
import { uniqueEntryNames } from '../../engine/naming';

test.each([
  { names: ['a.webp', 'b.webp'], entries: ['a.webp', 'b.webp'] },
  { names: ['a.webp', 'a.webp', 'a.webp'], entries: ['a.webp', 'a (2).webp', 'a (3).webp'] },
  { names: ['x', 'x', '.hidden', '.hidden'], entries: ['x', 'x (2)', '.hidden', '.hidden (2)'] },
  { names: ['a (2).png', 'a.png', 'a.png'], entries: ['a (2).png', 'a.png', 'a (3).png'] },
  { names: ['图片.jpg', '图片.jpg'], entries: ['图片.jpg', '图片 (2).jpg'] },
  { names: ['a.webp', 'A.webp', 'a.WEBP'], entries: ['a.webp', 'A (2).webp', 'a (3).WEBP'] },
  { names: ['Ä.png', 'ä.png', 'X (2).png', 'x.png', 'x.png'], entries: ['Ä.png', 'ä (2).png', 'X (2).png', 'x.png', 'x (3).png'] },
])('archive entries for $names never share a name', ({ names, entries }) => {
  expect(uniqueEntryNames(names)).toEqual(entries);
});
