// Cold start of the desktop program to its window being active, then, with that instance
// running and minimised, a second start: exec to its exit, and exec to the first window being
// active again. Every web engine process that appears meanwhile is counted.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'vitest';
import { launchProgram, type LaunchedProgram } from '../../e2e/desktop-program';
import { activeWindow, startDesktop, windowOf, wmState, type Desktop } from '../../e2e/window-manager';

const RUNS = Number(process.env.SECOND_START_RUNS ?? 5);
const OUT = process.env.SECOND_START_BENCH_OUT ?? join(tmpdir(), 'second-start-bench.txt');

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Web engine helper processes whose parent is `pid`.
function engineChildren(pid: number): number[] {
  const found: number[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === pid && comm.startsWith('QtWebEngine')) found.push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

// Polls quickly until `probe` holds; answers Date.now() at that moment.
async function when(probe: () => Promise<boolean>, what: string, timeoutMs = 60_000): Promise<number> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await probe().catch(() => false)) return Date.now();
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await sleep(5);
  }
}

async function coldStart(desktop: Desktop, home: string): Promise<{ ms: number; program: LaunchedProgram; window: string }> {
  const program = await launchProgram({ home, env: desktop.env, debugging: false });
  const window = await windowOf(desktop, program.child.pid!);
  const active = await when(async () => (await activeWindow(desktop)) === window, 'the window to be active');
  return { ms: active - program.spawnedAt, program, window };
}

test('second start against cold start', async () => {
  const desktop = await startDesktop();
  const cold: number[] = [];
  const exits: number[] = [];
  const raises: number[] = [];
  let engineProcesses = 0;
  try {
    for (let run = 0; run < RUNS; run++) {
      const home = mkdtempSync(join(tmpdir(), 'second-start-bench-'));
      const first = await coldStart(desktop, home);
      cold.push(first.ms);
      // Let the page finish loading before the hand-over is timed.
      await sleep(1500);
      const picture = join(home, 'a.png');
      writeFileSync(picture, Buffer.from('89504e470d0a1a0a', 'hex'));
      for (let again = 0; again < 3; again++) {
        await desktop.xdotool('windowminimize', '--sync', first.window);
        const second = await launchProgram({ home, env: desktop.env, debugging: false, args: [picture] });
        let exited = 0;
        void second.exited.then(() => (exited = Date.now()));
        const seen = new Set<number>();
        const raised = await when(async () => {
          for (const pid of engineChildren(second.child.pid!)) seen.add(pid);
          return (await wmState(desktop, first.window)) === 'Normal' && (await activeWindow(desktop)) === first.window;
        }, 'the first window to come back');
        const exit = await second.exited;
        if (exit.code !== 0) throw new Error(`the second start ended with ${JSON.stringify(exit)}: ${second.stderr()}`);
        engineProcesses += seen.size;
        exits.push((exited || Date.now()) - second.spawnedAt);
        raises.push(raised - second.spawnedAt);
      }
      await first.program.stop();
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    }
  } finally {
    desktop.close();
  }
  const c = median(cold);
  const e = median(exits);
  const r = median(raises);
  const lines = [
    `runs: ${RUNS} cold starts, ${exits.length} second starts (medians)`,
    `cold start, exec to window active: ${c} ms`,
    `second start, exec to exit 0: ${e} ms`,
    `second start, exec to the first window active: ${r} ms`,
    `web engine processes spawned by second starts: ${engineProcesses}`,
    `second start to exit / cold start: ${(e / c).toFixed(3)}`,
    `second start to first window active / cold start: ${(r / c).toFixed(3)}`,
  ];
  writeFileSync(OUT, lines.join('\n') + '\n');
});
