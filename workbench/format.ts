import { splitFileName } from '../engine/naming';

/** Size change as signed whole percent: 1000 → 1500 gives "+50%", 1000 → 250 gives "-75%". */
export function formatDelta(before: number, after: number): string {
  const r = Math.round(((after - before) / before) * 100);
  // Math.round(-0.4) is -0; show it as 0.
  const value = r === 0 ? 0 : r;
  return `${value > 0 ? '+' : ''}${value}%`;
}

/** The ICO file that belongs to an output: the name without its last extension, plus ".ico". */
export function icoFileName(name: string): string {
  return `${splitFileName(name).stem}.ico`;
}

/** Percent of a run done, rounded with halves upward; 0 without a total. */
export function progressPercent(done: number, total: number): number {
  return total > 0 ? Math.round((done / total) * 100) : 0;
}
