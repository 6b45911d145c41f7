import { useEffect, useRef, useState } from 'react';
import { invoke } from '../../desktop/bridge';
import {
  AboutPanel,
  APP_LANGS,
  GeneralPanel,
  useLang,
  useT,
  type AboutLabels,
  type ThemePref,
  type ToastKind,
  type UpdateController,
} from '../../kit';
import { CloseIcon } from '../icons';

export interface SettingsPageProps {
  onBack(): void;
  native: boolean;
  themePref: ThemePref;
  onThemeChange(pref: ThemePref): void;
  toast(text: string, kind?: ToastKind): void;
  /** The application's update controller; only its manual check is used here. */
  updateFlow: Pick<UpdateController, 'checkNow'>;
}

type Section = 'general' | 'about';

const APP_NAME = 'Zentrova';
const REPORT_SUBJECT = 'Zentrova Problem Report';

export function SettingsPage({ onBack, native, themePref, onThemeChange, toast, updateFlow }: SettingsPageProps) {
  const t = useT();
  const { lang, setLang } = useLang();
  const [section, setSection] = useState<Section>('general');
  const [version, setVersion] = useState('');
  const [checking, setChecking] = useState(false);
  const checkingRef = useRef(false);
  const versionAsked = useRef(false);
  const shown = useRef(false);

  // Asked once per showing; an answer after the page was left is dropped.
  useEffect(() => {
    shown.current = true;
    if (native && !versionAsked.current) {
      versionAsked.current = true;
      invoke('plugin:app|version').then(
        (answer) => {
          if (shown.current && typeof answer === 'string') setVersion(answer);
        },
        () => undefined,
      );
    }
    return () => {
      shown.current = false;
    };
  }, [native]);

  const checkForUpdate = async () => {
    if (checkingRef.current) return;
    checkingRef.current = true;
    setChecking(true);
    try {
      const outcome = await updateFlow.checkNow().catch(() => 'error' as const);
      // "available" needs no word here: the update dialog opens by itself.
      if (outcome === 'up-to-date') toast(t('settings.upToDate'), 'ok');
      else if (outcome === 'error') toast(t('settings.checkFailed'), 'error');
    } finally {
      checkingRef.current = false;
      setChecking(false);
    }
  };

  const openLogs = async () => {
    const opened = await invoke('open_log_dir');
    if (opened === true) return;
    toast(t('settings.openLogsFail'), 'error');
    invoke('debug_log', { msg: 'open_log_dir failed' }).catch(() => undefined);
  };

  const labels: AboutLabels = {
    appName: t('settings.appName'),
    version: t('settings.version'),
    checkUpdate: t('settings.check'),
    checking: t('settings.checking'),
    terms: t('about.terms'),
    privacy: t('about.privacy'),
    contact: t('about.contact'),
    report: t('about.report'),
    openLogs: t('settings.openLogs'),
    openLogsBtn: t('settings.openLogsBtn'),
  };
  const current: Section = native ? section : 'general';

  return (
    <main className="settings-page">
      <nav className="settings-nav" aria-label={t('settings.title')}>
        <button type="button" className={current === 'general' ? 'active' : undefined} onClick={() => setSection('general')}>
          {t('settings.navGeneral')}
        </button>
        {native && (
          <button type="button" className={current === 'about' ? 'active' : undefined} onClick={() => setSection('about')}>
            {t('settings.navAbout')}
          </button>
        )}
      </nav>
      <div className="settings-content">
        <div className="settings-pref-title">{t('settings.prefTitle')}</div>
        <div className="settings-head">
          <button type="button" className="icon" aria-label={t('settings.back')} title={t('settings.back')} onClick={onBack}>
            <CloseIcon />
          </button>
          <h2>{current === 'general' ? t('settings.navGeneral') : t('settings.navAbout')}</h2>
        </div>
        {current === 'general' ? (
          <div className="settings-card">
            <GeneralPanel lang={lang} onLang={setLang} theme={themePref} onTheme={onThemeChange} langs={APP_LANGS} />
          </div>
        ) : (
          <AboutPanel
            labels={labels}
            appName={APP_NAME}
            version={version}
            checking={checking}
            onUpdateCheck={() => void checkForUpdate()}
            onOpenLogs={() => void openLogs()}
            onOpenUrl={(url) => void invoke('plugin:opener|open_url', { url })}
            reportSubject={REPORT_SUBJECT}
          />
        )}
      </div>
    </main>
  );
}
