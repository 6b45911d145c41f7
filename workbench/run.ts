import type { BatchError, BatchReport, ProcessOptions, ProcessResult, StitchOptions } from '../engine/records';
import { errorText } from '../engine/records';
import type { EditMap } from './edits';
import { optionsForFile } from './options';

export type ProgressFn = (done: number, total: number, name: string) => void;

/** The engine operations a run uses; passed in so that the plan stays testable without a browser. */
export interface RunEngine {
  /** The picture the pipeline reads for an input: the file itself, or its PNG conversion; fails only in a conversion. */
  inputPicture(file: File): Promise<File>;
  runBatch(files: File[], options: ProcessOptions[], onProgress?: ProgressFn): Promise<BatchReport>;
}

/** An input that has its picture, with its position in the list it came from. */
interface PreparedInput {
  file: File;
  picture: File;
  index: number;
}

/**
 * Every input's picture, all at once. A failed conversion drops its file and becomes an error under
 * `heicMessage`, in the order the conversions failed; the others keep their order.
 */
async function preparePictures(
  files: readonly File[],
  inputPicture: (file: File) => Promise<File>,
  heicMessage: () => string,
): Promise<{ kept: PreparedInput[]; errors: BatchError[] }> {
  const errors: BatchError[] = [];
  const prepared = await Promise.all(
    files.map(async (file, index) => {
      try {
        return { file, picture: await inputPicture(file), index };
      } catch {
        errors.push({ name: file.name, message: heicMessage() });
        return null;
      }
    }),
  );
  return { kept: prepared.filter((entry): entry is PreparedInput => entry !== null), errors };
}

/**
 * A converted input's result names the size of the file the user added, not that of its PNG. Results
 * come in input order, one at most per input, so each is matched to the next input it belongs to.
 */
function withInputSizes(results: ProcessResult[], kept: readonly PreparedInput[]): ProcessResult[] {
  let next = 0;
  return results.map((result) => {
    while (next < kept.length && !(kept[next].picture.name === result.sourceName && kept[next].picture.size === result.originalSize)) next++;
    const entry = kept[next++];
    return entry && entry.picture !== entry.file ? { ...result, originalSize: entry.file.size } : result;
  });
}

/**
 * One run over a snapshot of the list: every input's picture made first (all at once), failed conversions
 * set aside under `heicMessage`, each remaining file's options merged from its edit at its original position.
 */
export async function runFiles(
  files: readonly File[],
  options: ProcessOptions,
  edits: EditMap,
  engine: RunEngine,
  heicMessage: () => string,
  onProgress: ProgressFn,
): Promise<BatchReport> {
  const { kept, errors } = await preparePictures(files, engine.inputPicture, heicMessage);
  const report = await engine.runBatch(
    kept.map((entry) => entry.picture),
    kept.map((entry) => optionsForFile(options, edits.get(entry.index))),
    onProgress,
  );
  return { results: withInputSizes(report.results, kept), errors: [...report.errors, ...errors] };
}

export type StitchDirection = 'vertical' | 'horizontal';

export interface StitchEngine {
  inputPicture(file: File): Promise<File>;
  stitchImages(files: File[], options: StitchOptions): Promise<ProcessResult>;
}

export interface StitchLabels {
  /** The name the stitch's own failure is filed under. */
  errorName: () => string;
  heicMessage: () => string;
}

/**
 * The stitch as a report: the stitched result of every input whose picture could be made, or one error
 * under the stitch label; failed conversions are listed after it as in a run.
 */
export async function stitchFiles(
  files: readonly File[],
  options: ProcessOptions,
  direction: StitchDirection,
  engine: StitchEngine,
  labels: StitchLabels,
): Promise<BatchReport> {
  const output = { ...options.output };
  delete output.resize;
  const { kept, errors } = await preparePictures(files, engine.inputPicture, labels.heicMessage);
  try {
    const result = await engine.stitchImages(kept.map((entry) => entry.picture), { direction, gap: 8, background: '#ffffff', output });
    const originalSize = kept.reduce((sum, entry) => sum + entry.file.size, 0);
    return { results: [{ ...result, originalSize }], errors };
  } catch (error) {
    return { results: [], errors: [{ name: labels.errorName(), message: errorText(error) }, ...errors] };
  }
}

/** Results by source name; the last of several with one name wins. */
export function resultsBySourceName(report: BatchReport | null): Map<string, ProcessResult> {
  const map = new Map<string, ProcessResult>();
  report?.results.forEach((result) => map.set(result.sourceName, result));
  return map;
}
