// Starts the desktop program for end-to-end tests and benchmarks: a sandbox home, offscreen or on
// its own X server, with the web view's DevTools endpoint on a free loopback port, and connects
// puppeteer to its page. Stopping signals the program's own process.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer, { type Browser, type Page } from 'puppeteer-core';
import { whereSocketsFit } from '../test-support/socket-path';
import { WAIT_MS, waitFor } from '../test-support/wait';

export const ROOT = fileURLToPath(new URL('..', import.meta.url));

/** The program under test: ZENTROVA_PROGRAM, else the build of scripts/build-native.sh. */
export function programPath(): string {
  return process.env.ZENTROVA_PROGRAM ?? join(ROOT, 'build/native/src/shell/morwick');
}

export function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => ok(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

/** Polls `probe` until it yields a truthy value; gives up after `timeoutMs` or once `alive` says no. */
export function until<T>(
  probe: () => Promise<T | undefined | false>,
  what: string,
  timeoutMs = WAIT_MS,
  alive: () => boolean = () => true,
  intervalMs = 50,
): Promise<T> {
  return waitFor(probe, what, { timeoutMs, alive, intervalMs });
}

export interface XServer {
  display: string;
  close(): void;
}

/** A fresh Xvfb (1280 x 800, 24 bit) on the first free display. */
export async function startX(): Promise<XServer> {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise<string>((ok, fail) => {
    let text = '';
    (xvfb.stdio[3] as NodeJS.ReadableStream).on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) ok(`:${text.trim()}`);
    });
    xvfb.once('exit', (code) => fail(new Error(`Xvfb ended with ${code}`)));
  });
  return { display, close: () => void xvfb.kill('SIGTERM') };
}

export interface ProgramOptions {
  /** The executable; programPath() by default. */
  program?: string;
  args?: string[];
  /** Sandbox folder: working directory, HOME and the XDG folders, made if missing. When absent, a fresh one, removed on stop. */
  home?: string;
  /** Name prefix of the sandbox folder made when `home` is absent. */
  prefix?: string;
  /** Applied last; a variable set to undefined is removed. */
  env?: Record<string, string | undefined>;
  /** 'offscreen' (default) needs no X server; 'xvfb' starts one for this program and stops it with it. */
  screen?: 'offscreen' | 'xvfb';
  /** Turns on the DevTools endpoint on a free port (default true). */
  debugging?: boolean;
}

export interface Exit {
  code: number | null;
  signal: NodeJS.Signals | null;
}

export interface LaunchedProgram {
  child: ChildProcess;
  home: string;
  /** The X display under 'xvfb'. */
  display?: string;
  /** The DevTools port when debugging is on. */
  port?: number;
  /** Date.now() just before the process was spawned. */
  spawnedAt: number;
  env: NodeJS.ProcessEnv;
  stdout(): string;
  stderr(): string;
  exited: Promise<Exit>;
  alive(): boolean;
  /** Sends `signal` (SIGTERM by default) to the program's process if it still runs, waits for its exit, then cleans up; answers the exit code. */
  stop(signal?: NodeJS.Signals): Promise<number | null>;
}

/**
 * The program's runtime folder for `home`: where it keeps its instance lock and channel, a socket
 * whose name ("<identifier>-siw") must fit an address.
 */
const runtimeFolder = (home: string) => whereSocketsFit(join(home, 'runtime'), 32);

/** The environment the program gets in `home`: sandboxed XDG folders and the web engine's switches. */
export function programEnv(home: string, extra: Record<string, string | undefined> = {}): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: runtimeFolder(home),
    TMPDIR: home,
    QT_QPA_PLATFORM: 'offscreen',
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QT_LOGGING_RULES: 'qt.webenginecontext.info=false',
  };
  for (const [name, value] of Object.entries(extra)) {
    if (value === undefined) delete env[name];
    else env[name] = value;
  }
  return env;
}

