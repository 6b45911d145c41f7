import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import { i18n, toSupportedLang } from './appI18n';
import { LANGUAGE_REGISTRY, type LanguageCode } from './registry';
import type { TranslateValues } from './translate';

export interface LangContextValue {
  lang: LanguageCode;
  setLang(code: LanguageCode): void;
}

export const LangContext = createContext<LangContextValue>({
  lang: toSupportedLang(i18n.getLang()),
  setLang: () => {},
});

const readLang = () => toSupportedLang(i18n.getLang());
const setAppLang = (code: LanguageCode) => i18n.setLang(code);

export function LangProvider({ children }: { children?: ReactNode }) {
  const lang = useSyncExternalStore(i18n.subscribe, readLang, readLang);
  const value = useMemo<LangContextValue>(() => ({ lang, setLang: setAppLang }), [lang]);
  // Screen readers, hyphenation and the spell checker follow the document's language.
  useLayoutEffect(() => {
    document.documentElement.lang = LANGUAGE_REGISTRY[lang].bcp47;
  }, [lang]);
  return <LangContext.Provider value={value}>{children}</LangContext.Provider>;
}

export function useLang(): LangContextValue {
  return useContext(LangContext);
}

export type TranslateFn = (key: string, values?: TranslateValues) => string;

/** A translate function that is new whenever the language changes, so dependants render again. */
export function useT(): TranslateFn {
  const { lang } = useLang();
  return useCallback<TranslateFn>((key, values) => i18n.t(key, values), [lang]);
}
