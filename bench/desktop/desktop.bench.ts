// The workbench in the desktop program (offscreen, file input and run key) against the same dist/ in
// headless Chromium and against cwebp in 4 processes, interleaved round by round, the program once with its
// rail thumbnails hidden as the reference for its run's CPU time; then the program's memory (Pss summed over
// its process tree) at idle, with DESKTOP_BENCH_PHOTOS photos (96 unless set) listed, at a run's peak and after Clear all.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { test } from 'vitest';
import { wallpaperCopies } from '../support/wallpaper-photo';
import { processPssMiB, treeCpuSeconds, treePssMiB } from '../support/process-tree';
import type { Page as DesktopPage } from 'puppeteer-core';
import type { Page as HeadlessPage } from 'playwright';
import { ROOT, startProgram } from '../../e2e/desktop-program';
import { launchChromium, openWorkbench, serveFolder } from '../../e2e/workbench-harness';

const run = promisify(execFile);
const SPEED_PHOTOS = 48;
const MEMORY_PHOTOS = Number(process.env.DESKTOP_BENCH_PHOTOS ?? 96);
const ROUNDS = Number(process.env.DESKTOP_BENCH_ROUNDS ?? 3);
const OUT = process.env.DESKTOP_BENCH_OUT ?? join(tmpdir(), 'desktop-bench.txt');
const INPUT = '.app > input[type="file"]';

// Run key to the results panel, timed inside the page.
const timedRun = `new Promise((resolve) => {
  const start = performance.now();
  const observer = new MutationObserver(() => {
    const head = document.querySelector('[data-pane="rail"] .results-head h3');
    if (head) { observer.disconnect(); resolve(performance.now() - start); }
  });
  observer.observe(document.body, { childList: true, subtree: true });
})`;

// One photo scaled to 1920x1200 and encoded to WebP 0.85, five times: the median encode in ms, for a
// canvas with and without an alpha channel. In a worker where the page allows one made from a blob,
// otherwise on the page thread (same encoder).
const PROBE = `async function probe(blob) {
  const bitmap = await createImageBitmap(blob);
  const out = {};
  for (const alpha of [true, false]) {
    const times = [];
    for (let i = 0; i < 5; i++) {
      const canvas = new OffscreenCanvas(1920, 1200);
      const ctx = canvas.getContext('2d', { alpha });
      ctx.imageSmoothingQuality = 'high';
      ctx.drawImage(bitmap, 0, 0, 1920, 1200);
      const t0 = performance.now();
      await canvas.convertToBlob({ type: 'image/webp', quality: 0.85 });
      times.push(performance.now() - t0);
      canvas.width = 0;
    }
    times.sort((a, b) => a - b);
    out[alpha ? 'alpha' : 'opaque'] = Math.round(times[2]);
  }
  bitmap.close();
  return out;
}`;
const encodeProbe = (base64: string) => `(async () => {
  ${PROBE}
  const blob = new Blob([Uint8Array.from(atob('${base64}'), (c) => c.charCodeAt(0))], { type: 'image/jpeg' });
  const inWorker = await new Promise((resolve) => {
    try {
      const code = probe.toString() + '; self.onmessage = async (e) => postMessage(await probe(e.data));';
      const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
      worker.onmessage = (e) => { worker.terminate(); resolve({ ...e.data, where: 'worker' }); };
      worker.onerror = () => { worker.terminate(); resolve(null); };
      worker.postMessage(blob);
    } catch {
      resolve(null);
    }
  });
  return inWorker ?? { ...(await probe(blob)), where: 'page' };
})()`;

// The outputs' bytes as the results summary states them ("… → 40.1 MB (…)"), in bytes.
const OUTPUT_BYTES = `(() => {
  const text = document.querySelector('[data-pane="rail"] .results-summary')?.textContent ?? '';
  const sizes = [...text.matchAll(/([\\d.]+) (B|KB|MB|GB)/g)];
  const last = sizes[sizes.length - 1];
  return last ? Number(last[1]) * 1024 ** ['B', 'KB', 'MB', 'GB'].indexOf(last[2]) : 0;
})()`;

