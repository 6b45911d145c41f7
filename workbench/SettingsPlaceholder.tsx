import type { ThemePref, ToastKind } from '../kit';
import { useT } from '../kit';
import { CloseIcon } from './icons';

export interface SettingsPageProps {
  onBack(): void;
  native: boolean;
  themePref: ThemePref;
  onThemeChange(pref: string): void;
  toast(text: string, kind?: ToastKind): void;
}

/** Holds the settings page's place: its head with the way back. */
export function SettingsPlaceholder({ onBack }: SettingsPageProps) {
  const t = useT();
  return (
    <main className="settings-page">
      <div className="settings-content">
        <div className="settings-head">
          <button type="button" className="icon" aria-label={t('settings.back')} title={t('settings.back')} onClick={onBack}>
            <CloseIcon />
          </button>
          <h2>{t('settings.title')}</h2>
        </div>
      </div>
    </main>
  );
}
