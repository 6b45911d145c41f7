import { uniqueEntryNames } from '../engine/naming';
import type { ProcessResult } from '../engine/records';
import { translateText } from '../kit';
import { joinPath, pathKind, pickFolder, writeFile } from './native-services';

export const OUTSIDE_DIR_ERROR = 'refusing to write outside selected dir: ';

/** The comparison form of the chosen folder: trailing separators dropped, backslashes throughout. */
export function folderReference(chosen: string): string {
  const base = chosen.replace(/[/\\]+$/, '');
  return base.includes('\\') ? base : base.replace(/\//g, '\\');
}

export function isInsideFolder(reference: string, target: string): boolean {
  return (target.replace(/\//g, '\\') + '\\').startsWith(reference + '\\');
}

/**
 * What the save would do to the chosen folder besides adding files: the folder as picked, the names
 * of its files the save would replace, and the names a folder there has, which no file can be written as.
 */
export interface ReplaceQuestion {
  folder: string;
  names: string[];
  unwritable: string[];
}

/** Asks the user whether to go on, replacing the files and skipping the unwritable names; true to go on. */
export type ConfirmReplace = (question: ReplaceQuestion) => Promise<boolean>;

/**
 * The folder written into, with how many outputs were written and those skipped as a folder has
 * their names; the picker cancelled; or the question declined, with nothing written.
 */
export type SaveAllOutcome =
  | { kind: 'saved'; folder: string; written: number; skipped: string[] }
  | { kind: 'cancelled' }
  | { kind: 'declined' };

interface PlannedFile {
  name: string;
  target: string;
  blob: Blob;
}

// Every file the save writes, in order, each at the path the shell joined for it. Outputs of one save
// never replace each other: a repeated name gets the suffix the ZIP gives it.
async function planFiles(chosen: string, results: ReadonlyArray<Pick<ProcessResult, 'name' | 'blob'>>): Promise<PlannedFile[]> {
  const names = uniqueEntryNames(results.map((result) => result.name));
  const planned: PlannedFile[] = [];
  for (const [i, result] of results.entries()) planned.push({ name: names[i], target: await joinPath(chosen, names[i]), blob: result.blob });
  return planned;
}

// Asked beneath the picked folder; a path outside it is not asked about, its write is refused.
async function whatIsThere(reference: string, planned: readonly PlannedFile[]): Promise<{ replaced: string[]; unwritable: string[] }> {
  const replaced: string[] = [];
  const unwritable: string[] = [];
  for (const file of planned) {
    if (!isInsideFolder(reference, file.target)) continue;
    const kind = await pathKind(file.target);
    if (kind === 'directory') unwritable.push(file.name);
    else if (kind !== null) replaced.push(file.name);
  }
  return { replaced, unwritable };
}

/**
 * Writes every main output into a folder the user picks. Files already there of the same names are
 * replaced, and outputs a folder there has the name of are skipped, only once `confirmReplace`
 * agrees; when it declines, nothing is written.
 */
export async function saveAllToFolder(
  results: ReadonlyArray<Pick<ProcessResult, 'name' | 'blob'>>,
  confirmReplace: ConfirmReplace,
): Promise<SaveAllOutcome> {
  const chosen = await pickFolder(translateText('native.chooseSaveTitle'));
  if (chosen === null) return { kind: 'cancelled' };
  const reference = folderReference(chosen);
  const planned = await planFiles(chosen, results);
  const { replaced, unwritable } = await whatIsThere(reference, planned);
  const asked = replaced.length > 0 || unwritable.length > 0;
  if (asked && !(await confirmReplace({ folder: chosen, names: replaced, unwritable }))) return { kind: 'declined' };
  let written = 0;
  for (const file of planned) {
    if (unwritable.includes(file.name)) continue;
    const bytes = new Uint8Array(await file.blob.arrayBuffer());
    if (!isInsideFolder(reference, file.target)) throw new Error(OUTSIDE_DIR_ERROR + file.target);
    await writeFile(file.target, bytes);
    written += 1;
  }
  return { kind: 'saved', folder: chosen, written, skipped: unwritable };
}
