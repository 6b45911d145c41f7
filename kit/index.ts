// The page kit's public surface: translation and dictionaries, theme, toasts, the confirm dialog and settings widgets.
import './styles/kit.css';
export type { KeyValueStore } from './storage';

export {
  LANGUAGE_CODES,
  LANGUAGE_REGISTRY,
  isLanguageCode,
  matchLanguage,
  detectLanguage,
  type LanguageCode,
  type LanguageInfo,
} from './i18n/registry';
export { translate, type DictionarySet, type FlatDict, type TranslateValues } from './i18n/translate';
export { flattenDict, type DictTree } from './i18n/flattenDict';
export {
  createI18n,
  KIT_LANG_KEY,
  type I18nOptions,
  type I18nController,
  type LanguageSource,
} from './i18n/createI18n';
export { i18n, LANG_KEY, APP_LANGS, toSupportedLang, translateText } from './i18n/appI18n';
export {
  LangContext,
  LangProvider,
  useLang,
  useT,
  type LangContextValue,
  type TranslateFn,
} from './i18n/LangProvider';
export { APP_DICTIONARIES, type AppDictionary } from './dictionaries';
export { formatBytes } from './format/formatBytes';

export {
  createThemeController,
  THEME_PREFS,
  DARK_SCHEME_QUERY,
  KIT_THEME_KEY,
  type ThemePref,
  type ThemeController,
  type ThemeControllerOptions,
  type MediaQuerySource,
  isThemePref,
} from './theme/createThemeController';
export { themeController, THEME_KEY } from './theme/appTheme';

export { TOAST_DURATION_MS, useToasts, type Toast, type ToastKind, type ToastsApi } from './feedback/useToasts';
export { ToastStack, type ToastStackProps } from './feedback/ToastStack';
export { ConfirmDialog, type ConfirmDialogProps, type ConfirmLabels } from './feedback/ConfirmDialog';

export { WindowHeader, DRAG_REGION_ATTRIBUTE, type WindowHeaderProps } from './window/WindowHeader';
export { WINDOW_HEADER_TEXT, windowHeaderLabels, type WindowHeaderLabels } from './window/windowHeaderText';
export { isMacLike } from './window/isMacLike';
export {
  createUpdateController,
  clampPercent,
  INITIAL_UPDATE_STATE,
  type UpdateAdapter,
  type UpdateController,
  type UpdateControllerOptions,
  type UpdateOffer,
  type UpdatePhase,
  type UpdateState,
  type CheckOutcome,
  type CheckSchedule,
} from './update/createUpdateController';
export { useUpdateController } from './update/useUpdateController';
export { UpdateDialog, type UpdateDialogProps } from './update/UpdateDialog';
export { UPDATE_DIALOG_TEXT, type UpdateDialogText } from './update/updateDialogText';

export { SettingsRow, type SettingsRowProps } from './settings/SettingsRow';
export { SegmentedControl, type SegmentedControlProps, type SegmentedOption } from './settings/SegmentedControl';
export {
  GeneralPanel,
  GENERAL_PANEL_TEXT,
  GENERAL_PANEL_TEXT_EN,
  mergeLabels,
  type GeneralPanelProps,
  type GeneralPanelText,
} from './settings/GeneralPanel';
export { AboutPanel, ExternalLinkIcon, type AboutLabels, type AboutPanelProps } from './settings/AboutPanel';
export { LEGAL_LINKS, reportMailto } from './settings/links';
