import { useT } from '../../kit';
import type { EditMap } from '../edits';
import { FolderOpenIcon } from '../icons';
import type { HeldReport } from '../results/heldReport';
import { ReportPanel } from '../results/ReportPanel';
import type { StitchDirection } from '../run';
import type { NativeBusy } from '../useWorkbench';
import { DropZone } from './DropZone';
import { FileList } from './FileList';

export interface RailPaneProps {
  files: readonly File[];
  selectedIndex: number | null;
  edits: EditMap;
  running: boolean;
  stitching: boolean;
  nativeBusy: NativeBusy;
  batchReport: HeldReport | null;
  /** The desktop program: folder import, and no ZIP download in the report. */
  desktop: boolean;
  onFiles(files: File[]): void;
  onImportFolder(): void;
  onSelect(index: number): void;
  onRemove(index: number): void;
  onClear(): void;
  onStitch(direction: StitchDirection): void;
}

/** The left pane: where files come in, the list of them, the stitch buttons and the last run's report. */
export function RailPane({
  files,
  selectedIndex,
  edits,
  running,
  stitching,
  nativeBusy,
  batchReport,
  desktop,
  onFiles,
  onImportFolder,
  onSelect,
  onRemove,
  onClear,
  onStitch,
}: RailPaneProps) {
  const t = useT();
  return (
    <aside className="pane" data-pane="rail" aria-label="素材">
      <div className="pane-head">
        <h2>{t('rail.title')}</h2>
        {files.length > 0 && (
          <button type="button" className="danger" disabled={running} onClick={onClear}>
            {t('rail.clear')}
          </button>
        )}
      </div>
      <div className="pane-body">
        <DropZone onFiles={onFiles} />
        {desktop && (
          <button type="button" disabled={nativeBusy !== null || running} onClick={onImportFolder}>
            <FolderOpenIcon />
            {nativeBusy === 'import' ? t('native.importing') : t('native.importFolder')}
          </button>
        )}
        <FileList files={files} selectedIndex={selectedIndex} onSelect={onSelect} onRemove={onRemove} disabled={running} edits={edits} />
        {files.length >= 2 && (
          <div className="field">
            <label>{t('rail.stitch')}</label>
            <div className="seg-col" style={{ gridTemplateColumns: 'repeat(2, 1fr)' }}>
              {(['vertical', 'horizontal'] as const).map((direction) => (
                <button key={direction} type="button" disabled={stitching} onClick={() => onStitch(direction)}>
                  {stitching ? t('stitch.busy') : t(`stitch.${direction}`)}
                </button>
              ))}
            </div>
          </div>
        )}
      </div>
      {batchReport && (
        <div className="pane-foot">
          <ReportPanel report={batchReport} showZip={!desktop} />
        </div>
      )}
    </aside>
  );
}
