import { uniqueEntryNames } from '../engine/naming';
import type { ProcessResult } from '../engine/records';
import { translateText } from '../kit';
import { joinPath, pickFolder, writeFile } from './native-services';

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
 * Writes every main output into a folder the user picks; null when the picker is cancelled. Outputs of
 * one save never replace each other: a repeated name gets the suffix the ZIP gives it.
 */
export async function saveAllToFolder(
  results: ReadonlyArray<Pick<ProcessResult, 'name' | 'blob'>>,
): Promise<string | null> {
  const chosen = await pickFolder(translateText('native.chooseSaveTitle'));
  if (chosen === null) return null;
  const reference = folderReference(chosen);
  const names = uniqueEntryNames(results.map((result) => result.name));
  for (const [i, result] of results.entries()) {
    const bytes = new Uint8Array(await result.blob.arrayBuffer());
    const target = await joinPath(chosen, names[i]);
    if (!isInsideFolder(reference, target)) throw new Error(OUTSIDE_DIR_ERROR + target);
    await writeFile(target, bytes);
  }
  return chosen;
}
