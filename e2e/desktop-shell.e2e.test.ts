// The real desktop program, offscreen: the page it shows comes from its embedded assets, its
// command bridge answers only calls with this start's key, its policy blocks inline scripts,
// and stored page data survives a SIGTERM. Also: a failing context creation exits with 101.
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { launchProgram, programPath, ROOT, startProgram, type DesktopProgram, type LaunchedProgram } from './desktop-program';

const PANIC_PROBE = join(dirname(programPath()), 'morwick_context_panic_probe');
const run = promisify(execFile);

function start(home: string): Promise<DesktopProgram> {
  return startProgram({ home, readyTimeoutMs: 60000 });
}

function stop(running: DesktopProgram, signal: NodeJS.Signals = 'SIGTERM'): Promise<number | null> {
  return running.stop(signal);
}

describe('desktop shell', () => {
  let home: string;
  let app: DesktopProgram;

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), 'morwick-shell-'));
    app = await start(home);
  });

  afterAll(async () => {
    await app?.stop('SIGKILL');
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
      // A call made without the bridge, straight over the web channel, as any page script can.
      const transport = (window as unknown as { qt: { webChannelTransport: { send(t: string): void; onmessage: (e: { data: string }) => void } } })
        .qt.webChannelTransport;
      const raw = (call: Record<string, unknown>) =>
        new Promise<unknown>((resolve) => {
          const session = 'e2e0'.repeat(5);
          const previous = transport.onmessage;
          transport.onmessage = (event) => {
            const data = JSON.parse(event.data);
            if (data.type === 10 && data.id === 4242) {
              const post = (data.data.morwick.methods as [string, number][]).find((m) => m[0] === 'post')![1];
              const text = JSON.stringify({ ...call, id: 1, session });
              transport.send(JSON.stringify({ type: 6, object: 'morwick', method: post, args: [text], id: 4243 }));
            } else if (data.type === 1 && typeof data.args?.[0] === 'string' && JSON.parse(data.args[0]).session === session) {
              transport.onmessage = previous;
              const answer = JSON.parse(data.args[0]);
              resolve(answer.ok ? { value: answer.value } : { error: answer.error });
            }
            previous.call(transport, event);
          };
          transport.send(JSON.stringify({ type: 3, id: 4242 }));
        });
      return {
        version: await settle(bridge.invoke('plugin:app|version', {})),
        name: await settle(bridge.invoke('plugin:app|name', {})),
        staleKey: await raw({ key: 'Vz0u4.a}9(Ld&Mq2p[Bx', cmd: 'plugin:app|version', args: {} }),
        noKey: await raw({ cmd: 'plugin:app|version', args: {} }),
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
    const probe = await launchProgram({ program: PANIC_PROBE, home, debugging: false });
    const { code } = await probe.exited;
    const stderr = probe.stderr();
    const stdout = probe.stdout();
    expect(code).toBe(101);
    expect(stderr).toBe('the generated application context panicked during creation\n');
    expect(stdout).toBe('');
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

test('under X the window opens at 1100 x 780, keeps at least 860 x 600 and has no system frame', async () => {
  let program: LaunchedProgram | undefined;
  try {
    program = await launchProgram({ prefix: 'morwick-x-', screen: 'xvfb', debugging: false });
    const env = { ...process.env, DISPLAY: program.display };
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
    const exited = program.stop('SIGTERM');
    expect(await exited).toBe(0);
  } finally {
    await program?.stop('SIGKILL');
  }
});
