// HEIC input in the desktop program's own web view, whose page policy refuses WebAssembly and
// which cannot fetch its own assets: the decoder must still load in its worker and convert.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'puppeteer-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { ROOT, startProgram, type DesktopProgram } from './desktop-program';

let program: DesktopProgram;
let page: Page;

beforeAll(async () => {
  program = await startProgram({ prefix: 'heic-desktop-', ready: () => document.querySelector('.dropzone') });
  page = program.page;
});

afterAll(async () => {
  await program?.stop();
});

test('a HEIC file shows its live render and thumbnail, is converted and processed; a broken one is reported by name', async () => {
  const heic = (await readFile(join(ROOT, 'engine/fixtures/quadrants.heic'))).toString('base64');
  await page.evaluate(
    async (list) => {
      const transfer = new DataTransfer();
      const canvas = new OffscreenCanvas(8, 8);
      canvas.getContext('2d')!.fillRect(0, 0, 8, 8);
      const png = await canvas.convertToBlob({ type: 'image/png' });
      transfer.items.add(new File([png], 'a.png', { type: 'image/png' }));
      for (const f of list) transfer.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name));
      const zone = document.querySelector('.dropzone')!;
      zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    },
    [
      { name: 'quadrants.HEIC', base64: heic },
      { name: 'bad.heif', base64: btoa('no picture in here') },
    ],
  );
  // Selected, the HEIC file shows its live render over its converted source, and its rail row its picture.
  await page.evaluate(() => {
    const names = Array.from(document.querySelectorAll<HTMLElement>('[data-pane="rail"] .file-item .file-name'));
    names.find((e) => e.textContent === 'quadrants.HEIC')!.click();
  });
  const showsQuadrants = (selector: string) =>
    page.waitForFunction(
      (s) => {
        const el = document.querySelector(s);
        if (el instanceof HTMLImageElement) return el.complete && el.naturalWidth === 64 && el.naturalHeight === 48;
        return el instanceof HTMLCanvasElement && !el.hasAttribute('aria-busy') && el.width === 64 && el.height === 48;
      },
      { timeout: 60_000 },
      selector,
    );
  await showsQuadrants('[data-pane="canvas"] .compare-after');
  await showsQuadrants('[data-pane="canvas"] .compare-before .picture');
  await showsQuadrants('[data-pane="rail"] .file-item.selected img.file-thumb');
  expect(await page.evaluate(() => document.querySelector('[data-pane="canvas"] .render-error'))).toBeNull();

  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => document.querySelector('[data-pane="rail"] .results-list'), { timeout: 60_000 });
  const names = await page.evaluate(() =>
    Array.from(document.querySelectorAll('[data-pane="rail"] .results-list .file-name')).map((e) => e.textContent),
  );
  const errors = await page.evaluate(() => Array.from(document.querySelectorAll('[data-pane="rail"] .errors p')).map((e) => e.textContent));
  expect(names).toEqual(['a.webp', 'quadrants.webp']);
  // The row names the size of the file added, not that of the PNG made from it.
  const sizes = await page.evaluate(() =>
    Array.from(document.querySelectorAll('[data-pane="rail"] .results-list > li .file-meta.delta-down, [data-pane="rail"] .results-list > li .file-meta.delta-up')).map(
      (e) => e.textContent,
    ),
  );
  expect(sizes[1]).toMatch(/^767 B → /);
  expect(errors).toHaveLength(1);
  expect(errors[0]).toMatch(/^bad\.heif:/);
});
