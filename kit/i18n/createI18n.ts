import { detectLanguage, isLanguageCode, type LanguageCode } from './registry';
import { translate, type DictionarySet, type TranslateValues } from './translate';
import { pageStorage, readStored, writeStored, type KeyValueStore } from '../storage';

export const KIT_LANG_KEY = 'qzk.lang';

/** Where the system language tag comes from (the page's navigator by default). */
export interface LanguageSource {
  readonly language?: unknown;
}

export interface I18nOptions {
  dict: DictionarySet;
  storageKey?: string;
  /** Present but empty: nothing is read or kept. */
  storage?: KeyValueStore | null;
  /** Present but empty: there is no source of a system language tag. */
  navigator?: LanguageSource | null;
  defaultLang?: LanguageCode;
}

export interface I18nController {
  getLang(): LanguageCode;
  setLang(code: string): void;
  subscribe(listener: () => void): () => void;
  init(): void;
  t(key: string, values?: TranslateValues): string;
}

function pageNavigator(): LanguageSource | undefined {
  return typeof navigator === 'undefined' ? undefined : navigator;
}

export function createI18n(options: I18nOptions): I18nController {
  const { dict } = options;
  const storageKey = options.storageKey ?? KIT_LANG_KEY;
  const storage = 'storage' in options ? options.storage : pageStorage();
  const source = 'navigator' in options ? options.navigator : pageNavigator();
  const listeners = new Set<() => void>();
  let current: LanguageCode = options.defaultLang ?? 'zh';

  return {
    getLang: () => current,
    setLang(code) {
      if (!isLanguageCode(code)) return;
      current = code;
      for (const listener of [...listeners]) listener();
      writeStored(storage, storageKey, code);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    init() {
      const stored = readStored(storage, storageKey);
      if (isLanguageCode(stored)) {
        current = stored;
        return;
      }
      const tag = source?.language;
      if (typeof tag === 'string' && tag !== '') current = detectLanguage(tag);
    },
    t: (key, values) => translate(dict, current, key, values),
  };
}
