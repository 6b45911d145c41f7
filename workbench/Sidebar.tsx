import { useState, type ReactNode } from 'react';
import type { ProcessOptions } from '../engine/records';
import { useT } from '../kit';
import type { FileEdit } from './edits';
import { progressPercent } from './format';
import { LayersIcon, PenLineIcon, PlayIcon } from './icons';
import type { BatchProgress, EditorTool, WorkbenchMode } from './options';
import { AdjustPanel } from './panels/AdjustPanel';
import { ExportPanel } from './panels/ExportPanel';
import { TransformPanel } from './panels/TransformPanel';
import { WatermarkPanel } from './panels/WatermarkPanel';
import { RecipesPanel } from './recipes/RecipesPanel';
import { SingleToolPanel } from './single/SingleToolPanel';

export type SidebarTab = 'export' | 'adjust' | 'transform' | 'watermark' | 'recipes';

export const SIDEBAR_TABS: readonly { tab: SidebarTab; key: string }[] = [
  { tab: 'export', key: 'tab.export' },
  { tab: 'adjust', key: 'tab.adjust' },
  { tab: 'transform', key: 'tab.transform' },
  { tab: 'watermark', key: 'tab.watermark' },
  { tab: 'recipes', key: 'tab.recipes' },
];

export const TOOL_TITLE_KEYS: Partial<Record<EditorTool, string>> = {
  crop: 'tab.crop',
  mosaic: 'tab.mosaic',
  watermark: 'tab.moveWatermark',
};

export interface SidebarProps {
  options: ProcessOptions;
  onChange(options: ProcessOptions): void;
  disabled: boolean;
  fileCount: number;
  progress: BatchProgress | null;
  onRun(): void;
  saveSlot?: ReactNode;
  mode: WorkbenchMode;
  onModeChange(mode: WorkbenchMode): void;
  tool: EditorTool;
  hasSelection: boolean;
  edit: FileEdit | undefined;
  onEditChange(edit: Partial<FileEdit>): void;
}

export function Sidebar(props: SidebarProps) {
  const { options, onChange, disabled, fileCount, progress, onRun, saveSlot, mode, onModeChange, tool, hasSelection, edit, onEditChange } = props;
  const t = useT();
  const [tab, setTab] = useState<SidebarTab>('export');
  const percent = progress ? progressPercent(progress.done, progress.total) : 0;
  const toolTitle = TOOL_TITLE_KEYS[tool];

  return (
    <>
      <div className="mode-switch" role="tablist" aria-label="workbench mode">
        <button type="button" className={mode === 'batch' ? 'active' : undefined} onClick={() => onModeChange('batch')}>
          <LayersIcon />
          {t('mode.batch')}
        </button>
        <button type="button" className={mode === 'single' ? 'active' : undefined} onClick={() => onModeChange('single')}>
          <PenLineIcon />
          {t('mode.single')}
        </button>
      </div>

      {mode === 'batch' ? (
        <>
          <div className="tabs" role="tablist">
            {SIDEBAR_TABS.map((entry) => (
              <button
                key={entry.tab}
                type="button"
                role="tab"
                aria-selected={tab === entry.tab}
                className={tab === entry.tab ? 'active' : undefined}
                // The label again, for the bold copy that reserves the tab's width; the name stays the label alone.
                data-label={t(entry.key)}
                aria-label={t(entry.key)}
                onClick={() => setTab(entry.tab)}
              >
                {t(entry.key)}
              </button>
            ))}
          </div>
          <div className="pane-body">
            <div className="panel">
              {tab === 'export' && <ExportPanel options={options} onChange={onChange} />}
              {tab === 'adjust' && <AdjustPanel options={options} onChange={onChange} />}
              {tab === 'transform' && <TransformPanel options={options} onChange={onChange} />}
              {tab === 'watermark' && <WatermarkPanel options={options} onChange={onChange} />}
              {tab === 'recipes' && <RecipesPanel options={options} onApply={onChange} disabled={disabled} />}
            </div>
          </div>
        </>
      ) : (
        <div className="pane-body">
          <div className="panel">
            {hasSelection ? (
              <>
                {toolTitle && <div className="panel-title">{t(toolTitle)}</div>}
                <SingleToolPanel tool={tool === 'compare' ? 'crop' : tool} edit={edit} onChange={onEditChange} disabled={disabled} />
              </>
            ) : (
              <p className="field-hint">{t('sidebar.selectFirst')}</p>
            )}
          </div>
        </div>
      )}

      <div className="pane-foot">
        {mode === 'single' && <p className="mode-hint">{t('sidebar.singleModeHint')}</p>}
        {progress && (
          <div className="progress-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
            <div style={{ transform: `scaleX(${percent / 100})` }} />
          </div>
        )}
        <button type="button" className="primary run-button" disabled={fileCount === 0 || disabled} onClick={() => onRun()}>
          <PlayIcon />
          {disabled
            ? t('run.processing', { done: progress?.done ?? 0, total: progress?.total ?? 0 })
            : t('run.start', { n: fileCount })}
        </button>
        {saveSlot}
      </div>
    </>
  );
}
