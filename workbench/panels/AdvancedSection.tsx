import { useState, type ReactNode } from 'react';

/** A fold-out whose first state follows `defaultOpen`; afterwards only the user opens and closes it. */
export function AdvancedSection({ defaultOpen = false, label, children }: { defaultOpen?: boolean; label: string; children?: ReactNode }) {
  const [open] = useState(defaultOpen);
  return (
    <details className="adv" open={open}>
      <summary>{label}</summary>
      <div className="adv-body">{children}</div>
    </details>
  );
}
