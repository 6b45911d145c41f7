import { downloadZip } from 'client-zip';
import { uniqueEntryNames } from '../../engine/naming';
import type { ProcessResult } from '../../engine/records';
import { icoFileName } from '../format';

const URL_LIFETIME_MS = 1000;

/** Offers the blob as a file download; the object URL lives one second. */
export function saveBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), URL_LIFETIME_MS);
}

/** A ZIP blob of the main outputs, stored uncompressed (ZIP64 where sizes need it). */
export function zipResults(results: readonly ProcessResult[], now = new Date()): Promise<Blob> {
  const names = uniqueEntryNames(results.map((result) => result.name));
  const entries = results.map((result, i) => ({ name: names[i], input: result.blob, lastModified: now }));
  return collect(downloadZip(entries).body!);
}

// Read by hand rather than through Response.blob(), which replaces any failure with "Failed to fetch".
async function collect(stream: ReadableStream<Uint8Array>): Promise<Blob> {
  const reader = stream.getReader();
  const parts: BlobPart[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return new Blob(parts, { type: 'application/zip' });
    parts.push(value as Uint8Array<ArrayBuffer>);
  }
}

export async function saveResultsZip(results: readonly ProcessResult[]): Promise<void> {
  const now = new Date();
  const zip = await zipResults(results, now);
  saveBlob(new Blob([zip], { type: 'application/zip' }), `morwick-${now.getTime()}.zip`);
}

export function readDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      if (typeof reader.result === 'string') resolve(reader.result);
      else reject(new Error('读取数据失败'));
    };
    reader.onerror = () => reject(new Error('读取数据失败'));
    reader.readAsDataURL(blob);
  });
}

export type CopyOutcome = 'copied' | 'downloaded';

/** Copies the blob as a data URL; where the clipboard refuses, saves the text as a file instead. */
export async function copyDataUrl(blob: Blob): Promise<CopyOutcome> {
  const text = await readDataUrl(blob);
  try {
    await navigator.clipboard.writeText(text);
    return 'copied';
  } catch {
    saveBlob(new Blob([text], { type: 'text/plain' }), `base64-${Date.now()}.txt`);
    return 'downloaded';
  }
}

export function saveIco(result: ProcessResult): void {
  if (result.ico) saveBlob(result.ico, icoFileName(result.name));
}
