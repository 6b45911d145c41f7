// Phone-size photos in the desktop program (offscreen), the same pictures as HEIC and as JPEG side by
// side, each kind on a fresh program, taking turns at going first: the page thread's longest freeze (the
// longest gap of a 50 ms page timer) while the photos are added and shown and while they run, the run's
// wall time, and the memory (Pss summed over the process tree) at idle, at the run's peak, after the run
// with the files listed and after Clear all.
import { execFile } from 'node:child_process';
import { copyFile, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { test } from 'vitest';
import type { Page } from 'puppeteer-core';
import { processPssMiB, treePssMiB } from '../support/process-tree';
import { clearAll, RAIL_SHOWN, TIMED_RUN } from '../support/workbench-steps';
import { ROOT, startProgram } from '../../e2e/desktop-program';

const run = promisify(execFile);
const PHOTOS = Number(process.env.HEIC_BENCH_PHOTOS ?? 24);
const DISTINCT = 8;
const ROUNDS = Number(process.env.HEIC_BENCH_ROUNDS ?? 2);
const OUT = process.env.HEIC_BENCH_OUT ?? join(tmpdir(), 'heic-bench.txt');
const SOURCE = join(tmpdir(), 'zentrova-phone-photos');
const INPUT = '.app > input[type="file"]';
type Kind = 'jpg' | 'heic';

// A page timer every 50 ms; `take` gives the longest gap since the last take, in ms.
const FREEZE_METER = `(() => {
  const meter = { longest: 0, last: performance.now() };
  setInterval(() => {
    const now = performance.now();
    meter.longest = Math.max(meter.longest, now - meter.last);
    meter.last = now;
  }, 50);
  window.__freeze = { take() { const longest = meter.longest; meter.longest = 0; return longest; } };
})()`;
const takeFreeze = (page: Page) => page.evaluate('window.__freeze.take()') as Promise<number>;

// Shown: the selected photo's live render, and every rail row in view with its picture.
const SHOWN = `(() => {
  const after = document.querySelector('[data-pane="canvas"] canvas.compare-after');
  return !!after && after.width > 0 && !after.hasAttribute('aria-busy') && ${RAIL_SHOWN};
})()`;

interface Round {
  idle: number;
  addFreeze: number;
  shownMs: number;
  runFreeze: number;
  runMs: number;
  peak: number;
  listed: number;
  cleared: number;
  /** The program's own process at the same moments: the web engine keeps blobs there. */
  main: { idle: number; peak: number; listed: number; cleared: number };
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** One kind's photos through a fresh program: add and show them, run them, keep them listed, clear them. */
async function round(files: string[]): Promise<Round> {
  const program = await startProgram({ prefix: 'heic-bench-', ready: () => document.querySelector('.dropzone') });
  try {
    const { page } = program;
    const pid = program.child.pid!;
    const session = await page.createCDPSession();
    const settle = async (ms: number) => {
      await session.send('HeapProfiler.collectGarbage').catch(() => undefined);
      await sleep(ms);
    };
    await settle(3000);
    const idle = treePssMiB(pid);
    const main = { idle: processPssMiB(pid), peak: 0, listed: 0, cleared: 0 };
    await page.evaluate(FREEZE_METER);
    await page.select('#resize', 'l1920');
    const added = performance.now();
    await (await page.$(INPUT))!.uploadFile(...files);
    await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, { timeout: 120_000 }, files.length);
    await page.waitForFunction(SHOWN, { timeout: 300_000, polling: 200 });
    const shownMs = performance.now() - added;
    const addFreeze = await takeFreeze(page);

    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    let peak = idle;
    let running = true;
    const sampler = (async () => {
      while (running) {
        peak = Math.max(peak, treePssMiB(pid));
        main.peak = Math.max(main.peak, processPssMiB(pid));
        await sleep(200);
      }
    })();
    const done = page.evaluate(TIMED_RUN) as Promise<number>;
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    const runMs = await done;
    running = false;
    await sampler;
    const runFreeze = await takeFreeze(page);
    await settle(5000);
    const listed = treePssMiB(pid);
    main.listed = processPssMiB(pid);
    await clearAll(page);
    // Past the decoders' idle spell and the interval at which the program hands freed memory back.
    await settle(15000);
    main.cleared = processPssMiB(pid);
    return { idle, addFreeze, shownMs, runFreeze, runMs, peak, listed, cleared: treePssMiB(pid), main };
  } finally {
    await program.stop();
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test('HEIC against JPEG photos of a phone in the desktop program', async () => {
  await run('bash', [join(ROOT, 'bench/support/phone-photos.sh'), SOURCE, String(DISTINCT)]);
  const work = await mkdtemp(join(tmpdir(), 'heic-bench-'));
  const files: Record<Kind, string[]> = { jpg: [], heic: [] };
  for (const kind of ['jpg', 'heic'] as const) {
    for (let i = 0; i < PHOTOS; i++) {
      const target = join(work, `IMG_${String(i).padStart(4, '0')}.${kind === 'heic' ? 'HEIC' : 'jpg'}`);
      await copyFile(join(SOURCE, `photo-${i % DISTINCT}.${kind}`), target);
      files[kind].push(target);
    }
  }
  const rounds: Record<Kind, Round[]> = { jpg: [], heic: [] };
  try {
    for (let r = 0; r < ROUNDS; r++) {
      const order: Kind[] = r % 2 ? ['heic', 'jpg'] : ['jpg', 'heic'];
      for (const kind of order) rounds[kind].push(await round(files[kind]));
    }
  } finally {
    await rm(work, { recursive: true, force: true });
  }

  const m = (kind: Kind, pick: (r: Round) => number) => median(rounds[kind].map(pick));
  const f = (n: number) => n.toFixed(0);
  const line = (kind: Kind) => {
    const all = (pick: (r: Round) => number) => rounds[kind].map((r) => f(pick(r))).join('/');
    return [
      `${kind}: longest freeze ms adding ${all((r) => r.addFreeze)}, running ${all((r) => r.runFreeze)}; shown after ms ${all((r) => r.shownMs)}; run ms ${all((r) => r.runMs)}`,
      `${kind} Pss MiB: idle ${all((r) => r.idle)}, run peak +${all((r) => r.peak - r.idle)}, after the run listed +${all((r) => r.listed - r.idle)}, after Clear all +${all((r) => r.cleared - r.idle)} (over idle)`,
      `${kind} main process Pss MiB: idle ${all((r) => r.main.idle)}, run peak +${all((r) => r.main.peak - r.main.idle)}, after the run listed +${all((r) => r.main.listed - r.main.idle)}, after Clear all +${all((r) => r.main.cleared - r.main.idle)}`,
    ];
  };
  const over = (kind: Kind, pick: (r: Round) => number) => m(kind, (r) => pick(r) - r.idle);
  const lines = [
    `${PHOTOS} phone photos 4032x3024 (${DISTINCT} distinct wallpapers), JPEG q92 and HEIC q60, to WebP 0.85 at longest side 1920; ${ROUNDS} rounds each, fresh program, medians below`,
    ...line('jpg'),
    ...line('heic'),
    `longest freeze ms, HEIC: adding ${f(m('heic', (r) => r.addFreeze))}, running ${f(m('heic', (r) => r.runFreeze))} (goal <= 500); JPEG: adding ${f(m('jpg', (r) => r.addFreeze))}, running ${f(m('jpg', (r) => r.runFreeze))}`,
    `ratio run wall HEIC/JPEG: ${(m('heic', (r) => r.runMs) / m('jpg', (r) => r.runMs)).toFixed(3)} (goal <= 2.5)`,
    `peak over idle, HEIC - JPEG: ${f(over('heic', (r) => r.peak) - over('jpg', (r) => r.peak))} MiB (goal <= 700)`,
    `after the run listed, HEIC - JPEG: ${f(over('heic', (r) => r.listed) - over('jpg', (r) => r.listed))} MiB (goal <= 300)`,
    `after Clear all over idle: HEIC ${f(over('heic', (r) => r.cleared))}, JPEG ${f(over('jpg', (r) => r.cleared))} MiB (goal <= 100)`,
  ];
  await writeFile(OUT, lines.join('\n') + '\n');
});
