// Runs the desktop program under its own X server, drives its page over the DevTools
// endpoint and answers its native folder picker with the keyboard, the way a user would.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import puppeteer, { type Browser, type Page } from 'puppeteer-core';

const run = promisify(execFile);
const ROOT = fileURLToPath(new URL('..', import.meta.url));

/** The program under test: MORWICK_EXE, else the build of scripts/build-native.sh. */
export function programPath(): string {
  return process.env.MORWICK_EXE ?? join(ROOT, 'build/native/src/shell/morwick');
}

export interface Desktop {
  display: string;
  page: Page;
  /** Types `folder` into the open picker titled `title` and presses Enter. */
  answerPicker(title: string, folder: string): Promise<void>;
  /** Presses Escape in the open picker titled `title`. */
  cancelPicker(title: string): Promise<void>;
  close(): Promise<void>;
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

async function startX(): Promise<{ xvfb: ChildProcess; display: string }> {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise<string>((ok, fail) => {
    let text = '';
    const fd = xvfb.stdio[3] as NodeJS.ReadableStream;
    fd.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) ok(`:${text.trim()}`);
    });
    xvfb.once('exit', (code) => fail(new Error(`Xvfb ended with ${code}`)));
  });
  return { xvfb, display };
}

async function connect(port: number, program: ChildProcess): Promise<Browser> {
  let lastError: unknown;
  for (let attempt = 0; attempt < 200; attempt += 1) {
    if (program.exitCode !== null) throw new Error(`the program ended with ${program.exitCode}`);
    try {
      return await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    } catch (error) {
      lastError = error;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  throw lastError;
}

async function xdotool(display: string, ...args: string[]): Promise<string> {
  const { stdout } = await run('xdotool', args, { env: { ...process.env, DISPLAY: display }, timeout: 30000 });
  return stdout.trim();
}

/** Starts the program with a fresh home folder and waits until its page has loaded. */
export async function startDesktop(): Promise<Desktop> {
  const exe = programPath();
  if (!existsSync(exe)) throw new Error(`desktop program not built: ${exe}`);
  const home = await mkdtemp(join(tmpdir(), 'desktop-home-'));
  const { xvfb, display } = await startX();
  const port = await freePort();
  const stderr: string[] = [];
  const program = spawn(exe, [], {
    cwd: home,
    stdio: ['ignore', 'ignore', 'pipe'],
    env: {
      ...process.env,
      DISPLAY: display,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: join(home, 'cache'),
      LANG: 'en_US.UTF-8',
      LANGUAGE: 'en',
      QT_QPA_PLATFORM: 'xcb',
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QT_LOGGING_RULES: 'qt.webenginecontext.info=false',
    },
  });
  program.stderr?.on('data', (chunk: Buffer) => stderr.push(chunk.toString()));
  const stop = async () => {
    if (program.exitCode === null) {
      program.kill('SIGTERM');
      await new Promise((r) => program.once('exit', r));
    }
    xvfb.kill('SIGTERM');
    await rm(home, { recursive: true, force: true });
  };
  try {
    const browser = await connect(port, program);
    let page: Page | undefined;
    for (let attempt = 0; attempt < 100 && !page; attempt += 1) {
      page = (await browser.pages())[0];
      if (!page) await new Promise((r) => setTimeout(r, 100));
    }
    if (!page) throw new Error('the program shows no page');
    await page.waitForFunction(() => document.readyState === 'complete' && '__MORWICK__' in window, {
      timeout: 30000,
    });

    const focusPicker = async (title: string) => {
      const id = (await xdotool(display, 'search', '--sync', '--onlyvisible', '--name', `^${title}$`)).split('\n')[0];
      await xdotool(display, 'windowfocus', '--sync', id);
      return id;
    };
    return {
      display,
      page,
      async answerPicker(title, folder) {
        await focusPicker(title);
        await xdotool(display, 'key', '--clearmodifiers', 'ctrl+a');
        await xdotool(display, 'type', '--delay', '15', folder);
        await xdotool(display, 'key', 'Return');
      },
      async cancelPicker(title) {
        await focusPicker(title);
        await xdotool(display, 'key', 'Escape');
      },
      async close() {
        await browser.disconnect();
        await stop();
      },
    };
  } catch (error) {
    await stop();
    throw new Error(`${String(error)}\nprogram output:\n${stderr.join('')}`);
  }
}
