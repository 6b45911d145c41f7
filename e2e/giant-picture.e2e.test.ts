// A 280-megapixel photo added, selected and run must never stall the page: the rail's thumbnail and the
// canvas's picture are decoded off the page thread. Measured as the largest gap of a 20 ms heartbeat,
// in headless Chromium and in the desktop program's own web engine.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startProgram } from './desktop-program';
import { useWorkbench } from './workbench-harness';

// The page aims at gaps under 200 ms; the margin is for a machine shared with other builds. A decode of the
// whole picture on the page thread takes several seconds.
const WORST_GAP_MS = 1500;

let folder = '';
let files: string[] = [];

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'giant-'));
  files = [join(folder, 'giant.jpg'), join(folder, 'a.png'), join(folder, 'b.png')];
  // Debian's ImageMagick policy stops at 16K pixels a side; a policy of this folder lifts that for the fixture.
  writeFileSync(
    join(folder, 'policy.xml'),
    '<policymap><policy domain="resource" name="width" value="32KP"/><policy domain="resource" name="height" value="32KP"/>' +
      '<policy domain="resource" name="area" value="1GP"/><policy domain="resource" name="disk" value="8GiB"/></policymap>',
  );
  const env = { ...process.env, MAGICK_CONFIGURE_PATH: folder };
  execFileSync('convert', ['-size', '20000x14000', 'xc:#c0c0c0', files[0]], { env });
  execFileSync('convert', ['-size', '640x400', 'xc:#3366cc', files[1]]);
  execFileSync('convert', ['-size', '400x640', 'xc:#cc6633', files[2]]);
}, 300_000);

afterAll(() => rmSync(folder, { recursive: true, force: true }));

/** What the steps need of a page, whichever driver connects to it. */
interface Driver {
  evaluate<T>(fn: () => T): Promise<T>;
  waitFor(fn: () => unknown, timeout: number): Promise<void>;
  choose(paths: string[]): Promise<void>;
  click(selector: string): Promise<void>;
  runKey(): Promise<void>;
}

/** The largest heartbeat gap of each step, in milliseconds. */
async function addSelectAndRun(page: Driver): Promise<Record<string, number>> {
  const gaps: Record<string, number> = {};
  const step = async (name: string) => {
    gaps[name] = Math.round(
      await page.evaluate(() => {
        const beat = (window as unknown as { __beat: { worst: number } }).__beat;
        const worst = beat.worst;
        beat.worst = 0;
        return worst;
      }),
    );
  };
  await page.evaluate(() => {
    const beat = { last: performance.now(), worst: 0 };
    (window as unknown as { __beat: typeof beat }).__beat = beat;
    setInterval(() => {
      const now = performance.now();
      beat.worst = Math.max(beat.worst, now - beat.last);
      beat.last = now;
    }, 20);
  });
  await page.choose(files);
  await page.waitFor(() => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === 3, 30_000);
  // The giant's own thumbnail arrives once the worker has decoded it.
  await page.waitFor(() => document.querySelector('[data-pane="rail"] .file-list > li img.file-thumb[src]') !== null, 120_000);
  await step('add');
  await page.click('[data-pane="rail"] .file-list > li');
  await page.waitFor(() => (document.querySelector<HTMLCanvasElement>('[data-pane="canvas"] .compare [aria-label="处理前"]')?.width ?? 0) > 0 || document.querySelector('[data-pane="canvas"] .render-error') !== null, 180_000);
  await page.waitFor(() => document.querySelector('[data-pane="canvas"] .rendering-hint:not(.render-error)') === null, 180_000);
  await step('select');
  await page.runKey();
  await page.waitFor(() => document.querySelector('[data-pane="rail"] .results-head h3') !== null, 180_000);
  // A last look, so a stall in showing the results is counted too.
  await new Promise((r) => setTimeout(r, 1000));
  await step('run');
  return gaps;
}

const INPUT = '.app > input[type="file"]';
const workbench = useWorkbench();

test('headless Chromium: the page keeps answering while the giant photo is added, selected and run', async () => {
  const { context, page } = await workbench.open();
  try {
    const gaps = await addSelectAndRun({
      evaluate: (fn) => page.evaluate(fn),
      waitFor: async (fn, timeout) => void (await page.waitForFunction(fn, undefined, { timeout })),
      choose: (paths) => page.setInputFiles(INPUT, paths),
      click: (selector) => page.click(selector),
      runKey: async () => {
        await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
        await page.keyboard.press('Control+Enter');
      },
    });
    expect(Math.max(...Object.values(gaps)), JSON.stringify(gaps)).toBeLessThan(WORST_GAP_MS);
  } finally {
    await context.close();
  }
}, 600_000);

test('desktop program: the page keeps answering while the giant photo is added, selected and run', async () => {
  const program = await startProgram({ prefix: 'giant-desktop-', ready: () => document.querySelector('.dropzone') });
  const { page } = program;
  try {
    const gaps = await addSelectAndRun({
      evaluate: (fn) => page.evaluate(fn),
      waitFor: async (fn, timeout) => void (await page.waitForFunction(fn, { timeout, polling: 100 })),
      choose: async (paths) => {
        const input = await page.$(INPUT);
        await input!.uploadFile(...paths);
      },
      click: (selector) => page.click(selector),
      runKey: async () => {
        await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
        await page.keyboard.down('Control');
        await page.keyboard.press('Enter');
        await page.keyboard.up('Control');
      },
    });
    expect(Math.max(...Object.values(gaps)), JSON.stringify(gaps)).toBeLessThan(WORST_GAP_MS);
  } finally {
    await program.stop();
  }
}, 600_000);
