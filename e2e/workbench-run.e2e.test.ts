import { readFile } from 'node:fs/promises';
import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright';
import {
  download,
  dropFiles,
  makeImages,
  pressRunKey,
  readCounters,
  samplePixels,
  setRange,
  useWorkbench,
  waitForReport,
  zipEntries,
} from './workbench-harness';
import { readPictureSize } from '../engine/picture-size';
import { waitFor } from '../test-support/wait';

const workbench = useWorkbench();

const inputNames = (page: Page) =>
  page.$$eval('[data-pane="rail"] .file-list:not(.results-list) > li .file-name', (els) => els.map((el) => el.textContent));
const resultNames = (page: Page) =>
  page.$$eval('[data-pane="rail"] .results-list > li .file-name', (els) => els.map((el) => el.textContent));

const sidebar = '[data-pane="sidebar"]';

describe('a run through the user path', () => {
  test('chooser and drop, JPEG at half size with a prefix, Ctrl+Enter, report, downloads, ZIP, removal', async () => {
    const { context, page } = await workbench.open();
    const [a, b] = await makeImages(page, [
      { name: 'a.png', width: 200, height: 100, left: '#e02020', right: '#2040e0' },
      { name: 'b.png', width: 120, height: 160, left: '#20a040', right: '#f0c020' },
    ]);
    const broken = { name: 'broken.jpg', mimeType: 'image/jpeg', buffer: Buffer.from('not really a jpeg') };
    const notImage = { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') };

    // Enter and Space on the focused drop zone open its chooser (counted here instead of opened).
    await page.$eval('.dropzone input[type="file"]', (input) => {
      (window as unknown as { chooserOpens: number }).chooserOpens = 0;
      input.addEventListener('click', (event) => {
        (window as unknown as { chooserOpens: number }).chooserOpens += 1;
        event.preventDefault();
      });
    });
    await page.focus('.dropzone');
    await page.keyboard.press('Enter');
    await page.keyboard.press(' ');
    expect(await page.evaluate(() => (window as unknown as { chooserOpens: number }).chooserOpens)).toBe(2);
    await page.setInputFiles('.dropzone input[type="file"]', [a, broken]);
    await dropFiles(page, [notImage, b]);
    expect(await inputNames(page)).toEqual(['a.png', 'broken.jpg', 'b.png']);

    await page.click(`${sidebar} .seg-col button:text-is("JPG")`);
    await page.selectOption('#resize', 'p50');
    await page.click(`${sidebar} details.adv > summary`);
    await page.selectOption('#rename-mode', 'prefix');
    await page.fill('#rename-only-prefix', 'out-');

    // The live render of the selected file has its own workers; they end before the run is counted.
    const runWorkersEnded = () =>
      waitFor(
        async () => {
          const counters = await readCounters(page);
          return counters.runEnded === counters.runStarted ? counters : undefined;
        },
        "every run's worker ended",
        { timeoutMs: 60_000, intervalMs: 100 },
      );
    await page.waitForSelector('[data-pane="canvas"] .rendering-hint', { state: 'detached' });
    await page.waitForSelector('[data-pane="canvas"] .compare-after:not([aria-busy])');
    const previewWorkers = await runWorkersEnded();
    // Two presses in one go: the second finds the first run going and starts nothing.
    await page.evaluate(() => {
      for (let i = 0; i < 2; i++) window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true, cancelable: true }));
    });
    await waitForReport(page, 'Results (2 ok, 1 failed)');

    // One pool for the run, each of its workers ended.
    const workers = await runWorkersEnded();
    const poolSize = await page.evaluate(() => Math.min(4, navigator.hardwareConcurrency || 2, 3));
    expect(workers.runStarted - previewWorkers.runStarted).toBe(poolSize);

    const errors = await page.$$eval('[data-pane="rail"] .errors p', (els) => els.map((el) => el.textContent ?? ''));
    expect(errors).toHaveLength(1);
    expect(errors[0].startsWith('broken.jpg:无法解码图片:')).toBe(true);
    expect(await resultNames(page)).toEqual(['out-a.jpg', 'out-b.jpg']);

    const rows = page.locator('[data-pane="rail"] .results-list > li');
    const first = await download(page, () => rows.nth(0).locator('button:text-is("Download")').click());
    expect(first.name).toBe('out-a.jpg');
    expect(readPictureSize(first.bytes)).toEqual({ width: 100, height: 50 });
    const second = await download(page, () => rows.nth(1).locator('button:text-is("Download")').click());
    expect(second.name).toBe('out-b.jpg');
    expect(readPictureSize(second.bytes)).toEqual({ width: 60, height: 80 });

    // The data URL goes to the clipboard; where the clipboard refuses, it is saved as a text file.
    const dataUrl = 'data:image/jpeg;base64,' + first.bytes.toString('base64');
    const copyButton = rows.nth(0).locator('button').nth(0);
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(workbench.url).origin });
    await copyButton.click();
    await expect.poll(() => copyButton.textContent(), { timeout: 20000 }).toBe('Copied');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(dataUrl);
    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
    });
    const text = await download(page, () => copyButton.click());
    expect(text.name).toMatch(/^base64-\d+\.txt$/);
    expect(text.bytes.toString()).toBe(dataUrl);
    await expect.poll(() => copyButton.textContent(), { timeout: 20000 }).toBe('Saved as text file');

    const zip = await download(page, () => page.click('[data-pane="rail"] .results-head button'));
    expect(zip.name).toMatch(/^morwick-\d+\.zip$/);
    const entries = zipEntries(zip.bytes);
    expect(entries.map((e) => [e.name, e.method])).toEqual([
      ['out-a.jpg', 0],
      ['out-b.jpg', 0],
    ]);
    expect(entries[0].data.equals(first.bytes)).toBe(true);
    expect(entries[1].data.equals(second.bytes)).toBe(true);

    // Removal asks first; cancelling keeps the file, confirming drops it and the stale report.
    await page.click('[data-pane="rail"] .file-list > li:nth-child(2)');
    await page.keyboard.press('Delete');
    await page.click('dialog.qzk-dialog button:text-is("Cancel")');
    expect(await page.locator('dialog.qzk-dialog').count()).toBe(0);
    await page.click('[data-pane="rail"] .file-list > li:nth-child(1) button[aria-label="Remove a.png"]');
    await expect.poll(() => page.locator('dialog.qzk-dialog').textContent(), { timeout: 20000 }).toContain('a.png');
    await page.click('dialog.qzk-dialog button:text-is("Remove")');
    expect(await inputNames(page)).toEqual(['broken.jpg', 'b.png']);
    expect(await page.locator('[data-pane="rail"] .results').count()).toBe(0);
    // The selection followed its file down one position.
    expect(await page.locator('[data-pane="rail"] .file-item.selected .file-name').textContent()).toBe('broken.jpg');
    await context.close();
  });
});

