// A session of looking at photos in the desktop program (offscreen), memory as Pss summed over its
// process tree: 48 photos added and each selected in turn for 3 s, read every 12 against the program
// with the first one shown; and 10 cycles of adding 12, running them and Clear all, against the idle
// program and the first cycle. Also the time from selecting a photo to its picture drawn, for 24 photos
// selected one after the other while the rail's pictures are still being made, on the single-image
// stage (the copy alone) and in the compare view (after its live render). Each kind of photo (the
// 2560x1600 wallpapers, each also flipped, flopped and both; phone-size JPEG and the same as HEIC), and each
// of the three, on a fresh program.
import { execFile } from 'node:child_process';
import { copyFile, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { test } from 'vitest';
import type { Page } from 'puppeteer-core';
import { processPssMiB, pssByMapping, treePidsOfKind, treePssByKind, treePssMiB } from '../support/process-tree';
import { wallpapers } from '../support/wallpaper-photo';
import { clearAll, RAIL_SHOWN, TIMED_RUN } from '../support/workbench-steps';
import { ROOT, startProgram } from '../../e2e/desktop-program';

const run = promisify(execFile);
const LOOKED = Number(process.env.VIEWING_BENCH_PHOTOS ?? 48);
const READ_EVERY = 12;
const TIMED = 24;
const DWELL_MS = Number(process.env.VIEWING_BENCH_DWELL_MS ?? 3000);
const CYCLES = Number(process.env.VIEWING_BENCH_CYCLES ?? 10);
const CYCLE_PHOTOS = 12;
/** 'offscreen' (default), or 'xvfb' for a real window with its compositing. */
const SCREEN = process.env.VIEWING_BENCH_SCREEN === 'xvfb' ? 'xvfb' : 'offscreen';
const OUT = process.env.VIEWING_BENCH_OUT ?? join(tmpdir(), 'viewing-bench.txt');
const PHONE = join(tmpdir(), 'zentrova-phone-photos');
const INPUT = '.app > input[type="file"]';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Looking {
  idle: number;
  first: number;
  /** After every READ_EVERY photos looked at, and after the last. */
  readings: number[];
  /** With the first and each reading: the program's process and the page's by kind of mapping, and the page's script heap. */
  processMemory: string[];
}

const mappings = (pid: number | undefined) =>
  pid
    ? Object.entries(pssByMapping(pid))
        .map(([kind, mib]) => `${kind} ${mib.toFixed(0)}`)
        .join(' ')
    : 'none';

/** The program's own process and the page's by kind of mapping, and the page's script heap, in MiB, as one line. */
async function processMemory(page: Page, pid: number): Promise<string> {
  // The web engine's processes are all forked from its zygote and keep its command line: the page's is the largest.
  const [renderer] = treePidsOfKind(pid, 'zygote').sort((a, b) => processPssMiB(b) - processPssMiB(a));
  const cdp = await page.createCDPSession();
  const heap = (await cdp.send('Runtime.getHeapUsage')) as { usedSize: number };
  await cdp.detach();
  return `program: ${mappings(pid)}; page: ${mappings(renderer)} script ${(heap.usedSize / 2 ** 20).toFixed(0)}`;
}

interface Cycles {
  idle: number;
  afterCycle: number[];
  /** By kind of process, after the first cycle and after the last. */
  kinds: Record<string, number>[];
}

async function waitRows(page: Page, count: number): Promise<void> {
  await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, { timeout: 120_000 }, count);
}

// The selected photo's render has landed and nothing is rendering.
const RENDERED = `(() => {
  const after = document.querySelector('[data-pane="canvas"] .compare-after');
  return !!after && !document.querySelector('[data-pane="canvas"] .rendering-hint');
})()`;

/** A fresh program with the run's resize chosen, and a settle: a collection, then a wait. */
async function withProgram<T>(body: (page: Page, pid: number, settle: (ms: number) => Promise<void>) => Promise<T>): Promise<T> {
  const program = await startProgram({ prefix: 'viewing-bench-', screen: SCREEN, ready: () => document.querySelector('.dropzone') });
  try {
    const { page } = program;
    const cdp = await page.createCDPSession();
    const settle = async (ms: number) => {
      await cdp.send('HeapProfiler.collectGarbage').catch(() => undefined);
      await sleep(ms);
    };
    await page.select('#resize', 'l1920');
    return await body(page, program.child.pid!, settle);
  } finally {
    await program.stop();
  }
}

