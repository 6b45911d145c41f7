// The workbench in the desktop program (offscreen, file input, run key and Run button) against the same dist/ in
// headless Chromium and against cwebp in 4 processes, interleaved round by round, the program once with its
// rail thumbnails hidden as the reference for its run's CPU time, and a second program as the reference for
// what its allocator setting and its scroll box cost: glibc's own allocator (an empty GLIBC_TUNABLES leaves
// the allocator to the user) and the scroll box under the title bar taken away by a style. The run's CPU
// time is split by thread kind. Then the memory (Pss summed over the process tree) of each program, fresh,
// at idle, with DESKTOP_BENCH_PHOTOS photos (300 unless set) listed, at a run's peak and after Clear all,
// and the tree's anonymous memory (Pss_Anon + Pss_Shmem) at idle and 15 s after Clear all with no
// collection forced, then after a forced one. Last, for each way a user starts a run (the Run button
// clicked, Ctrl+Enter), a fresh program runs the same photos twice with no Clear all between and no
// collection forced: the peak anonymous memory of the program's own process (where the outputs' bytes
// live) in the second run against the first.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { test } from 'vitest';
import { wallpaperCopies } from '../support/wallpaper-photo';
import { clearAll, RUN_WAYS, startRun, TIMED_RUN, type RunWay } from '../support/workbench-steps';
import {
  cpuByKind,
  mergeSnapshots,
  processAnonymousMiB,
  processPssMiB,
  THREAD_KINDS,
  treeAnonymousMiB,
  treeCpuSnapshot,
  treePssMiB,
  type ThreadCpu,
} from '../support/process-tree';
import type { Page as DesktopPage } from 'puppeteer-core';
import type { Page as HeadlessPage } from 'playwright';
import { ROOT, startProgram } from '../../e2e/desktop-program';
import { launchChromium, openWorkbench, serveFolder } from '../../e2e/workbench-harness';

const run = promisify(execFile);
const SPEED_PHOTOS = 48;
const MEMORY_PHOTOS = Number(process.env.DESKTOP_BENCH_PHOTOS ?? 300);
const ROUNDS = Number(process.env.DESKTOP_BENCH_ROUNDS ?? 3);
const OUT = process.env.DESKTOP_BENCH_OUT ?? join(tmpdir(), 'desktop-bench.txt');
const INPUT = '.app > input[type="file"]';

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

// Hidden thumbnails are never near the rail's visible area, so none is made.
const HIDE_THUMBS = `document.head.append(Object.assign(document.createElement('style'), { id: 'bench-no-thumbs', textContent: '.file-thumb { display: none !important; }' }))`;
const SHOW_THUMBS = `document.getElementById('bench-no-thumbs')?.remove()`;
// The page without its scroll box: what was in it is laid out in the window's column directly.
const NO_SCROLL_BOX = `document.head.append(Object.assign(document.createElement('style'), { textContent: '.app-scroll { display: contents !important; }' }))`;
// The reference program's environment: glibc's own allocator, as when the user sets it (DESKTOP_BENCH_REFERENCE_ENV,
// a JSON object, gives another, for instance an allocator setting to weigh against the program's).
const REFERENCE_ENV: Record<string, string> = JSON.parse(process.env.DESKTOP_BENCH_REFERENCE_ENV ?? '{"GLIBC_TUNABLES": ""}');

interface RoundCpu {
  ms: number;
  cpu: number;
  kinds: ThreadCpu;
}

/** The run's time in ms and the CPU seconds the program's processes used for it; the files are added and the run started at once. */
async function desktopRound(page: DesktopPage, pid: number, files: string[], thumbs: boolean): Promise<RoundCpu> {
  if (!thumbs) await page.evaluate(HIDE_THUMBS);
  const cpuBefore = treeCpuSnapshot(pid);
  // Sampled through the run, so workers that end before it does keep their kind.
  let seen = cpuBefore;
  let running = true;
  const sampler = (async () => {
    while (running) {
      seen = mergeSnapshots(seen, treeCpuSnapshot(pid));
      await sleep(250);
    }
  })();
  await (await page.$(INPUT))!.uploadFile(...files);
  await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, { timeout: 60000 }, files.length);
  await page.select('#resize', 'l1920');
  const done = page.evaluate(TIMED_RUN) as Promise<number>;
  await startRun(page, 'key');
  const ms = await done;
  running = false;
  await sampler;
  const cpuAfter = mergeSnapshots(seen, treeCpuSnapshot(pid));
  await clearAll(page);
  if (!thumbs) await page.evaluate(SHOW_THUMBS);
  return { ms, cpu: cpuAfter.total - cpuBefore.total, kinds: cpuByKind(cpuBefore, cpuAfter) };
}

