import { useCallback, useEffect, useRef, useState } from 'react';
import { isHeicFile } from '../engine/heic';
import { runSource } from '../engine/runner';
import { stitchImages } from '../engine/stitch';
import type { ProcessOptions } from '../engine/records';
import { importFolder, saveAllToFolder, type ReplaceQuestion } from '../desktop';
import { logCaughtRejection } from '../desktop/error-bridge';
import { translateText, type ToastKind } from '../kit';
import { EMPTY_EDITS, mergeEdit, removeEditAt, selectionAfterRemoval, type EditMap, type FileEdit } from './edits';
import { DEFAULT_OPTIONS, type BatchProgress, type EditorTool, type WorkbenchMode } from './options';
import { holdInputPicture, holdRunPicture, keepInputPictures } from './inputPicture';
import { holdSmallPictures } from './preview/smallPicture';
import { heldOutputs, releaseReport, type HeldReport } from './results/heldReport';
import { resultAt, runFiles, stitchFiles, type RunReport, type StitchDirection } from './run';
import { failureReason } from './toast';

type Page = 'workbench' | 'settings';
export type NativeBusy = 'import' | 'save' | null;
/** Where the last save wrote, and how many of its outputs it wrote. */
export interface SavedTo {
  path: string;
  written: number;
  total: number;
}

const runEngine = { holdPicture: holdRunPicture, runSource };
const stitchEngine = { holdPicture: holdInputPicture, stitchImages };
const heicMessage = () => translateText('error.heic');
const stitchLabels = { errorName: () => translateText('stitch.errorName'), heicMessage };

/** Files the workbench takes: images by MIME type, and HEIC/HEIF by name or type. */
function acceptedFiles(list: readonly File[]): File[] {
  return list.filter((file) => file.type.startsWith('image/') || isHeicFile(file));
}

// Any modal question on screen (the rail's, the recipes', the update dialog) holds the shortcuts and
// keeps a second question from opening over it.
export function modalOpen(): boolean {
  return document.querySelector('dialog[open]') !== null;
}

/**
 * The report on show, and the one owner of its outputs: showing another (or none) lets go of every
 * output of the one before at once, as does the workbench going away. Whatever still keeps the old
 * report's records (React's copy of an earlier render, a kept callback, a suspended call) keeps no bytes.
 */
function useShownReport<T extends HeldReport>(): [T | null, (next: T | null) => void] {
  const [report, setReport] = useState<T | null>(null);
  const owned = useRef<{ report: T | null; gone: boolean }>({ report: null, gone: false });
  const show = useCallback((next: T | null) => {
    const own = owned.current;
    if (own.report !== next) releaseReport(own.report);
    // A report that lands after the workbench went has nobody to show it.
    if (own.gone) releaseReport(next);
    own.report = own.gone ? null : next;
    setReport(own.report);
  }, []);
  useEffect(() => {
    const own = owned.current;
    own.gone = false;
    return () => {
      own.gone = true;
      releaseReport(own.report);
      own.report = null;
    };
  }, []);
  return [report, show];
}