/** Adds `looked`, then selects each in turn. */
function looking(looked: string[]): Promise<Looking> {
  return withProgram(async (page, pid, settle) => {
    await settle(3000);
    const idle = treePssMiB(pid);
    await (await page.$(INPUT))!.uploadFile(...looked);
    await waitRows(page, looked.length);
    await page.waitForFunction(RENDERED, { timeout: 120_000, polling: 200 });
    await page.waitForFunction(RAIL_SHOWN, { timeout: 300_000, polling: 200 });
    // Past the decoders' idle spell.
    await settle(Math.max(DWELL_MS, 5000));
    const first = treePssMiB(pid);
    const readings: number[] = [];
    const memory = [await processMemory(page, pid)];
    for (let i = 1; i < looked.length; i++) {
      await page.evaluate((n) => (document.querySelectorAll('[data-pane="rail"] .file-list > li')[n] as HTMLElement).click(), i);
      await sleep(DWELL_MS);
      if ((i + 1) % READ_EVERY === 0 || i === looked.length - 1) {
        await page.waitForFunction(RENDERED, { timeout: 120_000, polling: 200 });
        // Past the interval at which the program hands freed memory back, as after a cycle.
        await settle(12_000);
        readings.push(treePssMiB(pid));
        memory.push(await processMemory(page, pid));
      }
    }
    return { idle, first, readings, processMemory: memory };
  });
}

// Selects the row and resolves with the ms until every view named is drawn: a view says it is busy
// from when it is given its picture until it is drawn, so each must have been busy since the click.
const TIMED_SELECT = `(n, selectors) => new Promise((resolve) => {
  const pane = document.querySelector('[data-pane="canvas"]');
  const seenBusy = new Set();
  const start = performance.now();
  const look = () => {
    const views = selectors.map((s) => pane.querySelector(s));
    for (const view of views) if (view && view.hasAttribute('aria-busy')) seenBusy.add(view);
    if (views.every((view) => view && !view.hasAttribute('aria-busy') && seenBusy.has(view))) {
      observer.disconnect();
      resolve(performance.now() - start);
    }
  };
  const observer = new MutationObserver(look);
  observer.observe(pane, { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-busy'] });
  document.querySelectorAll('[data-pane="rail"] .file-list > li')[n].click();
})`;

/** Where a selected photo is drawn: the single-image stage shows its copy alone, the compare view its render too. */
const TIMED_VIEWS = {
  stage: { mode: 1, selectors: ['.region-stage .picture'] },
  compare: { mode: 0, selectors: ['.compare-after', '.compare-before .picture'] },
} as const;

/** Adds `photos` and selects each in turn as soon as the last is drawn in `where`; the ms each took. */
function selecting(photos: string[], where: keyof typeof TIMED_VIEWS): Promise<number[]> {
  const { mode, selectors } = TIMED_VIEWS[where];
  return withProgram(async (page, _pid, settle) => {
    await settle(3000);
    await page.evaluate((m) => document.querySelectorAll<HTMLButtonElement>('.mode-switch button')[m].click(), mode);
    await (await page.$(INPUT))!.uploadFile(...photos);
    await waitRows(page, photos.length);
    await page.waitForFunction((s) => s.every((one) => document.querySelector(`[data-pane="canvas"] ${one}:not([aria-busy])`)), { timeout: 120_000, polling: 200 }, selectors);
    const times: number[] = [];
    for (let i = 1; i < photos.length; i++) times.push((await page.evaluate(`(${TIMED_SELECT})(${i}, ${JSON.stringify(selectors)})`)) as number);
    return times;
  });
}

/** Each of `sources` as it is, flipped, flopped and both, in `dir`: four distinct photos of each. */
async function withMirrors(dir: string, sources: string[]): Promise<string[]> {
  const out: string[] = [];
  for (const [i, source] of sources.entries()) {
    for (const [label, args] of [['as-is', []], ['flipped', ['-flip']], ['flopped', ['-flop']], ['turned', ['-flip', '-flop']]] as const) {
      const target = join(dir, `wallpaper-${i}-${label}.jpg`);
      if (args.length === 0) await copyFile(source, target);
      else await run('/usr/bin/convert', [source, ...args, '-quality', '92', target]);
      out.push(target);
    }
  }
  return out;
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? 0 : sorted[Math.floor(sorted.length / 2)];
};

