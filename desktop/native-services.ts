// The shell services the desktop bridge uses, one awaited command each.
import { invoke } from './bridge';

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

/** The folder picker: the chosen path, or null when the user cancelled. */
export async function pickFolder(title: string): Promise<string | null> {
  const options = Object.freeze({ directory: true, multiple: false, title });
  const answer = await invoke('plugin:dialog|open', { options });
  return typeof answer === 'string' ? answer : null;
}

export async function readDir(path: string): Promise<DirEntry[]> {
  return (await invoke('plugin:fs|read_dir', { path })) as DirEntry[];
}

/** What is at the path (a link followed as a write there would follow it): a file, a folder, something else, or nothing (null). */
export type PathKind = 'file' | 'directory' | 'other' | null;

export async function pathKind(path: string): Promise<PathKind> {
  const answer = await invoke('plugin:fs|exists', { path, kind: true });
  return answer === 'file' || answer === 'directory' || answer === 'other' ? answer : null;
}

export async function joinPath(folder: string, name: string): Promise<string> {
  return (await invoke('plugin:path|join', { paths: [folder, name] })) as string;
}

/** A file's bytes as a Blob, the form a File is made of. */
export async function readFile(path: string): Promise<Blob> {
  const answer = await invoke('plugin:fs|read_file', { path }, { answer: 'blob' });
  return answer instanceof Blob ? answer : new Blob([toBytes(answer) as BlobPart]);
}

export async function writeFile(path: string, bytes: Uint8Array): Promise<void> {
  await invoke('plugin:fs|write_file', undefined, {
    body: bytes,
    headers: { path: encodeURIComponent(path), options: JSON.stringify({}) },
  });
}

// The service may answer a byte buffer or a plain list of numbers.
function toBytes(answer: unknown): Uint8Array {
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new TypeError('read_file answered something other than bytes');
}

/** A line in the back end's log; its own failure is ignored. */
export async function debugLog(msg: string): Promise<void> {
  await invoke('debug_log', { msg }).catch(() => undefined);
}
