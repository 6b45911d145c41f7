// Steps the desktop benchmarks take in the workbench page, as page code.

/** Run key to the results panel, timed inside the page: resolves with the ms from now to the results. */
export const TIMED_RUN = `new Promise((resolve) => {
  const start = performance.now();
  const observer = new MutationObserver(() => {
    const head = document.querySelector('[data-pane="rail"] .results-head h3');
    if (head) { observer.disconnect(); resolve(performance.now() - start); }
  });
  observer.observe(document.body, { childList: true, subtree: true });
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
