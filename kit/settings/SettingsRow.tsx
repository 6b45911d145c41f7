import type { ReactNode } from 'react';

export interface SettingsRowProps {
  label: string;
  htmlFor?: string;
  hint?: string;
  children?: ReactNode;
}

export function SettingsRow({ label, htmlFor, hint, children }: SettingsRowProps) {
  return (
    <div className="qzk-row qzk-setrow">
      <label className="qzk-label" htmlFor={htmlFor}>
        {label}
      </label>
      <div className="qzk-control">{children}</div>
      {hint !== undefined && <p className="qzk-row-hint">{hint}</p>}
    </div>
  );
}