async function headlessRound(page: HeadlessPage, files: string[]): Promise<number> {
  await page.setInputFiles(INPUT, files);
  await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, files.length, { timeout: 60000 });
  await page.selectOption('#resize', 'l1920');
  const done = page.evaluate(TIMED_RUN) as Promise<number>;
  await startRun(page, 'key');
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

interface Memory {
  idle: number;
  idleMain: number;
  added: number;
  peak: number;
  cleared: number;
  clearedMain: number;
  outputs: number;
  /** The tree's anonymous memory: at idle, 15 s after Clear all, and after a collection that follows. */
  anonymous: { idle: number; cleared: number; collected: number };
}

/** A run's time in ms and the highest reading taken through it. */
interface RunPeak {
  ms: number;
  peak: number;
}

/** Starts a run one way and reads `read` every 200 ms until its results are shown. */
async function peakThroughRun(page: DesktopPage, way: RunWay, read: () => number): Promise<RunPeak> {
  let peak = read();
  let running = true;
  const sampler = (async () => {
    while (running) {
      peak = Math.max(peak, read());
      await sleep(200);
    }
  })();
  const done = page.evaluate(TIMED_RUN) as Promise<number>;
  await startRun(page, way);
  const ms = await done;
  running = false;
  await sampler;
  return { ms, peak: Math.max(peak, read()) };
}

/** The anonymous memory of the program's own process in MiB, fresh, and each of two runs of the same photos with its peak. */
interface TwoRuns {
  idle: number;
  first: RunPeak;
  second: RunPeak;
}

/**
 * A fresh program, the photos added and run twice, each run started `way`: the second run drops the
 * first's report as it starts. Nothing is collected from outside, as in a user's session.
 */
async function twoRunsRound(way: RunWay, photos: string[]): Promise<TwoRuns> {
  const fresh = await startProgram({ prefix: `desktop-bench-${way}-`, ready: () => document.querySelector('.dropzone') });
  try {
    const page = fresh.page;
    const pid = fresh.child.pid!;
    const read = () => processAnonymousMiB(pid);
    const idle = read();
    await (await page.$(INPUT))!.uploadFile(...photos);
    await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, { timeout: 60000 }, photos.length);
    await sleep(5000);
    await page.select('#resize', 'l1920');
    const first = await peakThroughRun(page, way, read);
    const second = await peakThroughRun(page, way, read);
    return { idle, first, second };
  } finally {
    await fresh.stop();
  }
}

/** How long after Clear all the program's memory is read: past the interval at which it hands freed memory back. */
const AFTER_CLEAR_MS = 15000;

