import { createI18n } from './createI18n';
import { flattenDict } from './flattenDict';
import type { LanguageCode } from './registry';
import type { TranslateValues } from './translate';
import { APP_DICTIONARIES } from '../dictionaries';

export const LANG_KEY = 'morwick:lang';

export const APP_LANGS: readonly LanguageCode[] = ['zh', 'en', 'de', 'ja', 'es'];

export function toSupportedLang(code: unknown): LanguageCode {
  return (APP_LANGS as readonly unknown[]).includes(code) ? (code as LanguageCode) : 'en';
}

const flatDictionaries = Object.fromEntries(
  Object.entries(APP_DICTIONARIES).map(([lang, tree]) => [lang, flattenDict(tree)]),
);

/** The application's language controller; initialised at load so the first frame has the right language. */
export const i18n = createI18n({ dict: flatDictionaries, storageKey: LANG_KEY, defaultLang: 'en' });
i18n.init();

/** For code outside components: the text in the language current at the moment of the call. */
export function translateText(key: string, values?: TranslateValues): string {
  return i18n.t(key, values);
}
