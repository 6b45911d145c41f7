// A report as the workbench holds it: the engine's records with their bytes behind owned handles, so the
// report's holder lets go of every output at once, whoever still keeps the records.
import type { BatchError, ProcessResult } from '../../engine/records';
import { Owned } from '../held';

/** One output as the workbench holds it; `output.size` is the output's size also once it is let go. */
export interface HeldResult extends Omit<ProcessResult, 'blob' | 'ico'> {
  output: Owned;
  ico?: Owned;
}

export interface HeldReport {
  results: HeldResult[];
  errors: BatchError[];
}

export function holdResult({ blob, ico, ...record }: ProcessResult): HeldResult {
  const held: HeldResult = { ...record, output: new Owned(blob) };
  if (ico) held.ico = new Owned(ico);
  return held;
}

export function releaseReport(report: HeldReport | null): void {
  for (const result of report?.results ?? []) {
    result.output.release();
    result.ico?.release();
  }
}

/** The outputs that are still held, under their names, for writing or packing. */
export function heldOutputs(results: readonly HeldResult[]): { name: string; blob: Blob }[] {
  return results.flatMap(({ name, output }) => (output.blob ? [{ name, blob: output.blob }] : []));
}
