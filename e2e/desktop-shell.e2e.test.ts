// The real desktop program, offscreen: the page it shows comes from its embedded assets, its
// command bridge answers only calls with this start's key, its policy blocks inline scripts,
// and stored page data survives a SIGTERM. Also: a failing context creation exits with 101.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import puppeteer, { type Browser, type Page } from 'puppeteer-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

const ROOT = fileURLToPath(new URL('..', import.meta.url));
const PROGRAM = process.env.MORWICK_EXE ?? join(ROOT, 'build/native/src/shell/morwick');
const PANIC_PROBE = join(dirname(PROGRAM), 'morwick_context_panic_probe');
const run = promisify(execFile);

interface Running {
  child: ChildProcess;
  browser: Browser;
  page: Page;
  exited: Promise<number | null>;
}

async function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => ok(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

function programEnv(home: string, port?: number): NodeJS.ProcessEnv {
  return {
    ...process.env,
    QT_QPA_PLATFORM: 'offscreen',
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QT_LOGGING_RULES: 'qt.webenginecontext.info=false',
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: home,
    HOME: home,
    ...(port ? { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } : {}),
  };
}

async function start(home: string): Promise<Running> {
  if (!existsSync(PROGRAM)) throw new Error(`desktop program not built: ${PROGRAM}`);
  const port = await freePort();
  const child = spawn(PROGRAM, [], { cwd: home, env: programEnv(home, port), stdio: ['ignore', 'ignore', 'pipe'] });
  child.stderr?.resume();
  const exited = new Promise<number | null>((ok) => child.once('exit', (code) => ok(code)));
  let browser: Browser | undefined;
  for (let attempt = 0; attempt < 300 && !browser; attempt += 1) {
    if (child.exitCode !== null) throw new Error(`the program ended with ${child.exitCode}`);
    browser = await puppeteer
      .connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null })
      .catch(() => new Promise<undefined>((r) => setTimeout(() => r(undefined), 100)));
  }
  if (!browser) throw new Error('the program never opened its DevTools endpoint');
  let page: Page | undefined;
  for (let attempt = 0; attempt < 300 && !page; attempt += 1) {
    page = (await browser.pages())[0];
    if (!page) await new Promise((r) => setTimeout(r, 50));
  }
  if (!page) throw new Error('the program shows no page');
  await page.waitForFunction(() => document.readyState === 'complete' && location.protocol === 'morwick:', {
    timeout: 60000,
  });
  return { child, browser, page, exited };
}

async function stop(running: Running, signal: NodeJS.Signals = 'SIGTERM'): Promise<number | null> {
  await running.browser.disconnect();
  running.child.kill(signal);
  return running.exited;
}

describe('desktop shell', () => {
  let home: string;
  let app: Running;

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), 'morwick-shell-'));
    app = await start(home);
  });

  afterAll(() => {
    if (app?.child.exitCode === null) app.child.kill('SIGKILL');
    rmSync(home, { recursive: true, force: true });
  });

  test('shows the embedded page on its own origin, with a window of the configured size', async () => {
    const page = await app.page.evaluate(async () => {
      const get = (path: string) =>
        new Promise<string>((ok, fail) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', path);
          xhr.onload = () => ok(xhr.responseText);
          xhr.onerror = () => fail(new Error(`XHR ${path} failed`));
          xhr.send();
        });
      return {
        href: location.href,
        title: document.title,
        size: [window.innerWidth, window.innerHeight],
        index: await get('/index.html'),
        missing: await get('/no/such/file.js'),
        root: await get('/'),
        scripts: [...document.scripts].map((s) => new URL(s.src).pathname),
      };
    });
    expect(page.href).toBe('morwick://localhost/index.html');
    expect(page.size).toEqual([1100, 780]);
    // The served start page is the page build's, with the policy element placed first in its head.
    const built = readFileSync(join(ROOT, 'dist/index.html'), 'utf8');
    const withoutPolicy = page.index.replace(/<meta http-equiv="Content-Security-Policy" content="[^"]*">/, '');
    expect(withoutPolicy).toBe(built);
    expect(page.missing.replace(/nonce-[^']*/g, '')).toBe(page.index.replace(/nonce-[^']*/g, ''));
    expect(page.root.replace(/nonce-[^']*/g, '')).toBe(page.index.replace(/nonce-[^']*/g, ''));
    for (const script of page.scripts) expect(existsSync(join(ROOT, 'dist', script))).toBe(true);
  });

  test('answers calls that carry the key and refuses the others with the shell texts', async () => {
    const results = await app.page.evaluate(async () => {
      const bridge = (window as unknown as { __MORWICK__: Record<string, (...a: unknown[]) => Promise<unknown>> })
        .__MORWICK__;
      const settle = (p: Promise<unknown>) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
      return {
        version: await settle(bridge.invoke('plugin:app|version', {})),
        name: await settle(bridge.invoke('plugin:app|name', {})),
        staleKey: await settle(bridge.send({ key: 'Vz0u4.a}9(Ld&Mq2p[Bx', cmd: 'plugin:app|version', args: {} })),
        noKey: await settle(bridge.send({ cmd: 'plugin:app|version', args: {} })),
        unknown: await settle(bridge.invoke('no_such_command', {})),
        refused: await settle(bridge.invoke('plugin:fs|remove', { path: '/tmp/x' })),
      };
    });
    expect(results).toEqual({
      version: { value: '0.4.7' },
      name: { value: 'Zentrova' },
      staleKey: { error: 'Invalid invoke key' },
      noKey: { error: 'Invalid invoke key' },
      unknown: { error: 'Command no_such_command not found' },
      refused: { error: 'Command plugin:fs|remove not allowed by ACL' },
    });
  });

  test('the policy blocks an inline script while the page bundle itself runs', async () => {
    const outcome = await app.page.evaluate(async () => {
      const flags = window as unknown as Record<string, unknown>;
      const violations: string[] = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      flags.inlineRan = false;
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true';
      document.head.appendChild(script);
      await new Promise((r) => setTimeout(r, 100));
      return {
        inlineRan: flags.inlineRan,
        violations,
        mounted: (document.getElementById('root')?.childNodes.length ?? 0) > 0,
      };
    });
    expect(outcome.inlineRan).toBe(false);
    expect(outcome.violations).toContain('script-src-elem');
    expect(outcome.mounted).toBe(true);
  });

  test('a setting stored just before SIGTERM is there after the next start', async () => {
    const stamp = `kept-${Date.now()}`;
    await app.page.evaluate((value) => localStorage.setItem('shell-e2e', value), stamp);
    expect(await stop(app)).toBe(0);

    app = await start(home);
    expect(await app.page.evaluate(() => localStorage.getItem('shell-e2e'))).toBe(stamp);
    expect(await stop(app, 'SIGINT')).toBe(0);
  });
});

