import { describe, expect, test, vi } from 'vitest';
import { createI18n, KIT_LANG_KEY, type I18nOptions } from './createI18n';
import type { KeyValueStore } from '../storage';

function memoryStore(initial: Record<string, string> = {}): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
  };
}

const throwingStore: KeyValueStore = {
  getItem: () => {
    throw new Error('SecurityError');
  },
  setItem: () => {
    throw new Error('QuotaExceededError');
  },
};

const dict = { en: { 'k.hello': 'Hello {name}' }, de: { 'k.hello': 'Hallo {name}' } };

function started(options: Partial<I18nOptions>) {
  const i18n = createI18n({ dict, ...options });
  i18n.init();
  return i18n;
}

describe('starting language', () => {
  test.each<[string, Record<string, string>, unknown, string | undefined, string]>([
    ['stored code wins over the system', { 'app:lang': 'de' }, 'ja-JP', 'en', 'de'],
    ['stored unknown code is ignored, detection runs', { 'app:lang': 'fr' }, 'ja-JP', 'en', 'ja'],
    ['stored garbage is ignored', { 'app:lang': '{"lang":"de"}' }, 'es-419', 'en', 'es'],
    ['stored code with a capital is not a code', { 'app:lang': 'DE' }, 'zh-TW', 'en', 'zh'],
    ['nothing stored: detection', {}, 'de-AT', 'en', 'de'],
    ['unsupported system language: English', {}, 'fr-FR', 'zh', 'en'],
    ['empty tag keeps the default', {}, '', 'en', 'en'],
    ['non-text tag keeps the default', {}, 7, 'ja', 'ja'],
    ['kit default is zh', {}, undefined, undefined, 'zh'],
  ])('%s', (_name, stored, tag, defaultLang, expected) => {
    const i18n = started({
      storage: memoryStore(stored),
      storageKey: 'app:lang',
      navigator: tag === undefined ? null : { language: tag },
      ...(defaultLang ? { defaultLang: defaultLang as I18nOptions['defaultLang'] } : {}),
    });
    expect(i18n.getLang()).toBe(expected);
  });

  test('before init nothing is read; init neither stores nor notifies', () => {
    const store = memoryStore({ [KIT_LANG_KEY]: 'ja' });
    const i18n = createI18n({ dict, storage: store, navigator: { language: 'de' } });
    expect(i18n.getLang()).toBe('zh');
    const listener = vi.fn();
    i18n.subscribe(listener);
    i18n.init();
    expect(i18n.getLang()).toBe('ja');
    expect(listener).not.toHaveBeenCalled();
    expect([...store.data]).toEqual([[KIT_LANG_KEY, 'ja']]);
  });

  test('a throwing storage counts as nothing stored and choices still work', () => {
    const i18n = started({ storage: throwingStore, navigator: { language: 'de-DE' }, defaultLang: 'en' });
    expect(i18n.getLang()).toBe('de');
    expect(() => i18n.setLang('ja')).not.toThrow();
    expect(i18n.getLang()).toBe('ja');
    expect(i18n.t('k.hello', { name: 'A' })).toBe('Hello A');
  });

  test('no storage at all', () => {
    const i18n = started({ storage: null, navigator: null, defaultLang: 'es' });
    i18n.setLang('de');
    expect(i18n.getLang()).toBe('de');
  });
});

describe('setLang', () => {
  test('valid code: current, listeners in order (also unchanged), then stored', () => {
    const store = memoryStore();
    const i18n = started({ storage: store, navigator: null, defaultLang: 'en' });
    const calls: string[] = [];
    i18n.subscribe(() => calls.push(`first:${i18n.getLang()}:${store.data.get(KIT_LANG_KEY) ?? '-'}`));
    const stop = i18n.subscribe(() => calls.push('second'));
    i18n.setLang('de');
    i18n.setLang('de');
    stop();
    i18n.setLang('ja');
    expect(calls).toEqual(['first:de:-', 'second', 'first:de:de', 'second', 'first:ja:de']);
    expect(store.data.get(KIT_LANG_KEY)).toBe('ja');
    expect(i18n.t('k.hello', { name: 'B' })).toBe('Hello B');
  });

  test.each(['fr', 'DE', '', 'en-US'])('%j changes nothing, notifies nobody, stores nothing', (code) => {
    const store = memoryStore();
    const i18n = started({ storage: store, navigator: null, defaultLang: 'de' });
    const listener = vi.fn();
    i18n.subscribe(listener);
    i18n.setLang(code);
    expect(i18n.getLang()).toBe('de');
    expect(listener).not.toHaveBeenCalled();
    expect(store.data.size).toBe(0);
    expect(i18n.t('k.hello', { name: 'C' })).toBe('Hallo C');
  });
});
