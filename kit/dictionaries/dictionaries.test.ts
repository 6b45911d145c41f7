import { describe, expect, test } from 'vitest';
import { APP_DICTIONARIES } from './index';
import { flattenDict } from '../i18n/flattenDict';
import { translate } from '../i18n/translate';
import { LANGUAGE_CODES } from '../i18n/registry';

const flat = Object.fromEntries(
  Object.entries(APP_DICTIONARIES).map(([lang, tree]) => [lang, flattenDict(tree)]),
) as Record<(typeof LANGUAGE_CODES)[number], Record<string, string>>;
const english = flat.en;
const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z0-9]+)\}/g)].map((m) => m[1]).sort();
const others = LANGUAGE_CODES.filter((code) => code !== 'en');

describe('every language matches English', () => {
  test('dictionaries are held in the order en, zh, de, ja, es', () => {
    expect(Object.keys(APP_DICTIONARIES)).toEqual(['en', 'zh', 'de', 'ja', 'es']);
  });

  test.each(others)('%s has exactly the English keys, in order, and the same placeholders per key', (lang) => {
    const dict = flat[lang];
    expect(Object.keys(dict)).toEqual(Object.keys(english));
    for (const [key, text] of Object.entries(english)) {
      expect({ key, placeholders: placeholders(dict[key]) }).toEqual({ key, placeholders: placeholders(text) });
    }
  });

  test.each(LANGUAGE_CODES)('%s has no empty or untrimmed text', (lang) => {
    for (const [key, text] of Object.entries(flat[lang])) {
      expect({ key, text: text.trim() }).toEqual({ key, text });
      expect({ key, empty: text === '' }).toEqual({ key, empty: false });
    }
  });
});

test('English keys: 214 in 31 sections, and the placeholder keys carry exactly their placeholders', () => {
  expect(Object.keys(english)).toHaveLength(214);
  expect(Object.keys(APP_DICTIONARIES.en)).toHaveLength(31);
  const withPlaceholders = Object.fromEntries(
    Object.entries(english)
      .filter(([, text]) => placeholders(text).length > 0)
      .map(([key, text]) => [key, placeholders(text).join(',')]),
  );
  expect(withPlaceholders).toEqual({
    'file.remove': 'name',
    'canvas.metaOriginal': 'size',
    'canvas.metaLive': 'h,w',
    'canvas.metaResult': 'h,size,w',
    'edit.chipMosaic': 'n',
    'single.selected': 'n',
    'run.start': 'n',
    'run.processing': 'done,total',
    'recipes.delete': 'name',
    'recipes.saveFailed': 'reason',
    'results.title': 'fail,ok',
    'results.failPart': 'n',
    'results.total': 'a,b,delta',
    'results.expand': 'n',
    'results.moreErrors': 'n',
    'results.zipFailed': 'reason',
    'native.saveAll': 'n',
    'native.savedTo': 'path',
    'native.savedSome': 'n,path,total',
    'native.savedNone': 'path',
    'native.importFailed': 'reason',
    'native.saveFailed': 'reason',
    'confirm.clearBody': 'n',
    'confirm.removeBody': 'name',
    'confirm.recipeBody': 'name',
    'confirm.replaceBody': 'n,path',
    'confirm.unwritableBody': 'n',
  });
});

test.each(['app.name', 'canvas.metaResult', 'rename.prefixPlaceholder', 'crop.ratio1', 'crop.ratio43', 'crop.ratio169', 'crop.ratio916', 'resize.p50', 'resize.p75'])(
  '%s reads the same in every language',
  (key) => {
    const texts = LANGUAGE_CODES.map((lang) => flat[lang][key]);
    expect(texts.every((text) => typeof text === 'string')).toBe(true);
    expect(new Set(texts).size).toBe(1);
  },
);

test('labels named by other texts are repeated exactly in each language', () => {
  for (const lang of LANGUAGE_CODES) {
    const d = flat[lang];
    const runWord = d['run.start'].replace(/\s*[(（].*$/, '');
    expect(d['single.wmAddOnCanvas']).toContain(d['single.wmAdd']);
    expect(d['watermark.hint']).toContain(`${d['mode.single']} → ${d['tab.moveWatermark']}`);
    expect(d['single.hint']).toContain(runWord);
  }
});

test.each([
  ['en', 5, 0, 'Results (5 ok)'],
  ['en', 5, 2, 'Results (5 ok, 2 failed)'],
  ['zh', 5, 2, '处理结果(5 张成功,2 张失败)'],
])('results title in %s with %d ok and %d failed', (lang, ok, fail, text) => {
  const failPart = fail > 0 ? translate(flat, lang, 'results.failPart', { n: fail }) : '';
  expect(translate(flat, lang, 'results.title', { ok, fail: failPart })).toBe(text);
});

test('a file name with braces is shown unchanged', () => {
  expect(translate(flat, 'en', 'confirm.removeBody', { name: 'a{n}b' })).toBe(
    'This removes "a{n}b" and its per-image edits. This cannot be undone.',
  );
});

test('punctuation conventions: Chinese uses ASCII marks, Japanese full-width parentheses and question marks', () => {
  for (const [key, text] of Object.entries(flat.zh)) {
    expect({ key, fullWidth: /[，：；？（）]/.test(text) }).toEqual({ key, fullWidth: false });
  }
  for (const [key, text] of Object.entries(flat.ja)) {
    expect({ key, ascii: /[()?]/.test(text) }).toEqual({ key, ascii: false });
  }
  for (const lang of LANGUAGE_CODES) {
    for (const [key, text] of Object.entries(flat[lang])) {
      expect({ key, lang, dots: text.includes('...') }).toEqual({ key, lang, dots: false });
    }
  }
});
