import { useId } from 'react';
import { LANGUAGE_CODES, LANGUAGE_REGISTRY, isLanguageCode, type LanguageCode } from '../i18n/registry';
import { THEME_PREFS, type ThemePref } from '../theme/createThemeController';
import { SegmentedControl } from './SegmentedControl';
import { SettingsRow } from './SettingsRow';

export interface GeneralPanelText {
  theme: string;
  language: string;
  themeSystem: string;
  themeLight: string;
  themeDark: string;
}

export const GENERAL_PANEL_TEXT_EN: Readonly<GeneralPanelText> = Object.freeze({
  theme: 'Theme',
  language: 'Language',
  themeSystem: 'System',
  themeLight: 'Light',
  themeDark: 'Dark',
});

export const GENERAL_PANEL_TEXT: Readonly<Partial<Record<LanguageCode, Partial<GeneralPanelText>>>> = Object.freeze({
  zh: { theme: '主题', language: '语言', themeSystem: '跟随系统', themeLight: '浅色', themeDark: '深色' },
  de: { theme: 'Erscheinungsbild', language: 'Sprache', themeSystem: 'System', themeLight: 'Hell', themeDark: 'Dunkel' },
  ja: { theme: 'テーマ', language: '言語', themeSystem: 'システムに従う', themeLight: 'ライト', themeDark: 'ダーク' },
  es: { theme: 'Tema', language: 'Idioma', themeSystem: 'Sistema', themeLight: 'Claro', themeDark: 'Oscuro' },
});

/** The base labels with every entry the language's set holds laid over them. */
export function mergeLabels<T extends object>(base: T, byLanguage: Readonly<Partial<Record<string, Partial<T>>>>, lang: string): T {
  return { ...base, ...(byLanguage[lang] ?? {}) };
}

export interface GeneralPanelProps {
  lang: LanguageCode;
  onLang(code: LanguageCode): void;
  theme: ThemePref;
  onTheme(pref: ThemePref): void;
  langs?: readonly string[];
  disabled?: boolean;
}

const THEME_LABEL_KEYS: Record<ThemePref, keyof GeneralPanelText> = { system: 'themeSystem', light: 'themeLight', dark: 'themeDark' };

/** Theme and language, labelled in the language shown as chosen. */
export function GeneralPanel({ lang, onLang, theme, onTheme, langs = LANGUAGE_CODES, disabled = false }: GeneralPanelProps) {
  const text = mergeLabels(GENERAL_PANEL_TEXT_EN, GENERAL_PANEL_TEXT, lang);
  const selectId = useId();
  const offered = langs.filter(isLanguageCode);
  return (
    <div className="qzk-general">
      <SettingsRow label={text.theme}>
        <SegmentedControl
          ariaLabel={text.theme}
          value={theme}
          options={THEME_PREFS.map((pref) => ({ value: pref, label: text[THEME_LABEL_KEYS[pref]] }))}
          onChange={onTheme}
          disabled={disabled}
        />
      </SettingsRow>
      <SettingsRow label={text.language} htmlFor={selectId}>
        <select
          id={selectId}
          className="qzk-select"
          aria-label={text.language}
          value={lang}
          disabled={disabled}
          onChange={(event) => {
            const code = event.currentTarget.value;
            if (isLanguageCode(code)) onLang(code);
          }}
        >
          {offered.map((code) => (
            <option key={code} value={code}>
              {LANGUAGE_REGISTRY[code].native}
            </option>
          ))}
        </select>
      </SettingsRow>
    </div>
  );
}
