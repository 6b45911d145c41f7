// A run's outputs in the desktop program's own web view: their bytes live in the program's process,
// where the page's collector never sees them, so the page has them collected when it lets them go.
import type { Page } from 'puppeteer-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { clearAll } from '../bench/support/workbench-steps';
import { startProgram, until, type DesktopProgram } from './desktop-program';

let program: DesktopProgram;
let page: Page;

beforeAll(async () => {
  program = await startProgram({ prefix: 'outputs-desktop-', ready: () => document.querySelector('.dropzone') });
  page = program.page;
});

afterAll(async () => {
  await program?.stop();
});

declare global {
  interface Window {
    outputRefs: WeakRef<Blob>[];
    collections: number;
  }
}

// The engine's collector, as the page finds it.
type Collector = { gc?: () => void };

test('the page has the outputs of a run collected once Clear all lets them go', async () => {
  // The program's engine offers the collector; each call the page makes is counted.
  expect(await page.evaluate(() => typeof (window as Collector).gc)).toBe('function');
  // Every output the engine's workers answer with, held weakly.
  await page.evaluate(() => {
    const collect = (window as Collector).gc!;
    window.collections = 0;
    (window as Collector).gc = () => {
      window.collections += 1;
      collect();
    };
    window.outputRefs = [];
    const Native = window.Worker;
    window.Worker = class extends Native {
      constructor(url: string | URL, options?: WorkerOptions) {
        super(url, options);
        this.addEventListener('message', (event: MessageEvent) => {
          const blob = (event.data as { result?: { blob?: unknown } } | null)?.result?.blob;
          if (blob instanceof Blob) window.outputRefs.push(new WeakRef(blob));
        });
      }
    };
  });
  await page.evaluate(async () => {
    const transfer = new DataTransfer();
    for (let i = 0; i < 4; i++) {
      const canvas = new OffscreenCanvas(640, 400);
      const ctx = canvas.getContext('2d')!;
      ctx.fillStyle = `hsl(${i * 80} 70% 50%)`;
      ctx.fillRect(0, 0, 640, 400);
      transfer.items.add(new File([await canvas.convertToBlob({ type: 'image/png' })], `p${i}.png`, { type: 'image/png' }));
    }
    const zone = document.querySelector('.dropzone')!;
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => document.querySelector('[data-pane="rail"] .results-list'));
  // The run's outputs, and the live render of the file on show.
  expect(await page.evaluate(() => window.outputRefs.length)).toBeGreaterThanOrEqual(4);
  const before = await page.evaluate(() => window.collections);

  await clearAll(page);
  await until(() => page.evaluate((seen) => window.collections > seen, before), 'the page asks for a collection');
  await until(() => page.evaluate(() => window.outputRefs.every((ref) => ref.deref() === undefined)), 'every output is collected');
});
