import { DECODER_WORKERS, isHeicFile, type ConversionPriority } from '../engine/heic';
import type { BatchError, ProcessOptions, ProcessResult, SourceReport, StitchOptions } from '../engine/records';
import { errorText } from '../engine/records';
import type { DecodedPicture } from '../engine/protocol';
import type { BatchInput, BatchSource } from '../engine/runner';
import type { Held } from './held';
import type { HeldPicture } from './inputPicture';
import type { EditMap } from './edits';
import { optionsForFile } from './options';
import { holdResult, type HeldReport, type HeldResult } from './results/heldReport';

export type ProgressFn = (done: number, total: number, name: string) => void;

/** Holds an input's picture: the file itself, or its PNG conversion, kept until released. */
export type HoldPicture = (file: File, priority: ConversionPriority) => HeldPicture<Held<File>>;
/** Holds the picture a run reads: the file itself, or its decoded pixels for the engine to take over. */
export type HoldRunPicture = (file: File) => HeldPicture<File | DecodedPicture>;

/** The engine operations a run uses; passed in so that the plan stays testable without a browser. */
export interface RunEngine {
  holdPicture: HoldRunPicture;
  runSource(source: BatchSource, onProgress?: ProgressFn): Promise<SourceReport>;
}

/** How many HEIC conversions a run holds ahead of the engine: enough to keep every decoder busy. */
export const RUN_LOOK_AHEAD = DECODER_WORKERS * 2;

/** A run's report; each result's input is known by its position in the list the run was given. */
export interface RunReport extends HeldReport {
  positions: number[];
}

/** An input that has its picture, with its position in the list it came from. */
interface PreparedInput {
  file: File;
  picture: File;
  index: number;
}

/**
 * What a run keeps of an input the engine got: its list position and the size of the file the user
 * added, not the picture itself, so a conversion's memory goes as soon as the engine is done with it.
 */
interface RunInput {
  index: number;
  addedSize: number;
}

/**
 * The inputs in their order, each with its picture made ahead of the engine: at most `lookAhead`
 * conversions are held at once, each let go as soon as the engine is done with it. A failed conversion
 * drops its file and becomes an error under `heicMessage`, in the order the conversions failed.
 */
function convertingSource(
  files: readonly File[],
  optionsAt: (index: number) => ProcessOptions,
  hold: HoldRunPicture,
  heicMessage: () => string,
  lookAhead = RUN_LOOK_AHEAD,
): { source: BatchSource; kept: RunInput[]; errors: BatchError[] } {
  const kept: RunInput[] = [];
  const errors: BatchError[] = [];
  const held = new Map<number, HeldPicture<File | DecodedPicture>>();
  let holding = 0;
  let nextToHold = 0;
  let nextToGive = 0;
  let failed = 0;
  const letGo = (index: number, costly: boolean) => {
    held.get(index)!.release();
    held.delete(index);
    if (costly) holding -= 1;
    fill();
  };
  // Only conversions count against the window: other files are their own picture.
  const fill = () => {
    while (nextToHold < files.length && (holding < lookAhead || !isHeicFile(files[nextToHold]))) {
      const index = nextToHold++;
      const file = files[index];
      if (isHeicFile(file)) holding += 1;
      const picture = hold(file);
      held.set(index, picture);
      picture.picture.catch(() => {
        failed += 1;
        errors.push({ name: file.name, message: heicMessage() });
      });
    }
  };
  const take = async (): Promise<BatchInput | null> => {
    while (nextToGive < files.length) {
      fill();
      const index = nextToGive++;
      const file = files[index];
      const costly = isHeicFile(file);
      let picture: File | DecodedPicture;
      try {
        picture = await held.get(index)!.picture;
      } catch {
        letGo(index, costly);
        continue;
      }
      // Kept in the order given, so the runner's count of an input finds it here.
      kept.push({ index, addedSize: file.size });
      return { file: picture, options: optionsAt(index), done: () => letGo(index, costly) };
    }
    return null;
  };
  // Overlapping calls are answered one after another, so inputs go out in their order.
  let chain: Promise<unknown> = Promise.resolve();
  const next = () => {
    const answer = chain.then(take);
    chain = answer.catch(() => null);
    return answer;
  };
  return { source: { total: () => files.length - failed, next }, kept, errors };
}

