import { translateText } from '../kit';
import { IMPORT_EXTENSIONS, lowerExtension, mimeForName } from './file-types';
import { debugLog, joinPath, pickFolder, readDir, readFile } from './native-services';

/** Every image below a folder the user picks; empty when the picker is cancelled. */
export async function importFolder(): Promise<File[]> {
  const path = await pickFolder(translateText('native.chooseFolderTitle'));
  if (path === null) return [];
  const files: File[] = [];
  await collectImages(path, files);
  return files;
}

/** Depth first in listing order, one service call at a time. */
export async function collectImages(folder: string, list: File[]): Promise<void> {
  const entries = await readDir(folder);
  for (const entry of entries) {
    const path = await joinPath(folder, entry.name);
    if (entry.isDirectory) {
      await collectImages(path, list);
    } else if (IMPORT_EXTENSIONS.has(lowerExtension(entry.name))) {
      const bytes = await readEntry(path, entry.isFile);
      if (bytes) list.push(new File([bytes], entry.name, { type: mimeForName(entry.name) }));
    }
  }
}

// A link the shell refuses (it leads out of the folder) or a special file such as a pipe is
// left out with a log line; a plain file that cannot be read still fails the import.
async function readEntry(path: string, isFile: boolean): Promise<Blob | null> {
  try {
    return await readFile(path);
  } catch (error) {
    if (isFile) throw error;
    await debugLog(`folder import: skipped ${path}: ${String(error)}`);
    return null;
  }
}
