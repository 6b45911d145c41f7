// The desktop program as a real process, offscreen, with its home and data home in a temporary
// folder: what reaches the day files, from the back end and from the page.
import { chmod, mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { pageInvoke, startProgram, until, type DesktopProgram } from './desktop-program';
import { shellWord } from '../test-support/shell-word';

const LINE_START = String.raw`\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} `;

/** Starts the program in `sandbox` with `env` (HOME and the data home chosen by the caller) and connects to its page. */
function startIn(sandbox: string, env: Record<string, string | undefined>): Promise<DesktopProgram> {
  return startProgram({
    home: sandbox,
    env,
    // The error bridge goes in before the workbench mounts.
    ready: () => (document.getElementById('root')?.childElementCount ?? 0) > 0,
  });
}

async function logText(folder: string): Promise<string> {
  const names = (await readdir(folder).catch(() => [] as string[])).sort();
  const texts = await Promise.all(names.map((n) => readFile(join(folder, n), 'utf8').catch(() => '')));
  return texts.join('');
}

function utcDayFile(): string {
  return `zentrova.log.${new Date().toISOString().slice(0, 10)}`;
}

describe('with a log folder in the data home', () => {
  let sandbox: string;
  let logs: string;
  let standIn: string;
  let app: DesktopProgram;

  const waitForLine = (pattern: RegExp, what: string) => until(async () => pattern.test(await logText(logs)), what, 15_000);

  beforeAll(async () => {
    sandbox = await mkdtemp(join(tmpdir(), 'zentrova-logging-'));
    logs = join(sandbox, 'data', 'com.morwick.app', 'logs');
    // A file manager stand-in that records what it was asked to open.
    standIn = join(sandbox, 'bin');
    await mkdir(standIn);
    const part = shellWord(join(standIn, 'args.part'));
    await writeFile(join(standIn, 'xdg-open'), `#!/bin/sh\nprintf '%s|' "$@" > ${part} && mv ${part} ${shellWord(join(standIn, 'args'))}\n`);
    await chmod(join(standIn, 'xdg-open'), 0o755);
    app = await startIn(sandbox, {
      HOME: join(sandbox, 'home'),
      XDG_DATA_HOME: join(sandbox, 'data'),
      PATH: `${standIn}:${process.env.PATH ?? '/usr/bin:/bin'}`,
    });
  });

  afterAll(async () => {
    await app?.stop();
    await rm(sandbox, { recursive: true, force: true });
  });

  test('the start line lands in the day file of the UTC date', async () => {
    await waitForLine(/app start/, 'the start line');
    const text = await readFile(join(logs, utcDayFile()), 'utf8');
    expect(text).toMatch(new RegExp(`^${LINE_START} INFO morwick_desktop_lib::logging: app start version=\\d+\\.\\d+\\.\\d+\\S*\\n`));
    expect(app.stderr()).not.toMatch(/\[INFO\] app start/);
  });

  test('debug_log from the page lands as one frontend line; a bad msg is rejected and lost', async () => {
    expect(await pageInvoke(app.page, 'debug_log', { msg: 'page says hi\nsecond line', extra: 1 })).toEqual({ ok: null });
    const rejected = await pageInvoke(app.page, 'debug_log', { msg: 42 });
    expect(rejected).toHaveProperty('error');
    expect((rejected as { error: string }).error).toMatch(/msg/);
    expect((rejected as { error: string }).error).toMatch(/debug_log/);
    expect(await pageInvoke(app.page, 'Debug_log', { msg: 'x' })).toEqual({ error: expect.stringContaining('not found') });
    // The page's line break is shown, not written: no line of the page's can pass for the program's own.
    await waitForLine(new RegExp(`${LINE_START} INFO frontend: page says hi\\\\nsecond line\\n`), 'the frontend line');
    expect(await logText(logs)).not.toMatch(/frontend: 42/);
  });

  test('an uncaught page error and an unhandled rejection land as ERR and REJ lines', async () => {
    await app.page.evaluate(() => {
      // Thrown by a script of the debugging connection: the web view reports it without its text.
      setTimeout(() => {
        throw new Error('bridge check boom');
      }, 0);
      // Reported the way the page's own scripts' errors are: message, line and column.
      window.dispatchEvent(new ErrorEvent('error', { message: 'bridge check M', lineno: 10, colno: 5 }));
      // Left unhandled; made by the engine, so it is not muted as the connection's own would be.
      setTimeout(Promise.prototype.then.bind(Promise.reject(new TypeError('bridge check nope')), undefined), 0);
    });
    await waitForLine(/ INFO frontend: ERR: bridge check M @10:5\n/, 'the ERR line');
    await waitForLine(/ INFO frontend: ERR: (?!bridge check M)[^\n]* @\d+:\d+\n/, 'the ERR line of the thrown error');
    await waitForLine(/ INFO frontend: REJ: TypeError: bridge check nope\n/, 'the REJ line');
  });

  test('open_log_dir starts the file manager on the log folder, answers true and logs it', async () => {
    expect(await pageInvoke(app.page, 'open_log_dir', { ignored: true })).toEqual({ ok: true });
    const args = await until(async () => readFile(join(standIn, 'args'), 'utf8'), 'the file manager stand-in');
    expect(args).toBe(`${logs}|`);
    await waitForLine(
      new RegExp(`${LINE_START} INFO morwick_desktop_lib::logging: open_log_dir: revealed ${logs.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} via xdg-open\\n`),
      'the revealed line',
    );
  });

  // Last: it ends the program.
  test('a fatal signal reaches the file as a panic line before the process ends', async () => {
    await pageInvoke(app.page, 'debug_log', { msg: 'just before the crash' });
    app.child.kill('SIGSEGV');
    const { signal } = await app.exited;
    expect(signal).toBe('SIGSEGV');
    const text = await logText(logs);
    expect(text).toMatch(/frontend: just before the crash\n/);
    expect(text).toMatch(
      new RegExp(`${LINE_START}ERROR morwick_desktop_lib::logging: panic: panicked at <unknown>:\\nfatal signal SIGSEGV sent by process \\d+\\n`),
    );
  });
});

describe('without a data home', () => {
  let sandbox: string;
  let app: DesktopProgram;

  beforeAll(async () => {
    sandbox = await mkdtemp(join(tmpdir(), 'zentrova-nolog-'));
    app = await startIn(sandbox, { HOME: undefined, XDG_DATA_HOME: undefined });
  });

  afterAll(async () => {
    await app?.stop();
    await rm(sandbox, { recursive: true, force: true });
  });

  test('open_log_dir answers false and its ERROR line goes to standard error; page lines are lost quietly', async () => {
    expect(await pageInvoke(app.page, 'debug_log', { msg: 'goes nowhere' })).toEqual({ ok: null });
    expect(await pageInvoke(app.page, 'open_log_dir')).toEqual({ ok: false });
    await until(async () => app.stderr().includes('open_log_dir'), 'the standard-error line', 10_000);
    expect(app.stderr()).toMatch(
      new RegExp(`${LINE_START}\\[ERROR\\] open_log_dir: logging not initialized, nothing to open\\n`),
    );
    expect(app.stderr()).not.toMatch(/goes nowhere/);
  });
});
