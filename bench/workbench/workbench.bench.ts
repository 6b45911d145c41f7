// The user's path through the built workbench against the engine's own runBatch on the same photos and options.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'vitest';
import { wallpaperCopies } from '../support/wallpaper-photo';
import { DEFAULT_OPTIONS } from '../../workbench/options';
import { buildPage, launchChromium, openWorkbench, serveFolder } from '../../e2e/workbench-harness';

const PHOTO_COUNT = 24;
const ROUNDS = 5;
const OUT = process.env.WB_BENCH_OUT ?? join(tmpdir(), 'workbench-bench.txt');

// The best round of each: other load on the machine only ever adds time.
const best = (values: number[]) => Math.min(...values);

test('workbench run time against the engine alone', { timeout: 900000 }, async () => {
  const photoDir = await mkdtemp(join(tmpdir(), 'wb-photos-'));
  const pageDir = await buildPage();
  const engineDir = await buildPage(fileURLToPath(new URL('./engine-page', import.meta.url)));
  const files = await wallpaperCopies(photoDir, PHOTO_COUNT, 2);
  const workbench = await serveFolder(pageDir);
  const engine = await serveFolder(engineDir);
  const browser = await launchChromium();
  const options = { ...DEFAULT_OPTIONS, output: { ...DEFAULT_OPTIONS.output, resize: { mode: 'longest', value: 1920 } } };
  const uiTimes: number[] = [];
  const engineTimes: number[] = [];
  try {
    for (let round = 0; round < ROUNDS; round++) {
      const { context, page } = await openWorkbench(browser, workbench.url);
      await page.setInputFiles('.dropzone input[type="file"]', files);
      await page.selectOption('#resize', 'l1920');
      // Thumbnails settle first, as they would before a user reaches for the run key.
      await page.waitForFunction(() => {
        const rail = document.querySelector('[data-pane="rail"] .pane-body')!.getBoundingClientRect();
        const shown = [...document.querySelectorAll('img.file-thumb')].filter((img) => img.getBoundingClientRect().top < rail.bottom);
        return shown.length > 0 && shown.every((img) => (img as HTMLImageElement).complete);
      });
      const done = page.evaluate(
        () =>
          new Promise<number>((resolve) => {
            let start = 0;
            window.addEventListener('keydown', () => (start = performance.now()), { capture: true, once: true });
            const observer = new MutationObserver(() => {
              if (start && document.querySelector('[data-pane="rail"] .results-head')) {
                observer.disconnect();
                resolve(performance.now() - start);
              }
            });
            observer.observe(document.body, { childList: true, subtree: true });
          }),
      );
      await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
      await page.keyboard.press('Control+Enter');
      uiTimes.push(await done);
      await context.close();

      const ref = await browser.newPage();
      await ref.goto(engine.url);
      await ref.waitForFunction(() => document.title === 'ready');
      await ref.setInputFiles('#files', files);
      engineTimes.push(await ref.evaluate((o) => (window as unknown as { timeRunBatch(o: unknown): Promise<number> }).timeRunBatch(o), options));
      await ref.close();
    }
  } finally {
    await browser.close();
    await workbench.close();
    await engine.close();
    for (const dir of [photoDir, pageDir, engineDir]) await rm(dir, { recursive: true, force: true });
  }
  const ui = best(uiTimes);
  const ref = best(engineTimes);
  const lines = [
    `photos: ${PHOTO_COUNT} x 2560x1600 JPEG -> WebP q0.85, long edge 1920; best of ${ROUNDS} interleaved rounds`,
    `workbench, run key to last result: ${ui.toFixed(0)} ms (rounds: ${uiTimes.map((t) => t.toFixed(0)).join(', ')})`,
    `engine runBatch alone: ${ref.toFixed(0)} ms (rounds: ${engineTimes.map((t) => t.toFixed(0)).join(', ')})`,
    `ratio workbench/engine: ${(ui / ref).toFixed(3)} (goal <= 1.1)`,
  ];
  await writeFile(OUT, lines.join('\n') + '\n');
});
