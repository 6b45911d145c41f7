import { expect, test } from 'vitest';
import type { Page } from 'playwright';
import { pressRunKey, useWorkbench, waitForReport } from './workbench-harness';

const workbench = useWorkbench();

type Counters = { liveUrls(): number; workers(): { started: number; ended: number } };
const counters = (page: Page) =>
  page.evaluate(() => {
    const wb = (window as unknown as { __wb: Counters }).__wb;
    return { liveUrls: wb.liveUrls(), ...wb.workers() };
  });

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
  const before = await counters(page);
  expect(before.ended).toBe(before.started);

  await pressRunKey(page);
  await waitForReport(page, `Results (${COUNT} ok)`);
  const first = await counters(page);
  expect(first.ended).toBe(first.started);

  await pressRunKey(page);
  await page.waitForFunction(() => document.querySelector('.run-button')?.hasAttribute('disabled') === false);
  await waitForReport(page, `Results (${COUNT} ok)`);
  const second = await counters(page);
  expect(second.ended).toBe(second.started);
  expect(second.started - first.started).toBe(first.started - before.started);
  // One URL per shown thumbnail plus the canvas's source, live render and batch result: a second run adds none.
  expect(first.liveUrls).toBeLessThanOrEqual(COUNT + 3);
  expect(second.liveUrls).toBe(first.liveUrls);

  await page.click('[data-pane="rail"] .pane-head button.danger');
  await page.click('dialog.qzk-dialog button.qzk-btn-danger');
  await expect.poll(async () => (await counters(page)).liveUrls, { timeout: 20000 }).toBe(0);
  await context.close();
});
