/** One language's texts: dotted key → text. A missing or null entry falls back. */
export type FlatDict = Readonly<Record<string, string | null | undefined>>;

/** Language code → flat dictionary; must hold "en", the fallback language. */
export type DictionarySet = Readonly<Record<string, FlatDict | undefined>>;

export type TranslateValues = Readonly<Record<string, string | number>>;

const FALLBACK_LANG = 'en';

function entry(dict: DictionarySet, lang: string, key: string): string | undefined {
  const table = Object.prototype.hasOwnProperty.call(dict, lang) ? dict[lang] : undefined;
  if (!table || !Object.prototype.hasOwnProperty.call(table, key)) return undefined;
  const text = table[key];
  return typeof text === 'string' ? text : undefined;
}

/**
 * Looks a key up in the language, then in English, then gives the key itself; fills "{name}"
 * placeholders from the values, entry by entry in their order.
 */
export function translate(dict: DictionarySet, lang: string, key: string, values?: TranslateValues): string {
  let text = entry(dict, lang, key) ?? entry(dict, FALLBACK_LANG, key) ?? key;
  if (values) {
    for (const [name, value] of Object.entries(values)) {
      // split/join rather than replace: a value such as "a$&b" must be inserted as written.
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}