/** Spawns the program; does not wait for anything. */
export async function launchProgram(options: ProgramOptions = {}): Promise<LaunchedProgram> {
  const program = options.program ?? programPath();
  if (!existsSync(program)) throw new Error(`desktop program not built: ${program}`);
  const ownsHome = options.home === undefined;
  const home = options.home ?? (await mkdtemp(join(tmpdir(), options.prefix ?? 'desktop-home-')));
  // The program starts in its home, so a home given is made too; its runtime folder may lie elsewhere.
  await mkdir(home, { recursive: true });
  await mkdir(runtimeFolder(home), { recursive: true, mode: 0o700 });
  const x = options.screen === 'xvfb' ? await startX() : undefined;
  const port = options.debugging === false ? undefined : await freePort();
  const env = programEnv(home, {
    ...(x ? { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display } : {}),
    ...(port ? { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` } : {}),
    ...options.env,
  });
  let stdout = '';
  let stderr = '';
  const spawnedAt = Date.now();
  const child = spawn(program, options.args ?? [], { cwd: home, env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stdout?.on('data', (chunk: Buffer) => (stdout += chunk.toString()));
  child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
  const exited = new Promise<Exit>((resolve) => {
    child.once('exit', (code, signal) => resolve({ code, signal }));
    child.once('error', (error) => {
      stderr += `could not start ${program}: ${error.message}\n`;
      resolve({ code: null, signal: null });
    });
  });
  const alive = () => child.pid !== undefined && child.exitCode === null && child.signalCode === null;
  return {
    child,
    home,
    display: x?.display,
    port,
    spawnedAt,
    env,
    stdout: () => stdout,
    stderr: () => stderr,
    exited,
    alive,
    async stop(signal = 'SIGTERM') {
      if (alive()) child.kill(signal);
      const { code } = await exited;
      x?.close();
      if (ownsHome) {
        await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
        await rm(runtimeFolder(home), { recursive: true, force: true });
      }
      return code;
    },
  };
}

/** Connects puppeteer to the DevTools endpoint on `port` once it answers. */
export async function connectBrowser(
  port: number,
  { alive = () => true, timeoutMs = 30_000, intervalMs = 100 }: { alive?: () => boolean; timeoutMs?: number; intervalMs?: number } = {},
): Promise<Browser> {
  const browserURL = `http://127.0.0.1:${port}`;
  await until(async () => (await fetch(`${browserURL}/json/version`)).ok, 'the debugging endpoint', timeoutMs, alive, intervalMs);
  return puppeteer.connect({ browserURL, defaultViewport: null });
}

export interface DesktopProgram extends LaunchedProgram {
  port: number;
  browser: Browser;
  page: Page;
}

export interface StartOptions extends Omit<ProgramOptions, 'debugging'> {
  /** Evaluated in the page until true; by default the page has loaded from the program's own origin. */
  ready?: () => unknown;
  readyTimeoutMs?: number;
}

/** Starts the program, connects to it and waits until its page is ready; on failure the error carries its standard error. */
export async function startProgram(options: StartOptions = {}): Promise<DesktopProgram> {
  const launched = await launchProgram({ ...options, debugging: true });
  const port = launched.port!;
  let browser: Browser | undefined;
  try {
    browser = await connectBrowser(port, { alive: launched.alive });
    const connected = browser;
    const page = await until(async () => (await connected.pages())[0], 'the page', 30_000, launched.alive);
    await page.waitForFunction(options.ready ?? (() => document.readyState === 'complete' && location.protocol === 'morwick:'), {
      timeout: options.readyTimeoutMs ?? 30_000,
    });
    return {
      ...launched,
      port,
      browser: connected,
      page,
      async stop(signal = 'SIGTERM') {
        await connected.disconnect().catch(() => undefined);
        return launched.stop(signal);
      },
    };
  } catch (error) {
    await browser?.disconnect().catch(() => undefined);
    await launched.stop('SIGKILL');
    throw new Error(`the program did not come up (${String(error)}); standard error:\n${launched.stderr()}`);
  }
}

/** A command call through the page's bridge, as the page makes it: its answer, or the error's text. */
export function pageInvoke(page: Page, command: string, args: Record<string, unknown> = {}): Promise<{ ok: unknown } | { error: string }> {
  return page.evaluate(
    (c, a) =>
      (window as unknown as { __MORWICK__: { invoke(c: string, a: unknown): Promise<unknown> } }).__MORWICK__.invoke(c, a).then(
        (ok) => ({ ok }),
        (e: unknown) => ({ error: String(e) }),
      ),
    command,
    args,
  );
}
