// Start of the desktop program to its page's load event, offscreen, and the memory of all its
// processes at that moment; then the same for headless Chromium loading the same dist/ over a
// local HTTP server. Each side is started several times and the median is kept.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'vitest';
import { treeRssMiB } from '../support/process-tree';
import { connectBrowser, freePort, launchProgram, ROOT } from '../../e2e/desktop-program';
import { serveFolder } from '../../e2e/workbench-harness';

const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
const RUNS = Number(process.env.STARTUP_RUNS ?? 5);
const OUT = process.env.STARTUP_BENCH_OUT ?? join(tmpdir(), 'startup-bench.txt');

interface Sample {
  loadMs: number;
  rssMiB: number;
}

interface Started {
  child: ChildProcess;
  port: number;
  /** Date.now() just before the process was spawned. */
  spawnedAt: number;
  alive(): boolean;
  stop(): Promise<unknown>;
}

// Starts a process that opens the page on its own, waits for the load event and measures.
async function measure(start: (home: string) => Promise<Started>): Promise<Sample> {
  const home = mkdtempSync(join(tmpdir(), 'startup-bench-'));
  const started = await start(home);
  try {
    const browser = await connectBrowser(started.port, { alive: started.alive, intervalMs: 20 });
    let page;
    while (!(page = (await browser.pages()).find((p) => !p.url().startsWith('about:')))) {
      await new Promise((r) => setTimeout(r, 10));
    }
    await page.waitForFunction(() => performance.timing.loadEventEnd > 0, { timeout: 60000, polling: 10 });
    const loadEnd = await page.evaluate(() => performance.timing.loadEventEnd);
    const rssMiB = treeRssMiB(started.child.pid!);
    await browser.disconnect();
    return { loadMs: loadEnd - started.spawnedAt, rssMiB };
  } finally {
    await started.stop();
    // Helper processes may still be writing their profile for a moment.
    await new Promise((r) => setTimeout(r, 300));
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch {
      // left in the temporary folder
    }
  }
}

async function startProgramOffscreen(home: string): Promise<Started> {
  const program = await launchProgram({ home });
  return { ...program, port: program.port! };
}

async function startChromium(home: string, pageUrl: string): Promise<Started> {
  const port = await freePort();
  const spawnedAt = Date.now();
  const child = spawn(
    CHROMIUM,
    [
      '--headless=new',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      `--user-data-dir=${home}`,
      `--remote-debugging-port=${port}`,
      pageUrl,
    ],
    { stdio: 'ignore' },
  );
  const exited = new Promise((ok) => child.once('exit', ok));
  return {
    child,
    port,
    spawnedAt,
    alive: () => child.exitCode === null,
    async stop() {
      child.kill('SIGTERM');
      await exited;
    },
  };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

test('start-up: desktop program against headless Chromium', async () => {
  const served = await serveFolder(join(ROOT, 'dist'));
  const pageUrl = `${served.url}index.html`;

  const program: Sample[] = [];
  const chromium: Sample[] = [];
  try {
    for (let run = 0; run < RUNS; run += 1) {
      program.push(await measure(startProgramOffscreen));
      chromium.push(await measure((home) => startChromium(home, pageUrl)));
    }
  } finally {
    await served.close();
  }

  const p = { loadMs: median(program.map((s) => s.loadMs)), rssMiB: median(program.map((s) => s.rssMiB)) };
  const c = { loadMs: median(chromium.map((s) => s.loadMs)), rssMiB: median(chromium.map((s) => s.rssMiB)) };
  const lines = [
    `runs per side: ${RUNS} (medians)`,
    `desktop program (offscreen): start to page loaded ${p.loadMs.toFixed(0)} ms, resident memory ${p.rssMiB.toFixed(0)} MiB`,
    `headless Chromium, same dist/: start to page loaded ${c.loadMs.toFixed(0)} ms, resident memory ${c.rssMiB.toFixed(0)} MiB`,
    `memory ratio (program / Chromium): ${(p.rssMiB / c.rssMiB).toFixed(2)}`,
    `start-up ratio (program / Chromium): ${(p.loadMs / c.loadMs).toFixed(2)}`,
  ];
  writeFileSync(OUT, lines.join('\n') + '\n');
});