describe('HEIC inputs and the stitch', () => {
  test('HEIC converted for the run and the stitch, a broken one reported by name; stitch results under the canvas', async () => {
    const { context, page } = await workbench.open();
    const [a, b] = await makeImages(page, [
      { name: 'a.png', width: 100, height: 50, left: '#e02020', right: '#2040e0' },
      { name: 'b.png', width: 50, height: 100, left: '#20a040', right: '#f0c020' },
    ]);
    const heic = { name: 'quadrants.HEIC', mimeType: '', buffer: await readFile(new URL('../engine/fixtures/quadrants.heic', import.meta.url)) };
    const badHeic = { name: 'bad.heif', mimeType: '', buffer: Buffer.from('no picture in here') };
    await dropFiles(page, [a, heic, badHeic, b]);
    expect(await inputNames(page)).toEqual(['a.png', 'quadrants.HEIC', 'bad.heif', 'b.png']);

    await pressRunKey(page);
    await waitForReport(page, 'Results (3 ok, 1 failed)');
    expect(await resultNames(page)).toEqual(['a.webp', 'quadrants.webp', 'b.webp']);
    const heicMessage = 'bad.heif:This image format cannot be read — please use JPG/PNG instead';
    expect(await page.locator('[data-pane="rail"] .errors p').allTextContents()).toEqual([heicMessage]);
    // The row names the size of the file added, not that of the PNG made from it.
    expect(await page.locator('[data-pane="rail"] .results-list > li:has-text("quadrants.webp") .file-meta').last().textContent()).toMatch(/^767 B → /);

    // The stitch takes the converted picture and reports the broken file as the run does.
    const canvas = page.locator('[data-pane="canvas"]');
    await page.click('[data-pane="rail"] button:text-is("Vertical")');
    await expect.poll(() => canvas.locator('.results-list .file-name').allTextContents(), { timeout: 20000 }).toEqual(['stitched-3.webp']);
    // Common width 50: 100 x 50 -> 50 x 25, 64 x 48 -> 50 x 38, 50 x 100, two gaps of 8.
    expect(await canvas.locator('.results-list .file-meta').first().textContent()).toBe('50×179');
    expect(await canvas.locator('.errors p').allTextContents()).toEqual([heicMessage]);

    for (const name of ['quadrants.HEIC', 'bad.heif']) {
      await page.click(`[data-pane="rail"] button[aria-label="Remove ${name}"]`);
      await page.click('dialog.qzk-dialog button:text-is("Remove")');
    }
    await page.click('[data-pane="rail"] button:text-is("Horizontal")');
    await expect.poll(() => canvas.locator('.results-list .file-name').allTextContents(), { timeout: 20000 }).toEqual(['stitched-2.webp']);
    expect(await canvas.locator('.results-list .file-meta').first().textContent()).toBe('133×50');
    await page.click(`[data-pane="canvas"] button[aria-label="Close stitch result"]`);
    expect(await canvas.locator('.results').count()).toBe(0);
    await context.close();
  });
});

interface PanelCase {
  family: string;
  set(page: Page): Promise<void>;
  check(page: Page, output: { name: string; bytes: Buffer }, ico: { name: string; bytes: Buffer } | null): Promise<void>;
  ico?: boolean;
}