/** Adds `cycle`, runs it and clears the list, CYCLES times. */
function cycles(cycle: string[]): Promise<Cycles> {
  return withProgram(async (page, pid, settle) => {
    await settle(3000);
    const idle = treePssMiB(pid);
    const afterCycle: number[] = [];
    const kinds: Record<string, number>[] = [];
    for (let c = 0; c < CYCLES; c++) {
      await (await page.$(INPUT))!.uploadFile(...cycle);
      await waitRows(page, cycle.length);
      await page.waitForFunction(RENDERED, { timeout: 120_000, polling: 200 });
      await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
      const done = page.evaluate(TIMED_RUN) as Promise<number>;
      await page.keyboard.down('Control');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Control');
      await done;
      await clearAll(page);
      // Past the decoders' idle spell and the interval at which the program hands freed memory back.
      await settle(12_000);
      afterCycle.push(treePssMiB(pid));
      if (c === 0 || c === CYCLES - 1) kinds.push(treePssByKind(pid));
    }
    return { idle, afterCycle, kinds };
  });
}

/** `count` copies of `sources` under distinct names in `dir`. */
async function copies(dir: string, sources: string[], count: number, name: (i: number) => string): Promise<string[]> {
  const out: string[] = [];
  for (let i = 0; i < count; i++) {
    const target = join(dir, name(i));
    await copyFile(sources[i % sources.length], target);
    out.push(target);
  }
  return out;
}

test('memory over a session of looking at photos in the desktop program', async () => {
  await run('bash', [join(ROOT, 'bench/support/phone-photos.sh'), PHONE, '8']);
  const work = await mkdtemp(join(tmpdir(), 'viewing-bench-'));
  const phone = (ext: string) => Array.from({ length: 8 }, (_, i) => join(PHONE, `photo-${i}.${ext}`));
  const kinds = [
    { label: 'wallpapers 2560x1600 JPEG', sources: await withMirrors(work, await wallpapers()), ext: 'jpg' },
    { label: 'phone 4032x3024 JPEG', sources: phone('jpg'), ext: 'jpg' },
    { label: 'phone 4032x3024 HEIC', sources: phone('heic'), ext: 'HEIC' },
  ];
  const only = process.env.VIEWING_BENCH_KINDS?.split(',');
  const lines: string[] = [`${SCREEN}: ${LOOKED} photos looked at, ${DWELL_MS} ms each, read every ${READ_EVERY}; ${TIMED} selected one after the other while the rail's pictures are made; ${CYCLES} cycles of add ${CYCLE_PHOTOS} / run to WebP at longest side 1920 / Clear all; Pss MiB over the program's process tree`];
  try {
    for (const [k, kind] of kinds.entries()) {
      if (only && !only.includes(String(k))) continue;
      const name = (prefix: string) => (i: number) => `${prefix}${k}_${String(i).padStart(4, '0')}.${kind.ext}`;
      const looked = await copies(work, kind.sources, LOOKED, name('IMG_'));
      const cycle = await copies(work, kind.sources, CYCLE_PHOTOS, name('CYC_'));
      const l = await looking(looked);
      const timed = await copies(work, kind.sources, TIMED, name('SEL_'));
      const times = { stage: await selecting(timed, 'stage'), compare: await selecting(timed, 'compare') };
      const c = await cycles(cycle);
      const f = (n: number) => n.toFixed(0);
      const last = c.afterCycle[c.afterCycle.length - 1] ?? c.idle;
      const firstCycle = c.afterCycle[0] ?? c.idle;
      lines.push(
        `${kind.label}: idle ${f(l.idle)}, first shown ${f(l.first)}, after every ${READ_EVERY} looked at ${l.readings.map(f).join(' ')}: at most ${f(Math.max(...l.readings) - l.first)} over the first (goal <= 100), ${f(l.readings[l.readings.length - 1] - l.idle)} over idle at the end`,
        `${kind.label}: by process and kind of mapping at the first shown and at each reading: ${l.processMemory.join(' | ')}`,
        ...Object.entries(times).map(
          ([where, ms]) =>
            `${kind.label}: selecting to the picture drawn (${where === 'stage' ? 'the single-image stage' : 'the compare view, its render and the picture before'}), ${ms.length} photos while the rail's pictures are made: median ${f(median(ms))} ms, slowest ${f(Math.max(...ms))} ms`,
        ),
        `${kind.label}: idle ${f(c.idle)}, after each cycle ${c.afterCycle.map(f).join(' ')}; last over idle ${f(last - c.idle)} (goal <= 100), last over the first cycle ${f(last - firstCycle)} (goal <= 50)`,
        `${kind.label}: by process after the first cycle and the last: ${Object.keys(c.kinds[c.kinds.length - 1] ?? {})
          .map((k) => `${k} ${f(c.kinds[0]?.[k] ?? 0)} -> ${f(c.kinds[c.kinds.length - 1][k])}`)
          .join(', ')}`,
      );
    }
  } finally {
    await rm(work, { recursive: true, force: true });
  }
  await writeFile(OUT, lines.join('\n') + '\n');
});
