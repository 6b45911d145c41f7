// Live render in the built workbench: the last option change to the new "after" picture decoded on screen,
// against processImage alone in a worker on the same 12-megapixel photo and options; then URLs and heap over 200 changes.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Page } from 'playwright';
import { test } from 'vitest';
import type { ProcessOptions } from '../../engine/records';
import { scaledPhoto, wallpaper } from '../support/wallpaper-photo';
import { buildPage, openWorkbench, serveFolder, setRange } from '../../e2e/workbench-harness';
import { DEFAULT_OPTIONS } from '../../workbench/options';
import { BATCH_TEXT_WATERMARK } from '../../workbench/panels/choices';

const ROUNDS = 5;
const WIDTH = 4380;
const HEIGHT = 2738;
const OUT = process.env.LIVE_BENCH_OUT ?? join(tmpdir(), 'live-render-bench.txt');

const settled = (page: Page) =>
  page.waitForFunction(() => document.querySelector('[data-pane="canvas"] .rendering-hint') === null && document.querySelector('canvas.compare-after:not([aria-busy])') !== null, undefined, {
    timeout: 120000,
  });

/** Moves the brightness slider once and waits until the new "after" picture is decoded. */
function timeOneChange(page: Page, value: number): Promise<number> {
  return page.evaluate(
    (v) =>
      new Promise<number>((resolve) => {
        // The new render is decoded for the canvas, which is busy meanwhile, then drawn.
        let decoding = false;
        const slider = document.querySelector<HTMLInputElement>('#adj-brightness')!;
        const observer = new MutationObserver(() => {
          const after = document.querySelector('canvas.compare-after');
          if (!after) return;
          if (after.hasAttribute('aria-busy')) decoding = true;
          else if (decoding) {
            observer.disconnect();
            requestAnimationFrame(() => resolve(performance.now() - start));
          }
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-busy'] });
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(slider, String(v));
        const start = performance.now();
        slider.dispatchEvent(new Event('input', { bubbles: true }));
      }),
    value,
  );
}

async function memory(page: Page): Promise<{ urls: number; heap: number }> {
  return page.evaluate(async () => {
    for (let i = 0; i < 3; i++) {
      (globalThis as unknown as { gc?: () => void }).gc?.();
      await new Promise((r) => setTimeout(r, 100));
    }
    const wb = (window as unknown as { __wb: { liveUrls(): number } }).__wb;
    return { urls: wb.liveUrls(), heap: (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize };
  });
}

test('live render latency against processImage alone; URLs and heap over 200 changes', { timeout: 900000 }, async () => {
  const dir = await mkdtemp(join(tmpdir(), 'live-bench-'));
  const pageDir = await buildPage();
  const engineDir = await buildPage(fileURLToPath(new URL('./engine-page', import.meta.url)));
  const workbench = await serveFolder(pageDir);
  const engine = await serveFolder(engineDir);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--js-flags=--expose-gc', '--enable-precise-memory-info'],
  });
  const photo = join(dir, 'photo-12mp.jpg');
  const latencies: number[] = [];
  const engineTimes: number[] = [];
  let afterOne = { urls: 0, heap: 0 };
  let after200 = { urls: 0, heap: 0 };
  try {
    const { context, page } = await openWorkbench(browser, workbench.url);
    await scaledPhoto(page, await wallpaper(), photo, { width: WIDTH, height: HEIGHT, smoothing: 'high' });
    await page.setInputFiles('.dropzone input[type="file"]', [photo]);
    await page.click('[data-pane="sidebar"] [role="tab"]:nth-child(4)');
    await page.click('[data-pane="sidebar"] .seg-col button:nth-child(2)');
    await page.click('[data-pane="sidebar"] [role="tab"]:nth-child(2)');
    await setRange(page, '#adj-brightness', 120);
    await settled(page);
    const ref = await browser.newPage();
    await ref.goto(engine.url);
    await ref.waitForFunction(() => document.title === 'ready');
    await ref.setInputFiles('#files', photo);
    // Interleaved rounds, so load on the machine falls on both alike.
    for (let round = 0; round < ROUNDS; round++) {
      const brightness = 121 + round;
      latencies.push(await timeOneChange(page, brightness));
      await settled(page);
      const options: ProcessOptions = { ...DEFAULT_OPTIONS, adjust: { brightness }, watermark: { ...BATCH_TEXT_WATERMARK } };
      engineTimes.push(await ref.evaluate((o) => (window as unknown as { timeProcessImage(o: unknown): Promise<number> }).timeProcessImage(o), options));
    }
    await ref.close();

    await setRange(page, '#adj-brightness', 60);
    await settled(page);
    afterOne = await memory(page);
    for (let i = 0; i < 200; i++) {
      await setRange(page, '#adj-brightness', 30 + (i % 170));
      // At the end of every fifty, let the render land so pictures are replaced too.
      if (i % 50 === 49) await settled(page);
      else await page.waitForTimeout(15);
    }
    await settled(page);
    after200 = await memory(page);
    await context.close();
  } finally {
    await browser.close();
    await workbench.close();
    await engine.close();
    for (const d of [dir, pageDir, engineDir]) await rm(d, { recursive: true, force: true });
  }
  const best = (values: number[]) => Math.min(...values);
  const latency = best(latencies);
  const ref = best(engineTimes);
  const mb = (bytes: number) => (bytes / 1048576).toFixed(1);
  const lines = [
    `photo: ${WIDTH}x${HEIGHT} JPEG (a wallpaper scaled up); brightness, tiled text watermark, WebP q0.85; best of ${ROUNDS} interleaved rounds`,
    `live render, change to new picture decoded: ${latency.toFixed(0)} ms (rounds: ${latencies.map((t) => t.toFixed(0)).join(', ')})`,
    `processImage alone in a worker: ${ref.toFixed(0)} ms (rounds: ${engineTimes.map((t) => t.toFixed(0)).join(', ')})`,
    `ratio (latency - 250 ms) / engine: ${((latency - 250) / ref).toFixed(3)} (goal <= 1.2)`,
    `page object URLs after 1 change: ${afterOne.urls}, after 200: ${after200.urls} (one is the rail thumbnail; editor goal <= 2)`,
    `JS heap after 1 change: ${mb(afterOne.heap)} MB, after 200: ${mb(after200.heap)} MB, growth ${mb(after200.heap - afterOne.heap)} MB (goal < 20 MB)`,
  ];
  await writeFile(OUT, lines.join('\n') + '\n');
});