async function clearAll(page: { evaluate(code: string): Promise<unknown> }): Promise<void> {
  await page.evaluate(`(async () => {
    const danger = document.querySelector('[data-pane="rail"] .pane-head button.danger');
    if (!danger) return;
    danger.click();
    for (let i = 0; i < 100 && !document.querySelector('dialog[open] .qzk-btn-danger'); i++) await new Promise((r) => setTimeout(r, 50));
    document.querySelector('dialog[open] .qzk-btn-danger')?.click();
    for (let i = 0; i < 200 && document.querySelector('[data-pane="rail"] .file-list > li'); i++) await new Promise((r) => setTimeout(r, 50));
  })()`);
}

// Hidden thumbnails are never near the rail's visible area, so none is made.
const HIDE_THUMBS = `document.head.append(Object.assign(document.createElement('style'), { id: 'bench-no-thumbs', textContent: '.file-thumb { display: none !important; }' }))`;
const SHOW_THUMBS = `document.getElementById('bench-no-thumbs')?.remove()`;

/** The run's time in ms and the CPU seconds the program's processes used for it; the files are added and the run started at once. */
async function desktopRound(page: DesktopPage, pid: number, files: string[], thumbs: boolean): Promise<{ ms: number; cpu: number }> {
  if (!thumbs) await page.evaluate(HIDE_THUMBS);
  const cpuBefore = treeCpuSeconds(pid);
  await (await page.$(INPUT))!.uploadFile(...files);
  await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, { timeout: 60000 }, files.length);
  await page.select('#resize', 'l1920');
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  const done = page.evaluate(timedRun) as Promise<number>;
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  const ms = await done;
  const cpu = treeCpuSeconds(pid) - cpuBefore;
  await clearAll(page);
  if (!thumbs) await page.evaluate(SHOW_THUMBS);
  return { ms, cpu };
}

async function headlessRound(page: HeadlessPage, files: string[]): Promise<number> {
  await page.setInputFiles(INPUT, files);
  await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, files.length, { timeout: 60000 });
  await page.selectOption('#resize', 'l1920');
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  const done = page.evaluate(timedRun) as Promise<number>;
  await page.keyboard.press('Control+Enter');
  const ms = await done;
  await clearAll(page);
  return ms;
}

