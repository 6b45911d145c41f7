// The real desktop program, offscreen: the page it shows comes from its embedded assets, its
// command bridge answers only calls with this start's key, its policy blocks inline scripts,
// and stored page data survives a SIGTERM. Also: a failing context creation exits with 101.
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { launchProgram, programPath, ROOT, startProgram, until, type DesktopProgram, type LaunchedProgram } from './desktop-program';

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

  test('the start page has the listed head, in order, as built and as shown; the build serves seven assets', async () => {
    const files = readdirSync(join(ROOT, 'dist'), { recursive: true, withFileTypes: true }).filter((e) => e.isFile());
    expect(files).toHaveLength(7);
    const built = readFileSync(join(ROOT, 'dist/index.html'), 'utf8');
    const headOf = (html: string | null) => {
      const doc = html === null ? document : new DOMParser().parseFromString(html, 'text/html');
      const head = [...doc.head.children]
        .filter((e) => !e.hasAttribute('http-equiv'))
        .map((e) => [e.tagName.toLowerCase(), ...[...e.attributes].map((a) => `${a.name}=${a.value}`), ...(e.tagName === 'TITLE' ? [e.textContent] : [])]);
      return { doctype: doc.doctype?.name, lang: doc.documentElement.getAttribute('lang'), head, body: doc.body.innerHTML.trim() };
    };
    const served = await app.page.evaluate(
      () =>
        new Promise<string>((ok, fail) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', '/index.html');
          xhr.onload = () => ok(xhr.responseText);
          xhr.onerror = () => fail(new Error('XHR /index.html failed'));
          xhr.send();
        }),
    );
    const shown = await app.page.evaluate(headOf, null);
    const source = await app.page.evaluate(headOf, built);
    const program = await app.page.evaluate(headOf, served);
    const expected = {
      doctype: 'html',
      lang: 'en',
      head: [
        ['meta', 'charset=UTF-8'],
        ['link', 'rel=icon', 'type=image/png', 'href=/favicon.png'],
        ['meta', 'name=viewport', 'content=width=device-width, initial-scale=1.0'],
        ['meta', 'name=description', 'content=Zentrova: watermark, rotate, convert and batch compress images. Everything runs on your device — images never leave it.'],
        ['title', 'Zentrova — Local Batch Image Processing'],
        ['script', 'type=module', 'crossorigin=', expect.stringMatching(/^src=\/assets\/index-[\w-]+\.js$/)],
        ['link', 'rel=stylesheet', 'crossorigin=', expect.stringMatching(/^href=\/assets\/index-[\w-]+\.css$/)],
      ],
    };
    expect(source).toEqual({ ...expected, body: '<div id="root"></div>' });
    expect(program).toEqual({ ...expected, body: '<div id="root"></div>' });
    // The live document keeps that head; its language follows the chosen one.
    expect(shown.head).toEqual(expected.head);
    const favicon = readFileSync(join(ROOT, 'dist/favicon.png'));
    // PNG header: width, height, bit depth 8, colour type 6 (RGBA).
    expect([favicon.readUInt32BE(16), favicon.readUInt32BE(20), favicon[24], favicon[25]]).toEqual([32, 32, 8, 6]);
  });

  test('a page script cannot obtain the invoke key, whatever built-ins it replaces', async () => {
    // The key as the shell rendered it into the injected script, read through the debugger.
    const cdp = await app.page.createCDPSession();
    const scripts: string[] = [];
    cdp.on('Debugger.scriptParsed', (event: { scriptId: string }) => scripts.push(event.scriptId));
    await cdp.send('Debugger.enable');
    let key = '';
    for (const scriptId of scripts) {
      const { scriptSource } = await cdp.send('Debugger.getScriptSource', { scriptId });
      key ||= /var KEY = "([^"]{20})";/.exec(scriptSource)?.[1] ?? '';
    }
    await cdp.send('Debugger.disable');
    await cdp.detach();
    expect(key).toHaveLength(20);

    const outcome = await app.page.evaluate(async (key: string) => {
      // Taken before anything is replaced; the record of what was seen has no prototype to hook.
      const apply = Reflect.apply;
      const define = Object.defineProperty;
      const describe = Object.getOwnPropertyDescriptor;
      const seen: Record<number, unknown> = Object.create(null);
      let count = 0;
      const record = (...values: unknown[]) => {
        for (let i = 0; i < values.length; i++) seen[count++] = values[i];
      };
      const restore: (() => void)[] = [];
      const replace = (owner: object, name: PropertyKey, make: (original: any) => PropertyDescriptor) => {
        const before = describe(owner, name);
        define(owner, name, { configurable: true, ...make(before?.value) });
        restore[restore.length] = () => (before ? define(owner, name, before) : delete (owner as any)[name]);
      };
      const wrap = (owner: object, name: PropertyKey) =>
        replace(owner, name, (original) => ({
          writable: true,
          value: function (this: unknown, ...args: unknown[]) {
            record(this, ...args);
            return apply(original, this, args);
          },
        }));
      for (const name of ['stringify', 'parse']) wrap(JSON, name);
      for (const name of ['apply', 'call', 'bind']) wrap(Function.prototype, name);
      for (const name of ['apply', 'construct']) wrap(Reflect, name);
      for (const name of ['assign', 'create', 'setPrototypeOf', 'freeze', 'defineProperty', 'keys', 'entries']) wrap(Object, name);
      for (const name of ['hasOwnProperty', 'toString', 'valueOf']) wrap(Object.prototype, name);
      for (const name of ['push', 'splice', 'forEach', 'map', 'join', 'concat', 'slice']) wrap(Array.prototype, name);
      for (const name of ['get', 'set', 'delete', 'has']) wrap(Map.prototype, name);
      for (const name of ['concat', 'slice', 'replace', 'charCodeAt']) wrap(String.prototype, name);
      for (const name of ['open', 'send', 'setRequestHeader']) wrap(XMLHttpRequest.prototype, name);
      wrap(Promise.prototype, 'then');
      const transport = (window as any).qt.webChannelTransport;
      wrap(transport, 'send');
      for (const owner of [Object.prototype, Array.prototype])
        replace(owner, 'toJSON', () => ({ writable: true, value: function (this: unknown) { record(this); return this; } }));
      for (const name of ['id', 'key', 'args', 'data', 'session', 'cmd', 'bodyId', 'bodyLength', 'type', '0', '1'])
        for (const owner of [Object.prototype, Array.prototype])
          replace(owner, name, () => ({
            get: () => undefined,
            set(this: object, value: unknown) {
              record(this, value);
              define(this, name, { value, writable: true, enumerable: true, configurable: true });
            },
          }));

      const bridge = (window as any).__MORWICK__;
      let answers: unknown[];
      try {
        answers = [
          await bridge.invoke('plugin:app|version', {}),
          await bridge.invoke('plugin:app|name', {}, { body: new Uint8Array([1, 2, 3]) }),
          await bridge.invoke('no_such_command', { nested: { list: [1] } }).catch((e: unknown) => String(e)),
        ];
      } finally {
        for (let i = restore.length - 1; i >= 0; i--) restore[i]();
      }
      // Everything the replaced built-ins were handed, searched for the key.
      const visited = new Set<unknown>();
      const holds = (value: unknown, depth = 0): boolean => {
        if (typeof value === 'string') return value.includes(key);
        if (typeof value === 'function') return Function.prototype.toString.call(value).includes(key);
        if (!value || typeof value !== 'object' || visited.has(value) || depth > 6) return false;
        visited.add(value);
        if (ArrayBuffer.isView(value)) return false;
        return Reflect.ownKeys(value).some((k) => {
          const d = Object.getOwnPropertyDescriptor(value, k);
          return d !== undefined && 'value' in d && holds(d.value, depth + 1);
        });
      };
      let leaked = holds(bridge) || holds((window as any).__MORWICK_TAKE__);
      for (let i = 0; i < count; i++) leaked ||= holds(seen[i]);
      return {
        answers,
        seen: count,
        leaked,
        members: Reflect.ownKeys(bridge),
      };
    }, key);
    expect(outcome.answers).toEqual(['0.4.7', 'Zentrova', 'Command no_such_command not found']);
    expect(outcome.seen).toBeGreaterThan(0); // the replaced built-ins were live during the calls
    expect(outcome.leaked).toBe(false);
    expect(outcome.members).toEqual(['os', 'invoke', 'channel', 'closeChannel']);
  });

  test('the policy blocks an inline script while the page bundle itself runs', async () => {
    const outcome = await app.page.evaluate(async () => {
      const flags = window as unknown as Record<string, unknown>;
      const violations: string[] = [];
      // The refusal is reported by an event; an inline script that ran would have run on insertion.
      const reported = new Promise<void>((resolve) =>
        document.addEventListener('securitypolicyviolation', (e) => {
          violations.push(e.violatedDirective);
          resolve();
        }),
      );
      flags.inlineRan = false;
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true';
      document.head.appendChild(script);
      await Promise.race([reported, new Promise((r) => setTimeout(r, 20_000))]);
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
    const id = await until(
      async () => (await x('xdotool', 'search', '--onlyvisible', '--name', '^Zentrova$').catch(() => '')).trim().split('\n')[0] || undefined,
      'the window shown',
      60_000,
    );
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