/**
 * Every input's picture, held together until `use` is done with them. A failed conversion drops its
 * file and becomes an error under `heicMessage`, in the order the conversions failed.
 */
async function withAllPictures<T>(
  files: readonly File[],
  hold: HoldPicture,
  heicMessage: () => string,
  use: (kept: PreparedInput[], errors: BatchError[]) => Promise<T>,
): Promise<T> {
  const errors: BatchError[] = [];
  const held = files.map((file) => hold(file, 'run'));
  try {
    const prepared = await Promise.all(
      held.map(async ({ picture }, index) => {
        try {
          // Held until the end: its owner lets go only once this hold is released.
          return { file: files[index], picture: (await picture).blob!, index };
        } catch {
          errors.push({ name: files[index].name, message: heicMessage() });
          return null;
        }
      }),
    );
    return await use(prepared.filter((entry): entry is PreparedInput => entry !== null), errors);
  } finally {
    for (const h of held) h.release();
  }
}

/**
 * Every result tied to its input's list position, through the input the runner says it came from; a
 * converted input's result names the size of the file the user added, not that of its PNG.
 */
function withInputs({ results, inputs }: SourceReport, kept: readonly RunInput[]): { results: HeldResult[]; positions: number[] } {
  const entries = inputs.map((given) => kept[given]);
  return {
    results: results.map((result, at) => holdResult({ ...result, originalSize: entries[at].addedSize })),
    positions: entries.map((entry) => entry.index),
  };
}

/**
 * One run over a snapshot of the list: each input's picture made just ahead of the engine, failed
 * conversions set aside under `heicMessage`, each remaining file's options merged from its edit at its
 * original position.
 */
export async function runFiles(
  files: readonly File[],
  options: ProcessOptions,
  edits: EditMap,
  engine: RunEngine,
  heicMessage: () => string,
  onProgress: ProgressFn,
): Promise<RunReport> {
  const optionsAt = (index: number) => optionsForFile(options, edits.get(index));
  const { source, kept, errors } = convertingSource(files, optionsAt, engine.holdPicture, heicMessage);
  const report = await engine.runSource(source, onProgress);
  return { ...withInputs(report, kept), errors: [...report.errors, ...errors] };
}

export type StitchDirection = 'vertical' | 'horizontal';

export interface StitchEngine {
  holdPicture: HoldPicture;
  stitchImages(files: File[], options: StitchOptions): Promise<ProcessResult>;
}

export interface StitchLabels {
  /** The name the stitch's own failure is filed under. */
  errorName: () => string;
  heicMessage: () => string;
}

/**
 * The stitch as a report: the stitched result of every input whose picture could be made, or one error
 * under the stitch label; failed conversions are listed after it as in a run. The caller owns its output.
 */
export async function stitchFiles(
  files: readonly File[],
  options: ProcessOptions,
  direction: StitchDirection,
  engine: StitchEngine,
  labels: StitchLabels,
): Promise<HeldReport> {
  const output = { ...options.output };
  delete output.resize;
  return withAllPictures(files, engine.holdPicture, labels.heicMessage, async (kept, errors) => {
    try {
      const result = await engine.stitchImages(kept.map((entry) => entry.picture), { direction, gap: 8, background: '#ffffff', output });
      const originalSize = kept.reduce((sum, entry) => sum + entry.file.size, 0);
      return { results: [holdResult({ ...result, originalSize })], errors };
    } catch (error) {
      return { results: [], errors: [{ name: labels.errorName(), message: errorText(error) }, ...errors] };
    }
  });
}

/** The result of the input at `position` in the list the run was given, if it has one. */
export function resultAt(report: RunReport | null, position: number | null): HeldResult | undefined {
  if (!report || position === null) return undefined;
  const at = report.positions.indexOf(position);
  return at >= 0 ? report.results[at] : undefined;
}
