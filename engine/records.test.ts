import { describe, expect, test } from 'vitest';
import { normalizeOutput, normalizeQuality } from './options';
import { clamp01, clampByte, extensionForFormat, roundHalfEven, trimSpace, type OutputOptions } from './records';

describe('rounding', () => {
  test.each([
    [129.5, 130],
    [132.5, 132],
    [0.5, 0],
    [1.5, 2],
    [254.6, 255],
    [3.2, 3],
  ])('roundHalfEven(%d) = %d', (value, expected) => {
    expect(roundHalfEven(value)).toBe(expected);
  });
});

test.each([
  [0, 'image/webp', 0.01],
  [1.5, 'image/webp', 1],
  [Number.NaN, 'image/jpeg', 0.85],
  [undefined, 'image/jpeg', 0.85],
  [null, 'image/webp', 0.85],
  [0.3, 'image/png', 1],
  [Number.NaN, 'image/png', 1],
  [0.42, 'image/jpeg', 0.42],
  [-3, 'image/jpeg', 0.01],
])('normalizeQuality(%s, %s) = %d', (quality, format, expected) => {
  expect(normalizeQuality(quality, format)).toBe(expected);
});

describe('normalizeOutput', () => {
  const resize = { mode: 'longest', value: 1920 };
  test.each<[string, OutputOptions, Partial<ReturnType<typeof normalizeOutput>>]>([
    ['defaults', { format: 'image/webp' }, { format: 'image/webp', quality: 0.85, maxEdge: null, resize: null, icoSizes: null, jpegBackground: '#ffffff' }],
    ['maxEdge below one pixel means no limit', { format: 'image/jpeg', maxEdge: 0.5 }, { maxEdge: null }],
    ['maxEdge rounded down', { format: 'image/jpeg', maxEdge: 1500.7 }, { maxEdge: 1500 }],
    ['negative maxEdge', { format: 'image/jpeg', maxEdge: -10 }, { maxEdge: null }],
    ['NaN maxEdge', { format: 'image/jpeg', maxEdge: Number.NaN }, { maxEdge: null }],
    ['resize of value 0 not in force', { format: 'image/png', resize: { mode: 'width', value: 0 } }, { resize: null }],
    ['resize of NaN not in force', { format: 'image/png', resize: { mode: 'width', value: Number.NaN } }, { resize: null }],
    ['resize in force kept as is', { format: 'image/png', resize, maxEdge: 100 }, { resize, maxEdge: 100 }],
    ['empty icoSizes', { format: 'image/png', icoSizes: [] }, { icoSizes: null }],
    ['icoSizes kept', { format: 'image/png', icoSizes: [16, 32] }, { icoSizes: [16, 32] }],
    ['jpegBackground kept', { format: 'image/jpeg', jpegBackground: 'red', quality: 2 }, { jpegBackground: 'red', quality: 1 }],
    ['null jpegBackground', { format: 'image/jpeg', jpegBackground: null }, { jpegBackground: '#ffffff' }],
  ])('%s', (_label, input, expected) => {
    const copy = structuredClone(input);
    expect(normalizeOutput(input)).toMatchObject(expected);
    expect(input).toEqual(copy);
  });
});

test.each([
  [Number.NaN, 0],
  [-0.2, 0],
  [0.4, 0.4],
  [1.7, 1],
  [Number.POSITIVE_INFINITY, 1],
])('clamp01(%d) = %d', (value, expected) => {
  expect(clamp01(value)).toBe(expected);
});

test.each([
  [-4, 0],
  [300, 255],
  [12.75, 12.75],
])('clampByte(%d) = %d without rounding', (value, expected) => {
  expect(clampByte(value)).toBe(expected);
});

test.each([
  ['image/png', 'png'],
  ['image/jpeg', 'jpg'],
  ['image/webp', 'webp'],
  ['image/gif', ''],
])('extensionForFormat(%s) = %s', (format, ext) => {
  expect(extensionForFormat(format)).toBe(ext);
});

test('trimSpace removes the engine white-space set and keeps inner and other characters', () => {
  const edge = '\u0009\u000A\u000B\u000C\u000D\u0020\u00A0\u1680\u2000\u2005\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF';
  expect(trimSpace(`${edge}a b\u3000c${edge}`)).toBe('a b\u3000c');
  expect(trimSpace(`\u200Bx\u0085`)).toBe('\u200Bx\u0085');
  expect(trimSpace(edge)).toBe('');
});
