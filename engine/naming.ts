// Output file names: the input name with the output extension, optionally rewritten by a
// rename pattern and then cleaned so any file system can hold it.
import { resolveRename, type ResolvedRename } from './options';
import { extensionForFormat, trimSpace, type RenameOptions } from './records';

/** The longest cleaned name, in UTF-16 code units. */
export const MAX_NAME_LENGTH = 200;

export interface SplitName {
  stem: string;
  ext: string;
}

/** A leading dot (".hidden") is part of the stem, not an extension. */
export function splitFileName(name: string): SplitName {
  const dot = name.lastIndexOf('.');
  if (dot > 0) return { stem: name.slice(0, dot), ext: name.slice(dot + 1) };
  return { stem: name, ext: '' };
}

export function replaceExtension(name: string, format: string): string {
  return `${splitFileName(name).stem}.${extensionForFormat(format)}`;
}

/** `index` is the file's 0-based position in the run; only "sequence" uses it. */
export function applyRename(name: string, index: number, rename: RenameOptions): string {
  return renameOutput(name, index, resolveRename(rename));
}

/** Without a rename the name stays as it is, uncleaned. */
export function renameOutput(name: string, index: number, rename: ResolvedRename): string {
  if (rename.mode === 'none') return name;
  const { stem, ext } = splitFileName(name);
  const dotted = ext ? `.${ext}` : '';
  let candidate: string;
  switch (rename.mode) {
    case 'sequence':
      candidate = rename.prefix + String(rename.startIndex + index).padStart(rename.padding, '0') + dotted;
      break;
    case 'prefix':
      candidate = rename.prefix + stem + dotted;
      break;
    case 'suffix':
      candidate = stem + rename.suffix + dotted;
      break;
    case 'base':
      candidate = name;
  }
  return sanitizeFileName(candidate);
}

// Control characters and the characters Windows refuses in names.
const RESERVED = /[\u0000-\u001F<>:"|?*]/g;
const DOT_RUN = /\.{2,}/g;
const SEPARATORS = /[/\\]/g;

function cleanPart(part: string): string {
  return part.replace(RESERVED, '_').replace(DOT_RUN, '_');
}

function joinName(stem: string, ext: string): string {
  return ext ? `${stem}.${ext}` : stem;
}

export function sanitizeFileName(name: string): string {
  const split = splitFileName(name.replace(SEPARATORS, '_'));
  let stem = trimSpace(cleanPart(split.stem));
  const ext = cleanPart(split.ext);
  let joined = joinName(stem, ext);
  if (joined.length > MAX_NAME_LENGTH) {
    const room = ext ? Math.max(1, MAX_NAME_LENGTH - (ext.length + 1)) : MAX_NAME_LENGTH;
    stem = cutAt(stem, room);
    joined = joinName(stem, ext);
  }
  let end = joined.length;
  while (end > 0 && (joined[end - 1] === '.' || joined[end - 1] === ' ')) end -= 1;
  return joined.slice(0, end) || 'file';
}

/** Cuts to at most `length` code units without leaving half of a surrogate pair behind. */
function cutAt(text: string, length: number): string {
  const code = text.charCodeAt(length - 1);
  const splitsPair = length > 1 && code >= 0xd800 && code <= 0xdbff;
  return text.slice(0, splitsPair ? length - 1 : length);
}

/**
 * Names for writing a set of outputs side by side: a name already taken, in any letter case (a
 * case-insensitive file system keeps only one of a.webp and A.webp), gets " (2)", " (3)"… before its
 * extension.
 */
export function uniqueEntryNames(names: readonly string[]): string[] {
  const taken = new Set<string>();
  return names.map((name) => {
    const { stem, ext } = splitFileName(name);
    const dotted = ext ? `.${ext}` : '';
    let candidate = name;
    for (let n = 2; taken.has(candidate.toLowerCase()); n += 1) candidate = `${stem} (${n})${dotted}`;
    taken.add(candidate.toLowerCase());
    return candidate;
  });
}
