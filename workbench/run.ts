import type { BatchError, BatchReport, ProcessOptions, ProcessResult, StitchOptions } from '../engine/records';
import { errorText } from '../engine/records';
import type { EditMap } from './edits';
import { optionsForFile } from './options';

export type ProgressFn = (done: number, total: number, name: string) => void;

/** The engine operations a run uses; passed in so that the plan stays testable without a browser. */
export interface RunEngine {
  isHeicFile(file: File): boolean;
  convertHeicToPng(file: File): Promise<File>;
  runBatch(files: File[], options: ProcessOptions[], onProgress?: ProgressFn): Promise<BatchReport>;
}

/**
 * One run over a snapshot of the list: HEIC inputs converted first (all at once), failures set aside
 * under `heicMessage`, each remaining file's options merged from its edit at its original position.
 */
export async function runFiles(
  files: readonly File[],
  options: ProcessOptions,
  edits: EditMap,
  engine: RunEngine,
  heicMessage: () => string,
  onProgress: ProgressFn,
): Promise<BatchReport> {
  const heicErrors: BatchError[] = [];
  const converted = await Promise.all(
    files.map(async (file, index) => {
      if (!engine.isHeicFile(file)) return { file, index };
      try {
        return { file: await engine.convertHeicToPng(file), index };
      } catch {
        // Pushed as each conversion fails, so the order is that of the failures.
        heicErrors.push({ name: file.name, message: heicMessage() });
        return null;
      }
    }),
  );
  const kept = converted.filter((entry): entry is { file: File; index: number } => entry !== null);
  const report = await engine.runBatch(
    kept.map((entry) => entry.file),
    kept.map((entry) => optionsForFile(options, edits.get(entry.index))),
    onProgress,
  );
  return heicErrors.length > 0 ? { results: report.results, errors: [...report.errors, ...heicErrors] } : report;
}

export type StitchDirection = 'vertical' | 'horizontal';

/** The stitch as a one-entry report: the stitched result, or one error under the stitch label. */
export async function stitchFiles(
  files: readonly File[],
  options: ProcessOptions,
  direction: StitchDirection,
  stitchImages: (files: File[], options: StitchOptions) => Promise<ProcessResult>,
  errorName: () => string,
): Promise<BatchReport> {
  const output = { ...options.output };
  delete output.resize;
  try {
    const result = await stitchImages([...files], { direction, gap: 8, background: '#ffffff', output });
    return { results: [result], errors: [] };
  } catch (error) {
    return { results: [], errors: [{ name: errorName(), message: errorText(error) }] };
  }
}

/** Results by source name; the last of several with one name wins. */
export function resultsBySourceName(report: BatchReport | null): Map<string, ProcessResult> {
  const map = new Map<string, ProcessResult>();
  report?.results.forEach((result) => map.set(result.sourceName, result));
  return map;
}
