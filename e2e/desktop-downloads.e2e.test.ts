// A result's Download in the real program: Qt's save dialog asks where the file goes, starting
// in the download folder under the output's name; cancelling writes nothing.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { until } from './desktop-program';
import { startDesktop, type Desktop } from './folder-picker-harness';

const DIALOG = 'Save As.*';
let desktop: Desktop;
let downloads: string;
const work = mkdtempSync(join(tmpdir(), 'desktop-downloads-'));

beforeAll(async () => {
  desktop = await startDesktop();
  downloads = join(desktop.home, 'Downloads');
  mkdirSync(downloads);
  // One processed output, and the Blob behind each download kept for the comparison.
  await desktop.page.evaluate(async () => {
    const made = URL.createObjectURL;
    URL.createObjectURL = (blob: Blob) => {
      (window as unknown as { lastSaved: Blob }).lastSaved = blob;
      return made.call(URL, blob);
    };
    const canvas = new OffscreenCanvas(12, 8);
    canvas.getContext('2d')!.fillRect(0, 0, 12, 8);
    const transfer = new DataTransfer();
    transfer.items.add(new File([await canvas.convertToBlob({ type: 'image/png' })], 'a.png', { type: 'image/png' }));
    const zone = document.querySelector('.dropzone')!;
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await desktop.page.waitForFunction(() => document.querySelector('.file-list .file-name'), { timeout: 30_000 });
  await desktop.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await desktop.page.keyboard.down('Control');
  await desktop.page.keyboard.press('Enter');
  await desktop.page.keyboard.up('Control');
  await desktop.page.waitForFunction(() => document.querySelector('[data-pane="rail"] .results-list button'), { timeout: 60_000 });
});

afterAll(async () => {
  await desktop?.close();
  rmSync(work, { recursive: true, force: true });
});

/**
 * Presses the first result's Download; answers the bytes of the Blob it offers. The open save
 * dialog holds the page's calls into the program, so this settles only once it is answered.
 */
async function pressDownload(): Promise<Buffer> {
  const base64 = await desktop.page.evaluate(async () => {
    const kept = window as unknown as { lastSaved?: Blob };
    kept.lastSaved = undefined;
    const buttons = document.querySelectorAll<HTMLButtonElement>('[data-pane="rail"] .results-list button');
    [...buttons].find((b) => b.textContent === 'Download')!.click();
    const bytes = new Uint8Array(await kept.lastSaved!.arrayBuffer());
    return btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
  });
  return Buffer.from(base64, 'base64');
}

async function savedFile(path: string, size: number): Promise<Buffer> {
  await until(async () => existsSync(path) && statSync(path).size === size, `${path} with ${size} bytes`);
  return readFileSync(path);
}

test('a cancelled save writes nothing; a chosen path receives the output', async () => {
  const offered = pressDownload();
  await desktop.cancelPicker(DIALOG);
  const chosen = join(work, 'chosen name.webp');
  const again = pressDownload();
  await desktop.answerPicker(DIALOG, chosen);
  const bytes = await again;
  expect((await savedFile(chosen, bytes.length)).equals(bytes)).toBe(true);
  expect(bytes.equals(await offered)).toBe(true);
  expect(readdirSync(downloads)).toEqual([]);
  expect(readdirSync(work)).toEqual(['chosen name.webp']);
});

test('the dialog proposes the download folder and the output name', async () => {
  const offered = pressDownload();
  await desktop.acceptPicker(DIALOG);
  const bytes = await offered;
  expect((await savedFile(join(downloads, 'a.webp'), bytes.length)).equals(bytes)).toBe(true);
  expect(readdirSync(downloads)).toEqual(['a.webp']);
});
