import { de } from './de';
import { en, type AppDictionary } from './en';
import { es } from './es';
import { ja } from './ja';
import { zh } from './zh';

export type { AppDictionary };

/** The application's texts per language, in the order en, zh, de, ja, es. */
export const APP_DICTIONARIES: Readonly<Record<'en' | 'zh' | 'de' | 'ja' | 'es', AppDictionary>> = { en, zh, de, ja, es };
