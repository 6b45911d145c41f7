import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { convertHeicToPng, isHeicFile } from '../engine/heic';
import { runBatch } from '../engine/runner';
import { stitchImages } from '../engine/stitch';
import type { BatchReport, ProcessOptions } from '../engine/records';
import { closeWindow, importFolder, isDesktop, minimizeWindow, saveAllToFolder, TitleBar, UPDATE_CHECK_SCHEDULE, updateAdapter } from '../desktop';
import { logCaughtRejection } from '../desktop/error-bridge';
import {
  ConfirmDialog,
  ToastStack,
  UpdateDialog,
  themeController,
  translateText,
  useLang,
  useT,
  useToasts,
  useUpdateController,
  type ToastKind,
} from '../kit';
import { CanvasEditor } from './canvas/CanvasEditor';
import { EMPTY_EDITS, mergeEdit, removeEditAt, selectionAfterRemoval, type EditMap, type FileEdit } from './edits';
import { CloseIcon, FolderOpenIcon, SaveIcon, SettingsIcon } from './icons';
import { DEFAULT_OPTIONS, type BatchProgress, type EditorTool, type WorkbenchMode } from './options';
import { holdSmallPictures } from './preview/smallPicture';
import { DropZone, ImageFileInput } from './rail/DropZone';
import { FileList } from './rail/FileList';
import { ReportPanel } from './results/ReportPanel';
import { resultsBySourceName, runFiles, stitchFiles, type StitchDirection } from './run';
import { SettingsPage } from './settings/SettingsPage';
import { Sidebar } from './Sidebar';
import { failureReason, ToastContext } from './toast';

type Page = 'workbench' | 'settings';
type NativeBusy = 'import' | 'save' | null;

const engine = { isHeicFile, convertHeicToPng, runBatch };

/** Files the workbench takes: images by MIME type, and HEIC/HEIF by name or type. */
export function acceptedFiles(list: readonly File[]): File[] {
  return list.filter((file) => file.type.startsWith('image/') || isHeicFile(file));
}

function isTypingTarget(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement;
}

// Any modal question on screen (the rail's, the recipes', the update dialog) holds the shortcuts and
// keeps a second question from opening over it.
function modalOpen(): boolean {
  return document.querySelector('dialog[open]') !== null;
}

