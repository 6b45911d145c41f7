// Steps the desktop benchmarks take in the workbench page, as page code.

/** The sidebar's Run button. */
export const RUN_BUTTON = '[data-pane="sidebar"] .run-button';

/** The ways a user starts a run: a click on the Run button, or Ctrl+Enter. */
export const RUN_WAYS = ['button', 'key'] as const;
export type RunWay = (typeof RUN_WAYS)[number];

/** What `startRun` needs of a driven page; Puppeteer's and Playwright's pages both have it. */
export interface UserPage {
  evaluate(code: string): Promise<unknown>;
  click(selector: string): Promise<void>;
  keyboard: { down(key: string): Promise<void>; press(key: string): Promise<void>; up(key: string): Promise<void> };
}

/** Starts a run as a user does: a real click on the Run button, or Ctrl+Enter with no field focused (a focused field keeps the key). */
export async function startRun(page: UserPage, way: RunWay): Promise<void> {
  if (way === 'button') return page.click(RUN_BUTTON);
  await page.evaluate('document.activeElement?.blur()');
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
}

/**
 * From now to the run's results panel, timed inside the page: resolves with the ms from now until the
 * results are shown and the Run button is free again. A report shown already is the previous run's: it
 * counts only after the run has been seen under way (that report gone, or the Run button busy).
 */
export const TIMED_RUN = `new Promise((resolve) => {
  const start = performance.now();
  const shown = () => document.querySelector('[data-pane="rail"] .results-head h3') !== null;
  const busy = () => document.querySelector('${RUN_BUTTON}')?.disabled === true;
  let started = !shown();
  const observer = new MutationObserver(() => {
    if (!shown() || busy()) started = true;
    else if (started) { observer.disconnect(); resolve(performance.now() - start); }
  });
  observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled'] });
})`;

/** Every rail row in view has its picture, as page code. */
export const RAIL_SHOWN = `(() => {
  const rail = document.querySelector('[data-pane="rail"] .pane-body');
  const box = rail.getBoundingClientRect();
  const rows = [...rail.querySelectorAll('.file-list > li')].filter((li) => {
    const r = li.getBoundingClientRect();
    return r.bottom > box.top && r.top < box.bottom;
  });
  return rows.length > 0 && rows.every((li) => { const img = li.querySelector('img.file-thumb'); return img && img.getAttribute('src') && img.complete; });
})()`;

/** Clear all and its question answered, then waits until the list is empty. */
export async function clearAll(page: { evaluate(code: string): Promise<unknown> }): Promise<void> {
  await page.evaluate(`(async () => {
    const danger = document.querySelector('[data-pane="rail"] .pane-head button.danger');
    if (!danger) return;
    danger.click();
    for (let i = 0; i < 100 && !document.querySelector('dialog[open] .qzk-btn-danger'); i++) await new Promise((r) => setTimeout(r, 50));
    document.querySelector('dialog[open] .qzk-btn-danger')?.click();
    for (let i = 0; i < 200 && document.querySelector('[data-pane="rail"] .file-list > li'); i++) await new Promise((r) => setTimeout(r, 50));
  })()`);
}
