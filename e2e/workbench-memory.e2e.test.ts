import { expect, test } from 'vitest';
import type { Page } from 'playwright';
import { RAIL_SHOWN } from '../bench/support/workbench-steps';
import { waitFor } from '../test-support/wait';
import { pressRunKey, readCounters, useWorkbench, waitForReport, type PageCounters } from './workbench-harness';

const workbench = useWorkbench();

// The worker that makes the shown picture's copy may stay, ready for the next picture.
const KEPT_WORKERS = 1;

/**
 * The counters once the page has settled: every run's worker ended, no other worker but the kept one,
 * the rail's rows in view showing their pictures, and every live URL one that a row, the canvas's
 * source, its live render or a batch result holds. A leak never settles.
 */
function settled(page: Page, what: string): Promise<PageCounters> {
  return waitFor(
    async () => {
      const [counters, shown, held] = await Promise.all([
        readCounters(page),
        page.evaluate(RAIL_SHOWN) as Promise<boolean>,
        page.evaluate(() => document.querySelectorAll('img.file-thumb[src]').length),
      ]);
      const otherWorkers = counters.started - counters.ended - (counters.runStarted - counters.runEnded);
      const atRest = counters.runEnded === counters.runStarted && otherWorkers <= KEPT_WORKERS;
      return atRest && shown && counters.liveUrls <= held + 3 ? counters : undefined;
    },
    what,
    { timeoutMs: 60_000, intervalMs: 100 },
  );
}

test('long runs keep object URLs and workers bounded', async () => {
  const { context, page } = await workbench.open();
  const COUNT = 300;
  // Small distinct pictures, made and dropped inside the page.
  await page.evaluate(async (count) => {
    const transfer = new DataTransfer();
    for (let i = 0; i < count; i++) {
      const canvas = new OffscreenCanvas(24, 16);
      const ctx = canvas.getContext('2d')!;
      ctx.fillStyle = `hsl(${i % 360} 70% 50%)`;
      ctx.fillRect(0, 0, 24, 16);
      const blob = await canvas.convertToBlob({ type: 'image/png' });
      transfer.items.add(new File([blob], `f${i}.png`, { type: 'image/png' }));
    }
    document.querySelector('.dropzone')!.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, COUNT);
  await expect.poll(() => page.locator('[data-pane="rail"] .file-list > li').count(), { timeout: 20000 }).toBe(COUNT);
  // The selected file's live render has its own worker; it settles before the runs are counted.
  await page.waitForSelector('[data-pane="canvas"] .canvas-meta:has-text("Live")');
  await page.waitForSelector('[data-pane="canvas"] .rendering-hint', { state: 'detached' });
  const before = await settled(page, 'the page at rest before the runs');

  await pressRunKey(page);
  await waitForReport(page, `Results (${COUNT} ok)`);
  const first = await settled(page, 'the page at rest after the first run');

  await pressRunKey(page);
  await page.waitForFunction(() => document.querySelector('.run-button')?.hasAttribute('disabled') === false);
  await waitForReport(page, `Results (${COUNT} ok)`);
  const second = await settled(page, 'the page at rest after the second run');
  // Each run starts its own pool, the same for both.
  expect(first.runStarted - before.runStarted).toBeGreaterThan(0);
  expect(second.runStarted - first.runStarted).toBe(first.runStarted - before.runStarted);
  // One URL per shown thumbnail plus the canvas's source, live render and batch result, however many runs.
  expect(first.liveUrls).toBeLessThanOrEqual(COUNT + 3);
  expect(second.liveUrls).toBeLessThanOrEqual(COUNT + 3);

  await page.click('[data-pane="rail"] .pane-head button.danger');
  await page.click('dialog.qzk-dialog button.qzk-btn-danger');
  await expect.poll(async () => (await readCounters(page)).liveUrls, { timeout: 20000 }).toBe(0);
  await context.close();
});
