import { useCallback, useEffect, useRef, useSyncExternalStore } from 'react';
import { closeWindow, isDesktop, minimizeWindow, TitleBar, UPDATE_CHECK_SCHEDULE, updateAdapter } from '../desktop';
import {
  ConfirmDialog,
  ToastStack,
  UpdateDialog,
  themeController,
  useLang,
  useT,
  useToasts,
  useUpdateController,
  type ToastKind,
} from '../kit';
import { CanvasEditor } from './canvas/CanvasEditor';
import { CloseIcon, SettingsIcon } from './icons';
import { ImageFileInput } from './rail/DropZone';
import { RailPane } from './rail/RailPane';
import type { HeldReport } from './results/heldReport';
import { ReportPanel } from './results/ReportPanel';
import { ReplaceBody, replaceLabels } from './results/ReplaceBody';
import { SaveAllButton } from './results/SaveAllButton';
import { SettingsPage } from './settings/SettingsPage';
import { Sidebar } from './Sidebar';
import { ToastContext } from './toast';
import { useShortcuts } from './useShortcuts';
import { useViewHeight } from './useViewHeight';
import { useWorkbench } from './useWorkbench';

export function App() {
  const t = useT();
  const { lang } = useLang();
  const desktop = isDesktop();
  const updates = useUpdateController(updateAdapter, desktop ? { checkSchedule: UPDATE_CHECK_SCHEDULE } : undefined);
  const { toasts, push, remove: removeToast } = useToasts();
  const workbench = useWorkbench(push);
  const fileInput = useRef<HTMLInputElement>(null);
  useShortcuts(workbench);
  const viewHeight = useViewHeight<HTMLDivElement>();

  useEffect(() => themeController.init(), []);
  const themePref = useSyncExternalStore(themeController.subscribe, themeController.getPref, themeController.getPref);

  const toast = useCallback((text: string, kind: ToastKind = 'info') => push(kind, text), [push]);
  const saveAll = (report: HeldReport) => void workbench.saveToFolder(report);

  const saveSlot = desktop ? (
    <>
      {workbench.batchReport && workbench.batchReport.results.length > 0 && <SaveAllButton report={workbench.batchReport} nativeBusy={workbench.nativeBusy} onSave={saveAll} />}
      {workbench.savedTo !== null && (
        <p className="progress-current">
          {workbench.savedTo.written === workbench.savedTo.total
            ? t('native.savedTo', { path: workbench.savedTo.path })
            : t('native.savedSome', { n: workbench.savedTo.written, total: workbench.savedTo.total, path: workbench.savedTo.path })}
        </p>
      )}
    </>
  ) : undefined;

  // The modal dialog already blocks the page; the title bar says so too, for its drag region.
  const questionOpen = workbench.clearConfirmOpen || workbench.removeIndex !== null || workbench.replaceQuestion !== null;

  const layout = (
    <div className="app">
      {desktop && (
        <div className="titlebar-slot" inert={questionOpen}>
          <TitleBar title="Zentrova" lang={lang} onMinimize={() => void minimizeWindow()} onClose={() => void closeWindow()} />
        </div>
      )}
      {/* Only the page under the title bar scrolls, so its scroll bar never runs beside the title bar. */}
      <div className="app-scroll" ref={viewHeight}>
        <header className="topbar">
          <div className="brand">
            <div className="brand-mark">图</div>
            <div>
              <h1>{t('app.name')}</h1>
              <p>{t('app.tagline')}</p>
            </div>
          </div>
          <div className="topbar-actions">
            <button type="button" className="icon" aria-label={t('settings.open')} title={t('settings.open')} onClick={() => workbench.setPage('settings')}>
              <SettingsIcon />
            </button>
          </div>
        </header>

        {workbench.page === 'workbench' ? (
          <main className="workbench">
            <RailPane
              files={workbench.files}
              selectedIndex={workbench.selectedIndex}
              edits={workbench.edits}
              running={workbench.running}
              stitching={workbench.stitching}
              nativeBusy={workbench.nativeBusy}
              batchReport={workbench.batchReport}
              desktop={desktop}
              onFiles={workbench.acceptFiles}
              onImportFolder={() => void workbench.importFromFolder()}
              onSelect={workbench.setSelectedIndex}
              onRemove={workbench.askRemoval}
              onClear={workbench.askClear}
              onStitch={(direction) => void workbench.startStitch(direction)}
            />

            <section className="pane" data-pane="canvas" aria-label="画布">
              <div className="pane-head">
                <h2>{workbench.mode === 'single' ? t('canvas.editingTitle') : t('canvas.title')}</h2>
                {workbench.stitchReport && (
                  <div className="pane-head-actions">
                    {desktop && workbench.stitchReport.results.length > 0 && <SaveAllButton report={workbench.stitchReport} nativeBusy={workbench.nativeBusy} onSave={saveAll} />}
                    <button type="button" className="icon" aria-label={t('canvas.closeStitch')} title={t('canvas.closeStitch')} onClick={workbench.closeStitchReport}>
                      <CloseIcon />
                    </button>
                  </div>
                )}
              </div>
              <div className="pane-body">
                <CanvasEditor
                  file={workbench.selectedFile ?? null}
                  result={workbench.selectedResult ?? null}
                  edit={workbench.selectedEdit}
                  mode={workbench.mode}
                  options={workbench.options}
                  tool={workbench.tool}
                  onToolChange={workbench.setTool}
                  onCropChange={(crop) => workbench.updateEdit({ crop })}
                  onMosaicChange={(mosaic) => workbench.updateEdit({ mosaic })}
                  onWatermarkChange={(watermark) => workbench.updateEdit({ watermark })}
                  onChooseFiles={() => fileInput.current?.click()}
                />
                {workbench.stitchReport && <ReportPanel report={workbench.stitchReport} showZip={!desktop} />}
              </div>
            </section>

            <aside className="pane" data-pane="sidebar" aria-label="处理参数">
              <div className="pane-head">
                <h2>{workbench.mode === 'single' ? t('sidebar.singleTitle') : t('sidebar.batchTitle')}</h2>
              </div>
              <Sidebar
                options={workbench.options}
                onChange={workbench.setOptions}
                disabled={workbench.running}
                fileCount={workbench.files.length}
                progress={workbench.progress}
                onRun={() => void workbench.startRun()}
                saveSlot={saveSlot}
                mode={workbench.mode}
                onModeChange={workbench.setWorkbenchMode}
                tool={workbench.tool}
                hasSelection={workbench.selectedFile !== undefined}
                edit={workbench.selectedEdit}
                onEditChange={workbench.updateEdit}
              />
            </aside>
          </main>
        ) : (
          <SettingsPage onBack={() => workbench.setPage('workbench')} native={desktop} themePref={themePref} onThemeChange={themeController.setPref} toast={toast} updateFlow={updates} />
        )}

        <footer className="app-footer">{t('footer.privacy')}</footer>
      </div>

      <ImageFileInput inputRef={fileInput} onFiles={workbench.acceptFiles} />

      <ConfirmDialog
        open={workbench.clearConfirmOpen}
        danger
        disabled={workbench.running}
        labels={{ title: t('confirm.clearTitle'), confirm: t('confirm.clear'), cancel: t('confirm.cancel') }}
        body={t('confirm.clearBody', { n: workbench.files.length })}
        onConfirm={workbench.clearAll}
        onCancel={workbench.cancelClear}
      />
      <ConfirmDialog
        open={workbench.removeIndex !== null}
        danger
        disabled={workbench.running}
        labels={{ title: t('confirm.removeTitle'), confirm: t('confirm.remove'), cancel: t('confirm.cancel') }}
        body={t('confirm.removeBody', { name: workbench.removeName })}
        onConfirm={workbench.confirmRemoval}
        onCancel={workbench.cancelRemoval}
      />
      <ConfirmDialog
        open={workbench.replaceQuestion !== null}
        danger
        labels={{ title: t(replaceLabels(workbench.replaceQuestion).title), confirm: t(replaceLabels(workbench.replaceQuestion).confirm), cancel: t('confirm.cancel') }}
        body={workbench.replaceQuestion && <ReplaceBody question={workbench.replaceQuestion} />}
        onConfirm={() => workbench.answerReplace(true)}
        onCancel={() => workbench.answerReplace(false)}
      />
      <ToastStack items={toasts} onExpire={removeToast} />
      <UpdateDialog
        snapshot={updates.getSnapshot()}
        lang={lang}
        onAccept={updates.accept}
        onDismiss={updates.dismiss}
        onRetry={updates.retry}
        onInstall={updates.installAndRelaunch}
      />
    </div>
  );
  return <ToastContext.Provider value={toast}>{layout}</ToastContext.Provider>;
}