const RED = [230, 20, 20];
const BLUE = [20, 40, 230];
const near = (pixel: number[], rgb: number[]) => rgb.every((v, i) => Math.abs(pixel[i] - v) < 40);

const PANEL_CASES: PanelCase[] = [
  {
    family: 'export: PNG, custom long edge, ICO',
    ico: true,
    async set(page) {
      await page.click(`${sidebar} .seg-col button:text-is("PNG")`);
      await page.selectOption('#resize', 'custom');
      await page.fill('#resize-custom', '40');
      await page.click(`${sidebar} details.adv > summary`);
      await page.check(`${sidebar} details.adv .field.checks input[type="checkbox"]`);
    },
    async check(_page, output, ico) {
      expect(output.name).toBe('p.png');
      expect(readPictureSize(output.bytes)).toEqual({ width: 40, height: 20 });
      expect(ico?.name).toBe('p.ico');
      expect([...ico!.bytes.subarray(0, 6)]).toEqual([0, 0, 1, 0, 4, 0]);
    },
  },
  {
    family: 'transform: rotate 90',
    async set(page) {
      await page.click(`${sidebar} .tabs button:nth-child(3)`);
      await page.click(`${sidebar} .seg-col button:text-is("90°")`);
    },
    async check(page, output) {
      const { size, pixels } = await samplePixels(page, output.bytes, 'image/webp', [[20, 5], [20, 75]]);
      expect(size).toEqual({ width: 40, height: 80 });
      expect(near(pixels[0], RED) && near(pixels[1], BLUE)).toBe(true);
    },
  },
  {
    family: 'transform: mirror left and right',
    async set(page) {
      await page.click(`${sidebar} .tabs button:nth-child(3)`);
      await page.check(`${sidebar} .field.checks label:nth-child(1) input`);
    },
    async check(page, output) {
      const { pixels } = await samplePixels(page, output.bytes, 'image/webp', [[5, 20], [75, 20]]);
      expect(near(pixels[0], BLUE) && near(pixels[1], RED)).toBe(true);
    },
  },
  {
    family: 'adjust: black and white preset',
    async set(page) {
      await page.click(`${sidebar} .tabs button:nth-child(2)`);
      await page.click(`${sidebar} .seg-col button:nth-child(2)`);
    },
    async check(page, output) {
      const { pixels } = await samplePixels(page, output.bytes, 'image/webp', [[5, 20], [75, 20]]);
      for (const [r, g, bl] of pixels) expect(Math.max(r, g, bl) - Math.min(r, g, bl)).toBeLessThan(12);
    },
  },
  {
    family: 'adjust: brightness slider',
    async set(page) {
      await page.click(`${sidebar} .tabs button:nth-child(2)`);
      await setRange(page, '#adj-brightness', 20);
    },
    async check(page, output) {
      const { pixels } = await samplePixels(page, output.bytes, 'image/webp', [[5, 20]]);
      expect(pixels[0][0]).toBeLessThan(80);
    },
  },
  {
    family: 'watermark: tiled text at full opacity',
    async set(page) {
      await page.click(`${sidebar} .tabs button:nth-child(4)`);
      await page.click(`${sidebar} .seg-col button:nth-child(2)`);
      await page.fill('#wm-text', 'WWWW');
      await setRange(page, '#wm-opacity', 100);
    },
    async check(page, output) {
      const { whitest } = await samplePixels(page, output.bytes, 'image/webp', []);
      expect(whitest).toBeGreaterThan(180);
    },
  },
];

describe('each panel family reaches the output', () => {
  test('the untouched fixture has no white in it', async () => {
    const { context, page } = await workbench.open();
    const [p] = await makeImages(page, [{ name: 'p.png', width: 80, height: 40, left: 'rgb(230,20,20)', right: 'rgb(20,40,230)' }]);
    await dropFiles(page, [p]);
    await pressRunKey(page);
    await waitForReport(page, 'Results (1 ok)');
    const out = await download(page, () => page.click('[data-pane="rail"] .results-list button:text-is("Download")'));
    expect(out.name).toBe('p.webp');
    const { size, whitest, pixels } = await samplePixels(page, out.bytes, 'image/webp', [[5, 20], [75, 20]]);
    expect(size).toEqual({ width: 80, height: 40 });
    expect(whitest).toBeLessThan(60);
    expect(near(pixels[0], RED) && near(pixels[1], BLUE)).toBe(true);
    await context.close();
  });

  test.each(PANEL_CASES)('$family', async ({ set, check, ico }) => {
    const { context, page } = await workbench.open();
    const [p] = await makeImages(page, [{ name: 'p.png', width: 80, height: 40, left: 'rgb(230,20,20)', right: 'rgb(20,40,230)' }]);
    await dropFiles(page, [p]);
    await set(page);
    await pressRunKey(page);
    await waitForReport(page, 'Results (1 ok)');
    const row = page.locator('[data-pane="rail"] .results-list > li').first();
    const output = await download(page, () => row.locator('button:text-is("Download")').click());
    const icoFile = ico ? await download(page, () => row.locator('button:text-is("p.ico")').click()) : null;
    await check(page, output, icoFile);
    await context.close();
  });
});