/** A fresh program's Pss in MiB at idle, with the photos listed, at the run's peak and after Clear all. */
async function memoryRound(env: Record<string, string>, photos: string[]): Promise<Memory> {
  const fresh = await startProgram({ prefix: 'desktop-bench-mem-', env, ready: () => document.querySelector('.dropzone') });
  try {
    const page = fresh.page;
    const pid = fresh.child.pid!;
    const session = await page.createCDPSession();
    const collect = async () => {
      await session.send('HeapProfiler.collectGarbage').catch(() => undefined);
      await sleep(3000);
    };
    await collect();
    const idle = treePssMiB(pid);
    const idleMain = processPssMiB(pid);
    const idleAnonymous = treeAnonymousMiB(pid);
    await (await page.$(INPUT))!.uploadFile(...photos);
    await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, { timeout: 60000 }, photos.length);
    await sleep(5000);
    const added = treePssMiB(pid);
    await page.select('#resize', 'l1920');
    const peak = Math.max(added, (await peakThroughRun(page, 'key', () => treePssMiB(pid))).peak);
    const outputBytes = (await page.evaluate(OUTPUT_BYTES)) as number;
    await clearAll(page);
    // As a user leaves it: nothing but what the page and the program do by themselves.
    await sleep(AFTER_CLEAR_MS);
    const clearedAnonymous = treeAnonymousMiB(pid);
    await collect();
    // Past the interval at which the program hands freed memory back.
    await sleep(10000);
    return {
      idle,
      idleMain,
      added,
      peak,
      cleared: treePssMiB(pid),
      clearedMain: processPssMiB(pid),
      outputs: outputBytes / 2 ** 20,
      anonymous: { idle: idleAnonymous, cleared: clearedAnonymous, collected: treeAnonymousMiB(pid) },
    };
  } finally {
    await fresh.stop();
  }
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
  const times = { headless: [] as number[], cwebp: [] as number[] };
  const rounds = { desktop: [] as RoundCpu[], noThumbs: [] as RoundCpu[], reference: [] as RoundCpu[] };
  let encode: { desktop: unknown; headless: unknown } = { desktop: null, headless: null };
  const memory: Record<string, Memory> = {};
  const twoRuns = {} as Record<RunWay, TwoRuns>;
  const program = await startProgram({ prefix: 'desktop-bench-', ready: () => document.querySelector('.dropzone') });
  const reference = await startProgram({ prefix: 'desktop-bench-ref-', env: REFERENCE_ENV, ready: () => document.querySelector('.dropzone') });
  const { context, page: headless } = await openWorkbench(browser, served.url);
  try {
    const desktop = program.page;
    await reference.page.evaluate(NO_SCROLL_BOX);
    encode = { desktop: await desktop.evaluate(encodeProbe(base64)), headless: await headless.evaluate(encodeProbe(base64)) };
    for (let round = 0; round < ROUNDS; round++) {
      // The program and its reference take turns at going first.
      const pair = [
        async () => rounds.desktop.push(await desktopRound(desktop, program.child.pid!, speedFiles, true)),
        async () => rounds.reference.push(await desktopRound(reference.page, reference.child.pid!, speedFiles, true)),
      ];
      for (const step of round % 2 ? pair.reverse() : pair) await step();
      rounds.noThumbs.push(await desktopRound(desktop, program.child.pid!, speedFiles, false));
      times.headless.push(await headlessRound(headless, speedFiles));
      times.cwebp.push(await cwebpRound(speedFiles, outDir));
    }
  } finally {
    await context.close();
    await browser.close();
    await served.close();
    await program.stop();
    await reference.stop();
  }

  // Memory on fresh programs, so the speed rounds leave nothing behind.
  try {
    memory.desktop = await memoryRound({}, files.slice(0, MEMORY_PHOTOS));
    memory.reference = await memoryRound(REFERENCE_ENV, files.slice(0, MEMORY_PHOTOS));
    for (const way of RUN_WAYS) twoRuns[way] = await twoRunsRound(way, files.slice(0, MEMORY_PHOTOS));
  } finally {
    await rm(work, { recursive: true, force: true });
    await rm(outDir, { recursive: true, force: true });
  }

  const rate = (ms: number) => (SPEED_PHOTOS * 1000) / ms;
  const f = (n: number) => n.toFixed(0);
  const f1 = (n: number) => n.toFixed(1);
  const medianCpu = (list: RoundCpu[]) => median(list.map((r) => r.cpu));
  const kinds = (list: RoundCpu[]) => THREAD_KINDS.map((kind) => `${kind} ${f1(median(list.map((r) => r.kinds[kind])))}`).join(', ');
  const ms = (list: RoundCpu[]) => list.map((r) => r.ms);
  const d = median(ms(rounds.desktop));
  const [cd, cn, cr] = [rounds.desktop, rounds.noThumbs, rounds.reference].map(medianCpu);
  const h = median(times.headless);
  const c = median(times.cwebp);
  const memoryLines = (name: string, m: Memory) => [
    `${name} Pss MiB: idle ${f(m.idle)}, ${MEMORY_PHOTOS} photos added +${f(m.added - m.idle)}, run peak ${f(m.peak)} (outputs ${f(m.outputs)}), after Clear all ${f(m.cleared)} (+${f(m.cleared - m.idle)} over idle)`,
    `${name} main process Pss MiB: idle ${f(m.idleMain)}, after Clear all ${f(m.clearedMain)}; the rest of its tree: idle ${f(m.idle - m.idleMain)}, after Clear all ${f(m.cleared - m.clearedMain)}`,
    `${name} anonymous MiB (Pss_Anon + Pss_Shmem of the tree): idle ${f(m.anonymous.idle)}, ${AFTER_CLEAR_MS / 1000} s after Clear all ${f(m.anonymous.cleared)} (+${f(m.anonymous.cleared - m.anonymous.idle)} over idle), after a collection ${f(m.anonymous.collected)} (+${f(m.anonymous.collected - m.anonymous.idle)})`,
  ];
  const lines = [
    `${SPEED_PHOTOS} x 2560x1600 JPEG -> WebP q0.85, longest side 1920; medians of ${ROUNDS} interleaved rounds`,
    `images/s: desktop ${rate(d).toFixed(2)}, headless Chromium ${rate(h).toFixed(2)}, cwebp x4 ${rate(c).toFixed(2)}; reference ${rate(median(ms(rounds.reference))).toFixed(2)}, thumbnails hidden ${rate(median(ms(rounds.noThumbs))).toFixed(2)}`,
    `reference: environment ${JSON.stringify(REFERENCE_ENV)}, no scroll box`,
    `run CPU s: desktop ${f1(cd)}, reference ${f1(cr)}, thumbnails hidden ${f1(cn)}`,
    `run CPU s by thread, desktop: ${kinds(rounds.desktop)}`,
    `run CPU s by thread, reference: ${kinds(rounds.reference)}`,
    `run CPU s by thread, thumbnails hidden: ${kinds(rounds.noThumbs)}`,
    `rounds ms: desktop ${ms(rounds.desktop).map(f).join(', ')}; reference ${ms(rounds.reference).map(f).join(', ')}; hidden thumbnails ${ms(rounds.noThumbs).map(f).join(', ')}; headless ${times.headless.map(f).join(', ')}; cwebp ${times.cwebp.map(f).join(', ')}`,
    `rounds run CPU s: desktop ${rounds.desktop.map((r) => f1(r.cpu)).join(', ')}; reference ${rounds.reference.map((r) => f1(r.cpu)).join(', ')}; hidden thumbnails ${rounds.noThumbs.map((r) => f1(r.cpu)).join(', ')}`,
    `WebP encode of one 1920x1200 photo in a worker, median of 5, ms: desktop ${JSON.stringify(encode.desktop)}; headless ${JSON.stringify(encode.headless)}`,
    ...memoryLines('desktop', memory.desktop),
    ...memoryLines('reference', memory.reference),
    ...RUN_WAYS.map((way) => {
      const { idle, first, second } = twoRuns[way];
      const started = way === 'button' ? 'the Run button' : 'Ctrl+Enter';
      const over = second.peak - first.peak;
      return `desktop program process anonymous MiB (Pss_Anon + Pss_Shmem), ${MEMORY_PHOTOS} photos run twice, started with ${started}: fresh ${f(idle)}, run 1 peak ${f(first.peak)} (${f1(first.ms / 1000)} s), run 2 peak ${f(second.peak)} (${f1(second.ms / 1000)} s), ${over >= 0 ? '+' : ''}${f(over)} over run 1`;
    }),
    `goals: add <= +150 MiB, peak < 700 MiB beyond the outputs, after Clear all within 100 MiB of idle, anonymous ${AFTER_CLEAR_MS / 1000} s after Clear all within 40 MiB of idle, program process's run 2 peak within 25 MiB of run 1 either way; raster threads < 1 CPU s per run`,
    `ratio run CPU desktop/reference: ${(cd / cr).toFixed(3)} (goal <= 1.05)`,
    `ratio run CPU hidden thumbnails/with: ${(cn / cd).toFixed(3)} (goal >= 0.95)`,
    `ratio desktop/cwebp: ${(c / d).toFixed(3)} (goal >= 0.85)`,
    `ratio desktop/headless: ${(h / d).toFixed(3)} (goal >= 0.95)`,
  ];
  await writeFile(OUT, lines.join('\n') + '\n');
});
