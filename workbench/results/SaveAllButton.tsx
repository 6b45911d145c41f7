import { useT } from '../../kit';
import { SaveIcon } from '../icons';
import type { NativeBusy } from '../useWorkbench';
import type { HeldReport } from './heldReport';

/** The desktop's save-all for one report; held while any native file operation is under way. */
export function SaveAllButton({ report, nativeBusy, onSave }: { report: HeldReport; nativeBusy: NativeBusy; onSave(report: HeldReport): void }) {
  const t = useT();
  return (
    <button type="button" disabled={nativeBusy !== null} onClick={() => onSave(report)}>
      <SaveIcon />
      {nativeBusy === 'save' ? t('native.saving') : t('native.saveAll', { n: report.results.length })}
    </button>
  );
}