test('a failure inside context creation ends the program with the fixed line and code 101', async () => {
  expect(existsSync(PANIC_PROBE)).toBe(true);
  const home = mkdtempSync(join(tmpdir(), 'morwick-panic-'));
  try {
    const child = spawn(PANIC_PROBE, [], { env: programEnv(home), stdio: ['ignore', 'pipe', 'pipe'] });
    let stderr = '';
    let stdout = '';
    child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    child.stdout?.on('data', (chunk: Buffer) => (stdout += chunk.toString()));
    const code = await new Promise<number | null>((ok) => child.once('exit', (c) => ok(c)));
    expect(code).toBe(101);
    expect(stderr).toBe('the generated application context panicked during creation\n');
    expect(stdout).toBe('');
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

test('under X the window opens at 1100 x 780, keeps at least 860 x 600 and has no system frame', async () => {
  const home = mkdtempSync(join(tmpdir(), 'morwick-x-'));
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  let program: ChildProcess | undefined;
  try {
    const display = await new Promise<string>((ok, fail) => {
      let text = '';
      (xvfb.stdio[3] as NodeJS.ReadableStream).on('data', (chunk: Buffer) => {
        text += chunk.toString();
        if (text.includes('\n')) ok(`:${text.trim()}`);
      });
      xvfb.once('exit', (code) => fail(new Error(`Xvfb ended with ${code}`)));
    });
    const env = { ...programEnv(home), QT_QPA_PLATFORM: 'xcb', DISPLAY: display };
    program = spawn(PROGRAM, [], { env, stdio: 'ignore' });
    const x = async (tool: string, ...args: string[]) => (await run(tool, args, { env, timeout: 10000 })).stdout;
    let id = '';
    for (let attempt = 0; attempt < 300 && !id; attempt += 1) {
      id = (await x('xdotool', 'search', '--onlyvisible', '--name', '^Zentrova$').catch(() => '')).trim().split('\n')[0];
      if (!id) await new Promise((r) => setTimeout(r, 100));
    }
    expect(id).not.toBe('');
    const geometry = await x('xdotool', 'getwindowgeometry', id);
    expect(geometry).toContain('Geometry: 1100x780');
    const hints = await x('xprop', '-id', id, 'WM_NORMAL_HINTS', '_MOTIF_WM_HINTS');
    expect(hints).toContain('minimum size: 860 by 600');
    // Motif hints with the decorations flag set and no decorations asked for.
    expect(hints).toMatch(/_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x1, 0x0/);
    const exited = new Promise<number | null>((ok) => program!.once('exit', (code) => ok(code)));
    program.kill('SIGTERM');
    expect(await exited).toBe(0);
  } finally {
    if (program && program.exitCode === null) program.kill('SIGKILL');
    xvfb.kill();
    rmSync(home, { recursive: true, force: true });
  }
});
