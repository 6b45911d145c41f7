import { uniqueEntryNames } from '../engine/naming';
import type { ProcessResult } from '../engine/records';
import { translateText } from '../kit';
import { joinPath, pathExists, pickFolder, writeFile } from './native-services';

export const OUTSIDE_DIR_ERROR = 'refusing to write outside selected dir: ';

/** The comparison form of the chosen folder: trailing separators dropped, backslashes throughout. */
export function folderReference(chosen: string): string {
  const base = chosen.replace(/[/\\]+$/, '');
  return base.includes('\\') ? base : base.replace(/\//g, '\\');
}

export function isInsideFolder(reference: string, target: string): boolean {
  return (target.replace(/\//g, '\\') + '\\').startsWith(reference + '\\');
}

/** Files of the chosen folder that the save would replace: the folder as picked and their names there. */
export interface ReplaceQuestion {
  folder: string;
  names: string[];
}

/** Asks the user whether to replace them; true to go on. */
export type ConfirmReplace = (question: ReplaceQuestion) => Promise<boolean>;

/** The folder written into; the picker cancelled; or replacing declined, with nothing written. */
export type SaveAllOutcome = { kind: 'saved'; folder: string } | { kind: 'cancelled' } | { kind: 'declined' };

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
async function filesReplaced(reference: string, planned: readonly PlannedFile[]): Promise<string[]> {
  const replaced: string[] = [];
  for (const file of planned) {
    if (isInsideFolder(reference, file.target) && (await pathExists(file.target))) replaced.push(file.name);
  }
  return replaced;
}

/**
 * Writes every main output into a folder the user picks. Files already there of the same names are
 * replaced only once `confirmReplace` agrees; when it declines, nothing is written.
 */
export async function saveAllToFolder(
  results: ReadonlyArray<Pick<ProcessResult, 'name' | 'blob'>>,
  confirmReplace: ConfirmReplace,
): Promise<SaveAllOutcome> {
  const chosen = await pickFolder(translateText('native.chooseSaveTitle'));
  if (chosen === null) return { kind: 'cancelled' };
  const reference = folderReference(chosen);
  const planned = await planFiles(chosen, results);
  const replaced = await filesReplaced(reference, planned);
  if (replaced.length > 0 && !(await confirmReplace({ folder: chosen, names: replaced }))) return { kind: 'declined' };
  for (const file of planned) {
    const bytes = new Uint8Array(await file.blob.arrayBuffer());
    if (!isInsideFolder(reference, file.target)) throw new Error(OUTSIDE_DIR_ERROR + file.target);
    await writeFile(file.target, bytes);
  }
  return { kind: 'saved', folder: chosen };
}
