// The page kit as the application uses it: translation, theme, toasts, the confirm dialog, updates and settings panels.
import './styles/kit.css';
export type { KeyValueStore } from './storage';

export { i18n, APP_LANGS, translateText } from './i18n/appI18n';
export { LangProvider, useLang, useT } from './i18n/LangProvider';
export { formatBytes } from './format/formatBytes';

export { type ThemePref } from './theme/createThemeController';
export { themeController } from './theme/appTheme';

export { useToasts, type ToastKind } from './feedback/useToasts';
export { ToastStack } from './feedback/ToastStack';
export { ConfirmDialog } from './feedback/ConfirmDialog';

export {
  type UpdateAdapter,
  type UpdateController,
  type UpdateOffer,
  type CheckOutcome,
  type CheckSchedule,
} from './update/createUpdateController';
export { useUpdateController } from './update/useUpdateController';
export { UpdateDialog } from './update/UpdateDialog';

export { GeneralPanel } from './settings/GeneralPanel';
export { AboutPanel, type AboutLabels } from './settings/AboutPanel';
export { LEGAL_LINKS } from './settings/links';
