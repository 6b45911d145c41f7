// Extension and type rules for files that the desktop bridge reads from disk.
import { splitFileName } from '../engine/naming';

export const IMPORT_EXTENSIONS: ReadonlySet<string> = new Set([
  '.png',
  '.jpg',
  '.jpeg',
  '.webp',
  '.bmp',
  '.gif',
]);

const MIME_BY_EXTENSION: Readonly<Record<string, string>> = {
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.bmp': 'image/bmp',
  '.gif': 'image/gif',
  '.heic': 'image/heic',
  '.heif': 'image/heif',
};

/** From the last "." to the end, lower-cased; "" when there is no dot or the only dot leads the name. */
export function lowerExtension(name: string): string {
  return name.slice(splitFileName(name).stem.length).toLowerCase();
}

export function mimeForName(name: string): string {
  const ext = lowerExtension(name);
  return Object.prototype.hasOwnProperty.call(MIME_BY_EXTENSION, ext)
    ? MIME_BY_EXTENSION[ext]
    : 'application/octet-stream';
}
