export const LANGUAGE_CODES = ['zh', 'en', 'de', 'ja', 'es'] as const;

export type LanguageCode = (typeof LANGUAGE_CODES)[number];

export interface LanguageInfo {
  /** The language's name in itself, shown in the language select. */
  native: string;
  bcp47: string;
  enName: string;
  maxButtonChars?: number;
}

export const LANGUAGE_REGISTRY: Readonly<Record<LanguageCode, LanguageInfo>> = {
  zh: { native: '中文', bcp47: 'zh-CN', enName: 'Chinese' },
  en: { native: 'English', bcp47: 'en-US', enName: 'English' },
  de: { native: 'Deutsch', bcp47: 'de-DE', enName: 'German', maxButtonChars: 24 },
  ja: { native: '日本語', bcp47: 'ja-JP', enName: 'Japanese' },
  es: { native: 'Español', bcp47: 'es-ES', enName: 'Spanish' },
};

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === 'string' && (LANGUAGE_CODES as readonly string[]).includes(value);
}

/**
 * Picks a code for a system language tag. Every Chinese variant maps to "zh"; otherwise the longest
 * candidate code that prefixes the tag wins (raw text test, so "de_CH" and "deu" give "de"); else "en".
 */
export function matchLanguage<C extends string>(tag: unknown, codes: readonly C[]): C | 'zh' | 'en' {
  if (typeof tag !== 'string' || tag === '') return 'en';
  const lower = tag.toLowerCase();
  if (lower.startsWith('zh')) return 'zh';
  const candidates = codes
    .map((code, index) => ({ code, index }))
    .filter(({ code }) => code !== 'zh' && code !== 'en' && lower.startsWith(code.toLowerCase()))
    .sort((a, b) => b.code.length - a.code.length || a.index - b.index);
  return candidates.length > 0 ? candidates[0].code : 'en';
}

export function detectLanguage(tag: unknown): LanguageCode {
  return matchLanguage(tag, LANGUAGE_CODES);
}
