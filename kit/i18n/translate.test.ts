import { describe, expect, test } from 'vitest';
import { detectLanguage, isLanguageCode, matchLanguage } from './registry';
import { translate, type DictionarySet } from './translate';
import { flattenDict } from './flattenDict';

describe('language from a system tag', () => {
  test.each([
    ['zh-TW', 'zh'],
    ['zh-Hant-HK', 'zh'],
    ['ZH', 'zh'],
    ['zh-CN', 'zh'],
    ['de-AT', 'de'],
    ['de_CH', 'de'],
    ['deu', 'de'],
    ['ja', 'ja'],
    ['JA-jp', 'ja'],
    ['es-419', 'es'],
    ['fr-FR', 'en'],
    ['en-GB', 'en'],
    ['pt-BR', 'en'],
    ['it', 'en'],
    ['', 'en'],
    [null, 'en'],
    [42, 'en'],
  ])('%j gives %s', (tag, code) => {
    expect(detectLanguage(tag)).toBe(code);
  });

  test('the longest matching candidate wins, equal lengths keep list order', () => {
    expect(matchLanguage('pt-br', ['pt', 'pt-br', 'en'])).toBe('pt-br');
    expect(matchLanguage('abc', ['ab', 'a', 'ab'])).toBe('ab');
    expect(matchLanguage('enx', ['en', 'zh'])).toBe('en');
  });

  test.each([
    ['de', true],
    ['zh', true],
    ['fr', false],
    ['DE', false],
    ['', false],
    [null, false],
    [1, false],
  ])('isLanguageCode(%j) is %s', (value, expected) => {
    expect(isLanguageCode(value)).toBe(expected);
  });
});

describe('translate', () => {
  const dict: DictionarySet = {
    en: { 'a.only': 'English only', 'a.both': 'Both {n}', 'a.empty': 'not empty', 'a.null': 'English null' },
    de: { 'a.both': 'Beide {n}', 'a.empty': '', 'a.null': null },
  };

  test.each([
    ['de', 'a.both', 'Beide {n}'],
    ['de', 'a.only', 'English only'],
    ['de', 'a.null', 'English null'],
    ['de', 'a.empty', ''],
    ['ja', 'a.both', 'Both {n}'],
    ['de', 'nowhere.key', 'nowhere.key'],
    ['de', 'toString', 'toString'],
    ['constructor', 'a.both', 'Both {n}'],
  ])('%s / %s → %j', (lang, key, text) => {
    expect(translate(dict, lang, key)).toBe(text);
  });

  test.each([
    ['Process ({n})', { n: 3 }, 'Process (3)'],
    ['Process ({n})', undefined, 'Process ({n})'],
    ['{w}×{h} {w}', { w: 1920, h: 0.5 }, '1920×0.5 1920'],
    ['{a} {b}', { a: 'x' }, 'x {b}'],
    ['plain', { unused: 1 }, 'plain'],
    ['"{name}"', { name: 'a{n}b' }, '"a{n}b"'],
    ['"{name}"', { name: 'a$&b$1$$' }, '"a$&b$1$$"'],
    // Sequential: a value holding a later placeholder is filled by that later entry.
    ['{a}', { a: '<{b}>', b: 'B' }, '<B>'],
    ['{b}', { a: 'A', b: '<{a}>' }, '<{a}>'],
  ])('%j with %j → %j', (text, values, expected) => {
    expect(translate({ en: { k: text } }, 'en', 'k', values)).toBe(expected);
  });
});

test('flattenDict keeps texts under dotted paths and drops every other value', () => {
  const tree = { a: { b: 'text', c: 3, e: ['x'], f: null, g: { h: 'deep' } }, d: 'top', fn: () => 'x' };
  expect(flattenDict(tree)).toEqual({ 'a.b': 'text', 'a.g.h': 'deep', d: 'top' });
  const out: Record<string, string> = { keep: 'me' };
  expect(flattenDict({ x: 'y' }, 'p', out)).toBe(out);
  expect(out).toEqual({ keep: 'me', 'p.x': 'y' });
});