export function App() {
  const t = useT();
  const { lang } = useLang();
  const desktop = isDesktop();
  const updates = useUpdateController(updateAdapter, desktop ? { checkSchedule: UPDATE_CHECK_SCHEDULE } : undefined);
  const [files, setFiles] = useState<File[]>([]);
  const [selectedIndex, setSelectedIndex] = useState<number | null>(null);
  const [options, setOptions] = useState<ProcessOptions>(DEFAULT_OPTIONS);
  const [edits, setEdits] = useState<EditMap>(EMPTY_EDITS);
  const [mode, setMode] = useState<WorkbenchMode>('batch');
  const [tool, setTool] = useState<EditorTool>('compare');
  const [progress, setProgress] = useState<BatchProgress | null>(null);
  const [batchReport, setBatchReport] = useState<BatchReport | null>(null);
  const [stitchReport, setStitchReport] = useState<BatchReport | null>(null);
  const [running, setRunning] = useState(false);
  const [stitching, setStitching] = useState(false);
  const [savedTo, setSavedTo] = useState<string | null>(null);
  const [nativeBusy, setNativeBusy] = useState<NativeBusy>(null);
  const [page, setPage] = useState<Page>('workbench');
  const [clearConfirmOpen, setClearConfirmOpen] = useState(false);
  const [removeIndex, setRemoveIndex] = useState<number | null>(null);
  const { toasts, push, remove: removeToast } = useToasts();
  const fileInput = useRef<HTMLInputElement>(null);

  // Guards read synchronously, so two quick presses never start two runs or two native operations.
  const runningRef = useRef(false);
  const stitchingRef = useRef(false);
  const nativeBusyRef = useRef<NativeBusy>(null);
  // The latest state, for operations that snapshot it at their start.
  const latest = useRef({ files, options, edits });
  latest.current = { files, options, edits };

  useEffect(() => themeController.init(), []);
  const themePref = useSyncExternalStore(themeController.subscribe, themeController.getPref, themeController.getPref);

  const resultsBySource = useMemo(() => resultsBySourceName(batchReport), [batchReport]);
  const selectedFile = selectedIndex !== null ? files[selectedIndex] : undefined;
  const selectedResult = selectedFile ? resultsBySource.get(selectedFile.name) : undefined;
  const selectedEdit = selectedIndex !== null ? edits.get(selectedIndex) : undefined;
  const removeName = removeIndex !== null ? (files[removeIndex]?.name ?? '') : '';

  const addFiles = useCallback((list: readonly File[]) => {
    if (list.length === 0) return;
    setFiles((current) => [...current, ...list]);
    setSelectedIndex((current) => (current === null ? 0 : current));
    setBatchReport(null);
    setStitchReport(null);
  }, []);

  const acceptFiles = useCallback((list: readonly File[]) => addFiles(acceptedFiles(list)), [addFiles]);

  // The user sees why a native file operation failed; the log keeps its line.
  const nativeFailed = useCallback(
    (key: string, error: unknown) => {
      push('error', translateText(key, { reason: failureReason(error) }));
      logCaughtRejection(error);
    },
    [push],
  );

  const importFromFolder = useCallback(async () => {
    if (nativeBusyRef.current) return;
    nativeBusyRef.current = 'import';
    setNativeBusy('import');
    try {
      addFiles(await importFolder());
    } catch (error) {
      nativeFailed('native.importFailed', error);
    } finally {
      nativeBusyRef.current = null;
      setNativeBusy(null);
    }
  }, [addFiles, nativeFailed]);

  const saveToFolder = useCallback(async (report: BatchReport) => {
    if (report.results.length === 0 || nativeBusyRef.current) return;
    nativeBusyRef.current = 'save';
    setNativeBusy('save');
    try {
      setSavedTo(await saveAllToFolder(report.results));
    } catch (error) {
      nativeFailed('native.saveFailed', error);
    } finally {
      nativeBusyRef.current = null;
      setNativeBusy(null);
    }
  }, [nativeFailed]);

  // The list a run works on cannot shrink under it.
  const clearAll = useCallback(() => {
    if (runningRef.current) return;
    setFiles([]);
    setEdits(EMPTY_EDITS);
    setSelectedIndex(null);
    setBatchReport(null);
    setStitchReport(null);
    setClearConfirmOpen(false);
  }, []);

  const removeFile = useCallback((index: number) => {
    const count = latest.current.files.length;
    if (runningRef.current || index < 0 || index >= count) return;
    setFiles((current) => current.filter((_, i) => i !== index));
    setEdits((current) => removeEditAt(current, index));
    setSelectedIndex((current) => selectionAfterRemoval(current, index, count));
    setBatchReport(null);
  }, []);

  const setWorkbenchMode = useCallback((next: WorkbenchMode) => {
    setMode(next);
    setTool(next === 'single' ? 'crop' : 'compare');
  }, []);

  const updateEdit = useCallback(
    (partial: Partial<FileEdit>) => {
      if (selectedIndex === null) return;
      setEdits((current) => mergeEdit(current, selectedIndex, partial));
      setBatchReport(null);
    },
    [selectedIndex],
  );

  const startRun = useCallback(async () => {
    const { files: runFilesList, options: runOptions, edits: runEdits } = latest.current;
    if (runFilesList.length === 0 || runningRef.current) return;
    runningRef.current = true;
    // Rail thumbnails wait while the run has the machine.
    const releaseThumbnails = holdSmallPictures();
    setRunning(true);
    setBatchReport(null);
    setSavedTo(null);
    setProgress({ done: 0, total: runFilesList.length, currentName: runFilesList[0].name });
    try {
      const report = await runFiles(runFilesList, runOptions, runEdits, engine, () => translateText('error.heic'), (done, total, name) =>
        setProgress({ done, total, currentName: name }),
      );
      setBatchReport(report);
    } finally {
      releaseThumbnails();
      runningRef.current = false;
      setRunning(false);
      setProgress(null);
    }
  }, []);

  const startStitch = useCallback(async (direction: StitchDirection) => {
    const { files: list, options: stitchOptions } = latest.current;
    if (list.length < 2 || stitchingRef.current) return;
    stitchingRef.current = true;
    setStitching(true);
    setStitchReport(null);
    try {
      setStitchReport(await stitchFiles(list, stitchOptions, direction, stitchImages, () => translateText('stitch.errorName')));
    } finally {
      stitchingRef.current = false;
      setStitching(false);
    }
  }, []);

  const toast = useCallback((text: string, kind: ToastKind = 'info') => push(kind, text), [push]);

  const askRemoval = useCallback((index: number) => {
    if (runningRef.current || modalOpen()) return;
    setRemoveIndex(index);
  }, []);

  const askClear = useCallback(() => {
    if (runningRef.current || modalOpen()) return;
    setClearConfirmOpen(true);
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isTypingTarget(event.target) || modalOpen()) return;
      if (event.key === 'Delete') {
        if (selectedIndex === null || running || page === 'settings') return;
        event.preventDefault();
        askRemoval(selectedIndex);
      } else if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        void startRun();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [selectedIndex, running, page, startRun, askRemoval]);

  const saveAllButton = (report: BatchReport) => (
    <button type="button" disabled={nativeBusy !== null} onClick={() => void saveToFolder(report)}>
      <SaveIcon />
      {nativeBusy === 'save' ? t('native.saving') : t('native.saveAll', { n: report.results.length })}
    </button>
  );

  const saveSlot = desktop ? (
    <>
      {batchReport && batchReport.results.length > 0 && saveAllButton(batchReport)}
      {savedTo !== null && <p className="progress-current">{t('native.savedTo', { path: savedTo })}</p>}
    </>
  ) : undefined;

  // The modal dialog already blocks the page; the title bar says so too, for its drag region.
  const questionOpen = clearConfirmOpen || removeIndex !== null;

  const layout = (
    <div className="app">
      {desktop && (
        <div className="titlebar-slot" inert={questionOpen}>
          <TitleBar title="Zentrova" lang={lang} onMinimize={() => void minimizeWindow()} onClose={() => void closeWindow()} />
        </div>
      )}
      {/* Only the page under the title bar scrolls, so its scroll bar never runs beside the title bar. */}
      <div className="app-scroll">
      <header className="topbar">
        <div className="brand">
          <div className="brand-mark">图</div>
          <div>
            <h1>{t('app.name')}</h1>
            <p>{t('app.tagline')}</p>
          </div>
        </div>
        <div className="topbar-actions">
          <button type="button" className="icon" aria-label={t('settings.open')} title={t('settings.open')} onClick={() => setPage('settings')}>
            <SettingsIcon />
          </button>
        </div>
      </header>

      {page === 'workbench' ? (
        <main className="workbench">
          <aside className="pane" data-pane="rail" aria-label="素材">
            <div className="pane-head">
              <h2>{t('rail.title')}</h2>
              {files.length > 0 && (
                <button type="button" className="danger" disabled={running} onClick={askClear}>
                  {t('rail.clear')}
                </button>
              )}
            </div>
            <div className="pane-body">
              <DropZone onFiles={acceptFiles} />
              {desktop && (
                <button type="button" disabled={nativeBusy !== null || running} onClick={() => void importFromFolder()}>
                  <FolderOpenIcon />
                  {nativeBusy === 'import' ? t('native.importing') : t('native.importFolder')}
                </button>
              )}
              <FileList
                files={files}
                selectedIndex={selectedIndex}
                onSelect={setSelectedIndex}
                onRemove={askRemoval}
                disabled={running}
                edits={edits}
              />
              {files.length >= 2 && (
                <div className="field">
                  <label>{t('rail.stitch')}</label>
                  <div className="seg-col" style={{ gridTemplateColumns: 'repeat(2, 1fr)' }}>
                    {(['vertical', 'horizontal'] as const).map((direction) => (
                      <button key={direction} type="button" disabled={stitching} onClick={() => void startStitch(direction)}>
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

          <section className="pane" data-pane="canvas" aria-label="画布">
            <div className="pane-head">
              <h2>{mode === 'single' ? t('canvas.editingTitle') : t('canvas.title')}</h2>
              {stitchReport && (
                <div className="pane-head-actions">
                  {desktop && stitchReport.results.length > 0 && saveAllButton(stitchReport)}
                  <button type="button" className="icon" aria-label={t('canvas.closeStitch')} title={t('canvas.closeStitch')} onClick={() => setStitchReport(null)}>
                    <CloseIcon />
                  </button>
                </div>
              )}
            </div>
            <div className="pane-body">
              <CanvasEditor
                file={selectedFile ?? null}
                result={selectedResult ?? null}
                edit={selectedEdit}
                mode={mode}
                options={options}
                tool={tool}
                onToolChange={setTool}
                onCropChange={(crop) => updateEdit({ crop })}
                onMosaicChange={(mosaic) => updateEdit({ mosaic })}
                onWatermarkChange={(watermark) => updateEdit({ watermark })}
                onChooseFiles={() => fileInput.current?.click()}
              />
              {stitchReport && <ReportPanel report={stitchReport} showZip={!desktop} />}
            </div>
          </section>

          <aside className="pane" data-pane="sidebar" aria-label="处理参数">
            <div className="pane-head">
              <h2>{mode === 'single' ? t('sidebar.singleTitle') : t('sidebar.batchTitle')}</h2>
            </div>
            <Sidebar
              options={options}
              onChange={setOptions}
              disabled={running}
              fileCount={files.length}
              progress={progress}
              onRun={() => void startRun()}
              saveSlot={saveSlot}
              mode={mode}
              onModeChange={setWorkbenchMode}
              tool={tool}
              hasSelection={selectedFile !== undefined}
              edit={selectedEdit}
              onEditChange={updateEdit}
            />
          </aside>
        </main>
      ) : (
        <SettingsPage onBack={() => setPage('workbench')} native={desktop} themePref={themePref} onThemeChange={themeController.setPref} toast={toast} updateFlow={updates} />
      )}

      <footer className="app-footer">{t('footer.privacy')}</footer>
      </div>

      <ImageFileInput inputRef={fileInput} onFiles={acceptFiles} />

      <ConfirmDialog
        open={clearConfirmOpen}
        danger
        disabled={running}
        labels={{ title: t('confirm.clearTitle'), confirm: t('confirm.clear'), cancel: t('confirm.cancel') }}
        body={t('confirm.clearBody', { n: files.length })}
        onConfirm={clearAll}
        onCancel={() => setClearConfirmOpen(false)}
      />
      <ConfirmDialog
        open={removeIndex !== null}
        danger
        disabled={running}
        labels={{ title: t('confirm.removeTitle'), confirm: t('confirm.remove'), cancel: t('confirm.cancel') }}
        body={t('confirm.removeBody', { name: removeName })}
        onConfirm={() => {
          if (runningRef.current) return;
          if (removeIndex !== null) removeFile(removeIndex);
          setRemoveIndex(null);
        }}
        onCancel={() => setRemoveIndex(null)}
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