/** The workbench's whole state and every change made to it; `notify` shows why a native operation failed. */
export function useWorkbench(notify: (kind: ToastKind, text: string) => void) {
  const [files, setFiles] = useState<File[]>([]);
  const [selectedIndex, setSelectedIndex] = useState<number | null>(null);
  const [options, setOptions] = useState<ProcessOptions>(DEFAULT_OPTIONS);
  const [edits, setEdits] = useState<EditMap>(EMPTY_EDITS);
  const [mode, setMode] = useState<WorkbenchMode>('batch');
  const [tool, setTool] = useState<EditorTool>('compare');
  const [progress, setProgress] = useState<BatchProgress | null>(null);
  const [batchReport, setBatchReport] = useShownReport<RunReport>();
  const [stitchReport, setStitchReport] = useShownReport<HeldReport>();
  const [running, setRunning] = useState(false);
  const [stitching, setStitching] = useState(false);
  const [savedTo, setSavedTo] = useState<SavedTo | null>(null);
  const [nativeBusy, setNativeBusy] = useState<NativeBusy>(null);
  const [page, setPage] = useState<Page>('workbench');
  const [clearConfirmOpen, setClearConfirmOpen] = useState(false);
  const [removeIndex, setRemoveIndex] = useState<number | null>(null);
  const [replaceQuestion, setReplaceQuestion] = useState<ReplaceQuestion | null>(null);

  // Guards read synchronously, so two quick presses never start two runs or two native operations.
  const runningRef = useRef(false);
  const stitchingRef = useRef(false);
  const nativeBusyRef = useRef<NativeBusy>(null);
  // Counts what drops the stitch on show; a stitch being made belongs to the list it was made from, so
  // whatever drops the one on show drops it too.
  const stitchDrops = useRef(0);
  // How the save waiting on the replace question goes on.
  const replaceAnswerRef = useRef<((agreed: boolean) => void) | null>(null);
  // The latest state, for operations that snapshot it at their start.
  const latest = useRef({ files, options, edits });
  latest.current = { files, options, edits };

  // A file the decoder cannot read stays failed as long as it is listed.
  useEffect(() => keepInputPictures(files), [files]);
  useEffect(() => () => keepInputPictures([]), []);

  const dropStitch = useCallback(() => {
    stitchDrops.current += 1;
    setStitchReport(null);
  }, [setStitchReport]);

  const selectedFile = selectedIndex !== null ? files[selectedIndex] : undefined;
  // Any change to the list drops the report, so a result's position names its file.
  const selectedResult = resultAt(batchReport, selectedIndex);
  const selectedEdit = selectedIndex !== null ? edits.get(selectedIndex) : undefined;
  const removeName = removeIndex !== null ? (files[removeIndex]?.name ?? '') : '';

  const addFiles = useCallback((list: readonly File[]) => {
    if (list.length === 0) return;
    setFiles((current) => [...current, ...list]);
    setSelectedIndex((current) => (current === null ? 0 : current));
    setBatchReport(null);
    dropStitch();
  }, [setBatchReport, dropStitch]);

  const acceptFiles = useCallback((list: readonly File[]) => addFiles(acceptedFiles(list)), [addFiles]);

  // The user sees why a native file operation failed; the log keeps its line.
  const nativeFailed = useCallback(
    (key: string, error: unknown) => {
      notify('error', translateText(key, { reason: failureReason(error) }));
      logCaughtRejection(error);
    },
    [notify],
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

  // Files of the same names already in the chosen folder are replaced only when the user agrees.
  const confirmReplace = useCallback(
    (question: ReplaceQuestion) =>
      new Promise<boolean>((resolve) => {
        replaceAnswerRef.current = resolve;
        setReplaceQuestion(question);
      }),
    [],
  );

  const answerReplace = useCallback((agreed: boolean) => {
    const resolve = replaceAnswerRef.current;
    replaceAnswerRef.current = null;
    setReplaceQuestion(null);
    resolve?.(agreed);
  }, []);

  const saveToFolder = useCallback(async (report: HeldReport) => {
    if (report.results.length === 0 || nativeBusyRef.current) return;
    nativeBusyRef.current = 'save';
    setNativeBusy('save');
    try {
      // A save under way keeps what it writes, whatever is dropped meanwhile.
      const outcome = await saveAllToFolder(heldOutputs(report.results), confirmReplace);
      // Declining to replace, or a save that wrote nothing, leaves the last saved-to line as it was.
      if (outcome.kind === 'saved' && outcome.written === 0) notify('info', translateText('native.savedNone', { path: outcome.folder }));
      else if (outcome.kind === 'saved') setSavedTo({ path: outcome.folder, written: outcome.written, total: outcome.written + outcome.skipped.length });
      else if (outcome.kind === 'cancelled') setSavedTo(null);
    } catch (error) {
      nativeFailed('native.saveFailed', error);
    } finally {
      nativeBusyRef.current = null;
      setNativeBusy(null);
    }
  }, [confirmReplace, nativeFailed, notify]);

  // The list a run works on cannot shrink under it.
  const clearAll = useCallback(() => {
    if (runningRef.current) return;
    setFiles([]);
    setEdits(EMPTY_EDITS);
    setSelectedIndex(null);
    setBatchReport(null);
    dropStitch();
    setClearConfirmOpen(false);
  }, [setBatchReport, dropStitch]);

  const removeFile = useCallback((index: number) => {
    const count = latest.current.files.length;
    if (runningRef.current || index < 0 || index >= count) return;
    setFiles((current) => current.filter((_, i) => i !== index));
    setEdits((current) => removeEditAt(current, index));
    setSelectedIndex((current) => selectionAfterRemoval(current, index, count));
    setBatchReport(null);
  }, [setBatchReport]);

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
    [selectedIndex, setBatchReport],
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
      const report = await runFiles(runFilesList, runOptions, runEdits, runEngine, heicMessage, (done, total, name) =>
        setProgress({ done, total, currentName: name }),
      );
      setBatchReport(report);
    } finally {
      releaseThumbnails();
      runningRef.current = false;
      setRunning(false);
      setProgress(null);
    }
  }, [setBatchReport]);

  const startStitch = useCallback(async (direction: StitchDirection) => {
    const { files: list, options: stitchOptions } = latest.current;
    if (list.length < 2 || stitchingRef.current) return;
    stitchingRef.current = true;
    setStitching(true);
    setStitchReport(null);
    const drops = stitchDrops.current;
    try {
      const report = await stitchFiles(list, stitchOptions, direction, stitchEngine, stitchLabels);
      if (stitchDrops.current === drops) setStitchReport(report);
      else releaseReport(report);
    } finally {
      stitchingRef.current = false;
      setStitching(false);
    }
  }, [setStitchReport]);

  const closeStitchReport = dropStitch;

  const askRemoval = useCallback((index: number) => {
    if (runningRef.current || modalOpen()) return;
    setRemoveIndex(index);
  }, []);

  const confirmRemoval = useCallback(() => {
    if (runningRef.current) return;
    if (removeIndex !== null) removeFile(removeIndex);
    setRemoveIndex(null);
  }, [removeIndex, removeFile]);

  const cancelRemoval = useCallback(() => setRemoveIndex(null), []);

  const askClear = useCallback(() => {
    if (runningRef.current || modalOpen()) return;
    setClearConfirmOpen(true);
  }, []);

  const cancelClear = useCallback(() => setClearConfirmOpen(false), []);

  return {
    files,
    selectedIndex,
    options,
    edits,
    mode,
    tool,
    progress,
    batchReport,
    stitchReport,
    running,
    stitching,
    savedTo,
    nativeBusy,
    page,
    clearConfirmOpen,
    removeIndex,
    replaceQuestion,
    selectedFile,
    selectedResult,
    selectedEdit,
    removeName,
    setSelectedIndex,
    setOptions,
    setTool,
    setPage,
    acceptFiles,
    importFromFolder,
    answerReplace,
    saveToFolder,
    clearAll,
    setWorkbenchMode,
    updateEdit,
    startRun,
    startStitch,
    closeStitchReport,
    askRemoval,
    confirmRemoval,
    cancelRemoval,
    askClear,
    cancelClear,
  };
}

export type Workbench = ReturnType<typeof useWorkbench>;
