// Drawing a selection on the single-image stage of the built workbench, with real mouse input on a
// 24-megapixel photo: time from each pointer move to the committed and laid-out selection, against a
// bare requestAnimationFrame tick measured in the same page.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'vitest';
import { scaledPhoto, wallpaper } from '../support/wallpaper-photo';
import { buildPage, launchChromium, openWorkbench, serveFolder } from '../../e2e/workbench-harness';

const MOVES = 300;
const WIDTH = 6000;
const HEIGHT = 4000;
const OUT = process.env.GESTURE_BENCH_OUT ?? join(tmpdir(), 'gesture-bench.txt');

const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

test('gesture cost against a bare animation frame', { timeout: 900000 }, async () => {
  const dir = await mkdtemp(join(tmpdir(), 'gesture-bench-'));
  const pageDir = await buildPage();
  const served = await serveFolder(pageDir);
  const browser = await launchChromium();
  const photo = join(dir, 'photo-24mp.jpg');
  let moves: number[] = [];
  let frames: number[] = [];
  let pictureChanges = 0;
  let workersDuring = 0;
  try {
    const { context, page } = await openWorkbench(browser, served.url);
    await scaledPhoto(page, await wallpaper(), photo, { width: WIDTH, height: HEIGHT });
    await page.setInputFiles('.dropzone input[type="file"]', [photo]);
    await page.click('.mode-switch button:nth-child(2)');
    await page.waitForFunction(
      () => {
        const picture = document.querySelector<HTMLCanvasElement>('.region-stage > canvas');
        return !!picture && picture.width > 0 && !picture.hasAttribute('aria-busy') && document.querySelector('.image-box') !== null && document.querySelector('.rendering-hint') === null &&
          !!document.querySelector('.canvas-meta')?.textContent?.includes('Live');
      },
      undefined,
      { timeout: 180000 },
    );
    await page.evaluate(() => {
      const state = { pending: [] as number[], samples: [] as number[], srcChanges: 0 };
      (window as unknown as { __gesture: typeof state }).__gesture = state;
      window.addEventListener('pointermove', () => state.pending.push(performance.now()), { capture: true });
      const box = document.querySelector('.image-box')!;
      new MutationObserver(() => {
        box.getBoundingClientRect();
        void (document.body as HTMLElement).offsetHeight;
        const now = performance.now();
        for (const t of state.pending) state.samples.push(now - t);
        state.pending = [];
      }).observe(box, { subtree: true, childList: true, attributes: true });
      // A new picture on the stage is decoded first, which marks the canvas busy.
      const picture = document.querySelector('.region-stage > canvas')!;
      new MutationObserver(() => {
        if (picture.hasAttribute('aria-busy')) state.srcChanges += 1;
      }).observe(picture, { attributes: true, attributeFilter: ['aria-busy'] });
    });
    const workers = () => page.evaluate(() => (window as unknown as { __wb: { workers(): { started: number } } }).__wb.workers().started);
    const before = await workers();
    const box = (await page.locator('.image-box').boundingBox())!;
    const x0 = box.x + box.width * 0.1;
    const y0 = box.y + box.height * 0.1;
    await page.mouse.move(x0, y0);
    await page.mouse.down();
    // Only the moves of the gesture itself count.
    await page.waitForTimeout(100);
    await page.evaluate(() => ((window as unknown as { __gesture: { samples: number[] } }).__gesture.samples = []));
    for (let i = 1; i <= MOVES; i++) {
      const f = i / MOVES;
      await page.mouse.move(x0 + box.width * 0.8 * f, y0 + box.height * 0.7 * Math.sin(f * Math.PI * 0.5));
    }
    // Let the last move land, then read the figures before the release commits the crop.
    await page.waitForTimeout(300);
    const read = await page.evaluate(() => (window as unknown as { __gesture: { samples: number[]; srcChanges: number } }).__gesture);
    moves = read.samples;
    pictureChanges = read.srcChanges;
    workersDuring = (await workers()) - before;
    await page.mouse.up();
    frames = await page.evaluate(
      (count) =>
        new Promise<number[]>((resolve) => {
          const gaps: number[] = [];
          let last = 0;
          const tick = (now: number) => {
            if (last) gaps.push(now - last);
            last = now;
            if (gaps.length < count) requestAnimationFrame(tick);
            else resolve(gaps);
          };
          requestAnimationFrame(tick);
        }),
      MOVES,
    );
    await context.close();
  } finally {
    await browser.close();
    await served.close();
    for (const d of [dir, pageDir]) await rm(d, { recursive: true, force: true });
  }
  const lines = [
    `photo: ${WIDTH}x${HEIGHT} JPEG (a wallpaper scaled up), single-image stage, crop tool; ${MOVES} real mouse moves while drawing`,
    `pointer move to committed selection: p50 ${percentile(moves, 50).toFixed(2)} ms, p95 ${percentile(moves, 95).toFixed(2)} ms over ${moves.length} moves (goal p95 < 16 ms)`,
    `bare requestAnimationFrame tick: p50 ${percentile(frames, 50).toFixed(2)} ms, p95 ${percentile(frames, 95).toFixed(2)} ms`,
    `ratio p95 move / p50 frame: ${(percentile(moves, 95) / percentile(frames, 50)).toFixed(3)}`,
    `during the gesture: live picture changes ${pictureChanges}, renders started ${workersDuring} (goal 0 and 0)`,
  ];
  await writeFile(OUT, lines.join('\n') + '\n');
});
