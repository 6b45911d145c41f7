import { expect, test } from 'vitest';
import { tileGrid } from './watermark';

test.each([
  // 1000 x 500 output, a 200 x 40 text box, margin 48: cells 248 x 88.
  [Math.sqrt(1000 ** 2 + 500 ** 2), 200, 40, 48, 7, 15, { x: -868, y: -660 }],
  // An empty box with no margin still has 1-pixel cells.
  [10, 0, 0, 0, 12, 12, { x: -6, y: -6 }],
  [100, 50, 50, 0, 4, 4, { x: -100, y: -100 }],
])('tileGrid(%d, %d x %d, margin %d) has %d columns and %d rows', (d, w, h, margin, cols, rows, first) => {
  const grid = tileGrid(d, { width: w, height: h }, margin);
  expect(grid.length).toBe(cols * rows);
  expect(grid[0]).toEqual(first);
  const cw = Math.max(1, w + margin);
  const ch = Math.max(1, h + margin);
  // Row by row, each row left to right, centred on the origin.
  expect(grid[1]).toEqual({ x: first.x + cw, y: first.y });
  expect(grid[cols]).toEqual({ x: first.x, y: first.y + ch });
  expect(grid[grid.length - 1]).toEqual({ x: -first.x - cw, y: -first.y - ch });
});