async function cwebpRound(files: string[], outDir: string): Promise<number> {
  const start = performance.now();
  let next = 0;
  const lane = async () => {
    while (next < files.length) {
      const i = next++;
      await run('cwebp', ['-quiet', '-q', '85', '-resize', '1920', '0', files[i], '-o', join(outDir, `${i}.webp`)]);
    }
  };
  await Promise.all([lane(), lane(), lane(), lane()]);
  return performance.now() - start;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

test('desktop program against headless Chromium and cwebp', async () => {
  const work = await mkdtemp(join(tmpdir(), 'desktop-bench-'));
  const files = await wallpaperCopies(work, Math.max(MEMORY_PHOTOS, SPEED_PHOTOS), 4);
  const speedFiles = files.slice(0, SPEED_PHOTOS);
  const outDir = await mkdtemp(join(tmpdir(), 'desktop-bench-cwebp-'));
  const served = await serveFolder(join(ROOT, 'dist'));
  const browser = await launchChromium();
  const base64 = (await readFile(files[0])).toString('base64');
  const times = { desktop: [] as number[], headless: [] as number[], cwebp: [] as number[], noThumbs: [] as number[] };
  const cpu = { desktop: [] as number[], noThumbs: [] as number[] };
  let encode: { desktop: unknown; headless: unknown } = { desktop: null, headless: null };
  const memory: Record<string, number> = {};
  const program = await startProgram({ prefix: 'desktop-bench-', ready: () => document.querySelector('.dropzone') });
  const { context, page: headless } = await openWorkbench(browser, served.url);
  try {
    const desktop = program.page;
    encode = { desktop: await desktop.evaluate(encodeProbe(base64)), headless: await headless.evaluate(encodeProbe(base64)) };
    for (let round = 0; round < ROUNDS; round++) {
      const withThumbs = await desktopRound(desktop, program.child.pid!, speedFiles, true);
      times.desktop.push(withThumbs.ms);
      cpu.desktop.push(withThumbs.cpu);
      const without = await desktopRound(desktop, program.child.pid!, speedFiles, false);
      times.noThumbs.push(without.ms);
      cpu.noThumbs.push(without.cpu);
      times.headless.push(await headlessRound(headless, speedFiles));
      times.cwebp.push(await cwebpRound(speedFiles, outDir));
    }
  } finally {
    await context.close();
    await browser.close();
    await served.close();
    await program.stop();
  }

  // Memory on a fresh program, so the speed rounds leave nothing behind.
  const fresh = await startProgram({ prefix: 'desktop-bench-mem-', ready: () => document.querySelector('.dropzone') });
  try {
    const page = fresh.page;
    const pid = fresh.child.pid!;
    const session = await page.createCDPSession();
    const collect = async () => {
      await session.send('HeapProfiler.collectGarbage').catch(() => undefined);
      await sleep(3000);
    };
    await collect();
    memory.idle = treePssMiB(pid);
    memory.idleMain = processPssMiB(pid);
    await (await page.$(INPUT))!.uploadFile(...files.slice(0, MEMORY_PHOTOS));
    await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, { timeout: 60000 }, MEMORY_PHOTOS);
    await sleep(5000);
    memory.added = treePssMiB(pid);
    await page.select('#resize', 'l1920');
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    let peak = memory.added;
    let outputBytes = 0;
    let running = true;
    const sampler = (async () => {
      while (running) {
        peak = Math.max(peak, treePssMiB(pid));
        await sleep(200);
      }
    })();
    const done = page.evaluate(timedRun);
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    await done;
    running = false;
    outputBytes = (await page.evaluate(OUTPUT_BYTES)) as number;
    await sampler;
    memory.peak = peak;
    await clearAll(page);
    await collect();
    memory.cleared = treePssMiB(pid);
    memory.clearedMain = processPssMiB(pid);
    memory.outputs = outputBytes / 2 ** 20;
  } finally {
    await fresh.stop();
    await rm(work, { recursive: true, force: true });
    await rm(outDir, { recursive: true, force: true });
  }

  const rate = (ms: number) => (SPEED_PHOTOS * 1000) / ms;
  const d = median(times.desktop);
  const n = median(times.noThumbs);
  const cd = median(cpu.desktop);
  const cn = median(cpu.noThumbs);
  const h = median(times.headless);
  const c = median(times.cwebp);
  const f = (n: number) => n.toFixed(0);
  const lines = [
    `${SPEED_PHOTOS} x 2560x1600 JPEG -> WebP q0.85, longest side 1920; medians of ${ROUNDS} interleaved rounds`,
    `images/s: desktop ${rate(d).toFixed(2)}, headless Chromium ${rate(h).toFixed(2)}, cwebp x4 ${rate(c).toFixed(2)}`,
    `desktop with thumbnails hidden: images/s ${rate(n).toFixed(2)}; run CPU s with thumbnails ${cd.toFixed(1)}, hidden ${cn.toFixed(1)}`,
    `rounds ms: desktop ${times.desktop.map(f).join(', ')}; hidden thumbnails ${times.noThumbs.map(f).join(', ')}; headless ${times.headless.map(f).join(', ')}; cwebp ${times.cwebp.map(f).join(', ')}`,
    `rounds run CPU s: desktop ${cpu.desktop.map((v) => v.toFixed(1)).join(', ')}; hidden thumbnails ${cpu.noThumbs.map((v) => v.toFixed(1)).join(', ')}`,
    `WebP encode of one 1920x1200 photo in a worker, median of 5, ms: desktop ${JSON.stringify(encode.desktop)}; headless ${JSON.stringify(encode.headless)}`,
    `desktop Pss MiB: idle ${f(memory.idle)}, ${MEMORY_PHOTOS} photos added +${f(memory.added - memory.idle)}, run peak ${f(memory.peak)} (outputs ${f(memory.outputs)}), after Clear all ${f(memory.cleared)} (+${f(memory.cleared - memory.idle)} over idle)`,
    `desktop main process Pss MiB: idle ${f(memory.idleMain)}, after Clear all ${f(memory.clearedMain)}; the rest of its tree: idle ${f(memory.idle - memory.idleMain)}, after Clear all ${f(memory.cleared - memory.clearedMain)}`,
    `goals: add <= +150 MiB, peak < 700 MiB beyond the outputs, after Clear all within 100 MiB of idle`,
    `ratio run CPU hidden thumbnails/with: ${(cn / cd).toFixed(3)} (goal >= 0.95)`,
    `ratio desktop/cwebp: ${(c / d).toFixed(3)} (goal >= 0.85)`,
    `ratio desktop/headless: ${(h / d).toFixed(3)} (goal >= 0.95)`,
  ];
  await writeFile(OUT, lines.join('\n') + '\n');
});
