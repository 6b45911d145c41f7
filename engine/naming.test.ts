import { describe, expect, test } from 'vitest';
import { applyRename, replaceExtension, sanitizeFileName, splitFileName, MAX_NAME_LENGTH } from './naming';
import type { RenameOptions } from './records';

describe('replaceExtension', () => {
  test.each([
    ['photo.jpeg', 'image/webp', 'photo.webp'],
    ['archive.tar.gz', 'image/webp', 'archive.tar.webp'],
    ['README', 'image/webp', 'README.webp'],
    ['.hidden', 'image/webp', '.hidden.webp'],
    ['name.', 'image/webp', 'name.webp'],
    ['a.png', 'image/jpeg', 'a.jpg'],
    ['a.webp', 'image/png', 'a.png'],
  ])('%s as %s gives %s', (name, format, expected) => {
    expect(replaceExtension(name, format)).toBe(expected);
  });
});

test.each([
  ['photo.jpeg', 'photo', 'jpeg'],
  ['.hidden', '.hidden', ''],
  ['name.', 'name', ''],
  ['a.b.c', 'a.b', 'c'],
  ['plain', 'plain', ''],
])('splitFileName(%s)', (name, stem, ext) => {
  expect(splitFileName(name)).toEqual({ stem, ext });
});

describe('applyRename on photo.webp', () => {
  const long = 'p'.repeat(250);
  const cases: [string, RenameOptions, number, string][] = [
    ['sequence with defaults', { mode: 'sequence', prefix: 'img_' }, 0, 'img_001.webp'],
    ['sequence past the padding', { mode: 'sequence', prefix: 'img_' }, 1233, 'img_1234.webp'],
    ['sequence, padding 0, no prefix', { mode: 'sequence', padding: 0 }, 0, '1.webp'],
    ['sequence from startIndex', { mode: 'sequence', startIndex: 7, padding: 2 }, 3, '10.webp'],
    ['sequence with null fields', { mode: 'sequence', prefix: null, startIndex: null, padding: null }, 0, '001.webp'],
    ['sequence, prefix of dots', { mode: 'sequence', prefix: '...' }, 0, '_001.webp'],
    ['prefix with a separator', { mode: 'prefix', prefix: 'a/b_' }, 0, 'a_b_photo.webp'],
    ['prefix of a backslash', { mode: 'prefix', prefix: 'x\\' }, 0, 'x_photo.webp'],
    ['suffix of one dot', { mode: 'suffix', suffix: '.' }, 0, 'photo..webp'],
    ['suffix with a dot run', { mode: 'suffix', suffix: '_v..2' }, 0, 'photo_v_2.webp'],
    ['prefix of a space', { mode: 'prefix', prefix: ' ' }, 0, 'photo.webp'],
    ['suffix of spaces', { mode: 'suffix', suffix: '   ' }, 0, 'photo.webp'],
    ['suffix of reserved characters', { mode: 'suffix', suffix: '<>:"|?*\u0001' }, 0, 'photo________.webp'],
    ['prefix of 250 characters', { mode: 'prefix', prefix: long }, 0, `${'p'.repeat(195)}.webp`],
  ];
  test.each(cases)('%s', (_label, rename, index, expected) => {
    const name = applyRename('photo.webp', index, rename);
    expect(name).toBe(expected);
    expect(name.length).toBeLessThanOrEqual(MAX_NAME_LENGTH);
  });

  test('an unknown mode keeps the name but still cleans it', () => {
    expect(applyRename('a:b?.webp', 0, { mode: 'other' })).toBe('a_b_.webp');
  });
});

describe('sanitizeFileName', () => {
  test.each([
    ['...', '_'],
    ['', 'file'],
    ['...', '_'],
    ['name. . ', 'name'],
    ['  spaced  .png', 'spaced.png'],
    ['tab\there.png', 'tab_here.png'],
    // white space of the engine's set, beyond ASCII
    ['\u3000wide\u00a0.png', 'wide.png'],
    ['a..b.c..d', 'a_b.c..d'],
    // the extension is not trimmed, only the end of the whole name loses spaces
    ['x. png ', 'x. png'],
    [`${'s'.repeat(300)}`, 's'.repeat(200)],
    [`x.${'e'.repeat(250)}`, `x.${'e'.repeat(250)}`],
  ])('%j gives %j', (input, expected) => {
    expect(sanitizeFileName(input)).toBe(expected);
  });

  test('a long stem is cut to leave the extension whole and never splits a surrogate pair', () => {
    const stem = 'a'.repeat(194) + '😀'.repeat(10);
    const name = sanitizeFileName(`${stem}.webp`);
    expect(name.endsWith('.webp')).toBe(true);
    expect(name.length).toBeLessThanOrEqual(MAX_NAME_LENGTH);
    expect(name).toBe(`${'a'.repeat(194)}.webp`);
  });
});
