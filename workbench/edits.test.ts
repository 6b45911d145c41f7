import { describe, expect, test } from 'vitest';
import { mergeEdit, removeEditAt, selectionAfterRemoval, type EditMap, type FileEdit } from './edits';

const crop = (x: number) => ({ x, y: 0, width: 0.5, height: 0.5 });
const edit = (x: number): FileEdit => ({ crop: crop(x) });
const mapOf = (positions: number[]): EditMap => new Map(positions.map((p) => [p, edit(p / 10)]));
const entries = (map: EditMap) => [...map.entries()].sort((a, b) => a[0] - b[0]).map(([p, e]) => [p, e.crop?.x]);

describe('removing a file shifts the edits above it down', () => {
  test.each([
    { name: 'middle of three edited', positions: [0, 2, 3], removed: 2, expected: [[0, 0], [2, 0.3]] },
    { name: 'below every edit', positions: [1, 4], removed: 0, expected: [[0, 0.1], [3, 0.4]] },
    { name: 'above every edit', positions: [0, 1], removed: 5, expected: [[0, 0], [1, 0.1]] },
    { name: 'an unedited file between edits', positions: [0, 2], removed: 1, expected: [[0, 0], [1, 0.2]] },
    { name: 'the only edit', positions: [0], removed: 0, expected: [] },
  ])('$name', ({ positions, removed, expected }) => {
    const before = mapOf(positions);
    expect(entries(removeEditAt(before, removed))).toEqual(expected);
    expect(before.size).toBe(positions.length);
  });
});

describe('merging a refinement', () => {
  const watermark = { kind: 'text', text: 'x', fontSize: 10, color: '#000', opacity: 1, layout: 'point' };
  const mosaic = { mode: 'pixelate', regions: [] };

  test.each([
    { name: 'adds a field and keeps the others', start: { crop: crop(0) }, partial: { mosaic }, keys: ['crop', 'mosaic'] },
    { name: 'clears one of two fields', start: { crop: crop(0), watermark }, partial: { crop: undefined }, keys: ['watermark'] },
    { name: 'replaces a field', start: { crop: crop(0) }, partial: { crop: crop(0.2) }, keys: ['crop'] },
    { name: 'leaves untouched fields given nothing', start: { mosaic }, partial: {}, keys: ['mosaic'] },
  ] as { name: string; start: FileEdit; partial: Partial<FileEdit>; keys: string[] }[])('$name', ({ start, partial, keys }) => {
    const next = mergeEdit(new Map([[1, start]]), 1, partial);
    expect(Object.keys(next.get(1) ?? {}).sort()).toEqual(keys);
  });

  test('clearing the last refinement removes the entry', () => {
    const next = mergeEdit(new Map([[3, { crop: crop(0) }]]), 3, { crop: undefined });
    expect(next.has(3)).toBe(false);
    expect(mergeEdit(new Map(), 0, { crop: undefined }).size).toBe(0);
  });
});

describe('selection after a removal', () => {
  test.each([
    { name: 'selected last of three removed', selected: 2, removed: 2, count: 3, expected: 1 },
    { name: 'selected middle removed keeps the position', selected: 1, removed: 1, count: 3, expected: 1 },
    { name: 'only file removed', selected: 0, removed: 0, count: 1, expected: null },
    { name: 'removal below the selection lowers it', selected: 2, removed: 0, count: 3, expected: 1 },
    { name: 'removal above the selection keeps it', selected: 0, removed: 2, count: 3, expected: 0 },
    { name: 'no selection stays none', selected: null, removed: 0, count: 3, expected: null },
  ])('$name', ({ selected, removed, count, expected }) => {
    expect(selectionAfterRemoval(selected, removed, count)).toBe(expected);
  });
});
