import { downloadZip } from 'client-zip';
import { uniqueEntryNames } from '../../engine/naming';
import { icoFileName } from '../format';
import { heldOutputs, type HeldResult } from './heldReport';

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

/** A ZIP blob of the main outputs still held, stored uncompressed (ZIP64 where sizes need it). */
export function zipResults(results: readonly HeldResult[], now = new Date()): Promise<Blob> {
  const outputs = heldOutputs(results);
  const names = uniqueEntryNames(outputs.map((output) => output.name));
  const entries = outputs.map((output, i) => ({ name: names[i], input: output.blob, lastModified: now }));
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

export async function saveResultsZip(results: readonly HeldResult[]): Promise<void> {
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

export function saveIco(result: HeldResult): void {
  const ico = result.ico?.blob;
  if (ico) saveBlob(ico, icoFileName(result.name));
}
