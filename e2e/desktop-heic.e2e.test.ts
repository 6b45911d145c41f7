// HEIC input in the desktop program's own web view, whose page policy refuses WebAssembly and
// which cannot fetch its own assets: the decoder script must still load and convert.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer, { type Browser, type Page } from 'puppeteer-core';
import { afterAll, beforeAll, expect, test } from 'vitest';

const ROOT = fileURLToPath(new URL('..', import.meta.url));
const PROGRAM = process.env.ZENTROVA_PROGRAM ?? join(ROOT, 'build/native/src/shell/morwick');

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function until<T>(probe: () => Promise<T | undefined | false>, what: string): Promise<T> {
  const deadline = Date.now() + 30_000;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

let sandbox: string;
let child: ChildProcess;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  if (!existsSync(PROGRAM)) throw new Error(`desktop program not built: ${PROGRAM}`);
  sandbox = await mkdtemp(join(tmpdir(), 'heic-desktop-'));
  const runtime = join(sandbox, 'runtime');
  await mkdir(runtime, { recursive: true, mode: 0o700 });
  const port = await freePort();
  child = spawn(PROGRAM, [], {
    cwd: sandbox,
    env: {
      ...process.env,
      HOME: sandbox,
      XDG_DATA_HOME: join(sandbox, 'data'),
      XDG_RUNTIME_DIR: runtime,
      TMPDIR: sandbox,
      QT_QPA_PLATFORM: 'offscreen',
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QT_LOGGING_RULES: 'qt.webenginecontext.info=false',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    },
    stdio: 'ignore',
  });
  const browserURL = `http://127.0.0.1:${port}`;
  await until(async () => (await fetch(`${browserURL}/json/version`)).ok, 'the debugging endpoint');
  browser = await puppeteer.connect({ browserURL, defaultViewport: null });
  page = await until(async () => (await browser.pages())[0], 'the page');
  await page.waitForFunction(() => document.querySelector('.dropzone'), { timeout: 30_000 });
});

afterAll(async () => {
  await browser?.disconnect().catch(() => undefined);
  if (child && child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await exited;
  }
  if (sandbox) await rm(sandbox, { recursive: true, force: true });
});

test('a HEIC file is converted and processed; a broken one is reported by name', async () => {
  const heic = (await readFile(join(ROOT, 'engine/fixtures/quadrants.heic'))).toString('base64');
  await page.evaluate(
    async (list) => {
      const transfer = new DataTransfer();
      const canvas = new OffscreenCanvas(8, 8);
      canvas.getContext('2d')!.fillRect(0, 0, 8, 8);
      const png = await canvas.convertToBlob({ type: 'image/png' });
      transfer.items.add(new File([png], 'a.png', { type: 'image/png' }));
      for (const f of list) transfer.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name));
      const zone = document.querySelector('.dropzone')!;
      zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    },
    [
      { name: 'quadrants.HEIC', base64: heic },
      { name: 'bad.heif', base64: btoa('no picture in here') },
    ],
  );
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => document.querySelector('[data-pane="rail"] .results-list'), { timeout: 60_000 });
  const names = await page.evaluate(() =>
    Array.from(document.querySelectorAll('[data-pane="rail"] .results-list .file-name')).map((e) => e.textContent),
  );
  const errors = await page.evaluate(() => Array.from(document.querySelectorAll('[data-pane="rail"] .errors p')).map((e) => e.textContent));
  expect(names).toEqual(['a.webp', 'quadrants.webp']);
  expect(errors).toHaveLength(1);
  expect(errors[0]).toMatch(/^bad\.heif:/);
});
