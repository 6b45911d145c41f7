import { LEGAL_LINKS, reportMailto } from './links';

export interface AboutLabels {
  appName: string;
  version: string;
  checkUpdate: string;
  checking: string;
  terms: string;
  privacy: string;
  contact: string;
  report: string;
  openLogs: string;
  openLogsBtn?: string;
  aboutHint?: string;
}

export interface AboutPanelProps {
  labels: AboutLabels;
  appName: string;
  version: string;
  checking?: boolean;
  updateHidden?: boolean;
  onUpdateCheck?(): void;
  onOpenLogs?(): void;
  onOpenUrl(address: string): void;
  reportSubject: string;
}

export function ExternalLinkIcon() {
  return (
    <svg
      className="qzk-ext"
      width="14"
      height="14"
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d="M6.5 3.5H3.5V12.5H12.5V9.5" />
      <path d="M9.5 3.5H12.5V6.5" />
      <path d="M12.5 3.5L8 8" />
    </svg>
  );
}

export function AboutPanel({ labels, appName, version, checking = false, updateHidden = false, onUpdateCheck, onOpenLogs, onOpenUrl, reportSubject }: AboutPanelProps) {
  const links = [
    { label: labels.terms, address: LEGAL_LINKS.terms },
    { label: labels.privacy, address: LEGAL_LINKS.privacy },
    { label: labels.contact, address: `mailto:${LEGAL_LINKS.support}` },
    { label: labels.report, address: reportMailto(reportSubject) },
  ];
  return (
    <div className="qzk-about">
      <div className="qzk-about-body">
        <div className="qzk-about-head">
          <span className="qzk-about-head-label">{labels.appName}</span>
          <span className="qzk-about-app">{appName}</span>
        </div>
        <div className="qzk-about-row">
          <span className="qzk-about-label">{labels.version}</span>
          <div className="qzk-about-control qzk-version">
            {!updateHidden && <span className="qzk-version-num">{version === '' ? '…' : `v${version}`}</span>}
            {!updateHidden && onUpdateCheck && (
              <button type="button" className="qzk-btn" disabled={checking} onClick={() => onUpdateCheck()}>
                {checking ? labels.checking : labels.checkUpdate}
              </button>
            )}
          </div>
        </div>
        {links.map((link) => (
          <button key={link.address} type="button" className="qzk-about-link" onClick={() => onOpenUrl(link.address)}>
            <span className="qzk-about-label">{link.label}</span>
            <ExternalLinkIcon />
          </button>
        ))}
        {labels.openLogs !== '' && onOpenLogs && (
          <div className="qzk-about-row">
            <span className="qzk-about-label">{labels.openLogs}</span>
            <button type="button" className="qzk-btn" onClick={() => onOpenLogs()}>
              {labels.openLogsBtn ?? labels.openLogs}
            </button>
          </div>
        )}
      </div>
      {labels.aboutHint !== undefined && <p className="qzk-about-hint">{labels.aboutHint}</p>}
    </div>
  );
}
