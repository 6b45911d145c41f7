// The real program's self-update against a loopback HTTPS server with its own certificate
// authority: the scheduled check opens the dialog, the download shows progress, a package with a
// good signature replaces the executable and restart starts it; a bad signature, a broken or
// deeply nested manifest, a missing platform, a redirect to http, a truncated or stalled download
// and an oversized package each fail and leave the executable as it was; what a killed download
// staged is gone at the next start.
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'puppeteer-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { UPDATE_CHECK_SCHEDULE } from '../desktop/update-adapter';
import { startProgram, until, type DesktopProgram } from './desktop-program';
import { json, slowly, startUpdateServer, type UpdateServer } from './update-server';

const MANIFEST = '/updates/zentrova/latest.json';

let server: UpdateServer;

beforeAll(async () => {
  server = await startUpdateServer();
});

afterAll(async () => {
  await server?.close();
});

/** A small program that records how it was started, padded so its download takes several slices. */
function testPackage(name: string): { file: string; bytes: Buffer } {
  const file = join(server.dir, name);
  const script = '#!/bin/sh\necho "$@" > "$(dirname "$0")/restarted"\n';
  const bytes = Buffer.concat([Buffer.from(script), Buffer.from(`#${'x'.repeat(256 * 1024)}\n`)]);
  writeFileSync(file, bytes, { mode: 0o755 });
  return { file, bytes };
}

function manifest(signature: string, extra: Record<string, unknown> = {}) {
  return {
    version: '0.5.0',
    notes: 'Faster batches\nFixes',
    pub_date: '2026-12-01T00:00:00Z',
    platforms: { 'linux-x86_64': { url: `${server.origin}/pkg`, signature } },
    ...extra,
  };
}

async function start(folder: string, args: string[] = []): Promise<DesktopProgram> {
  return startProgram({ program: join(folder, 'morwick'), args, readyTimeoutMs: 60_000 });
}

const dialogState = (page: Page) =>
  page.evaluate(() => {
    const dialog = document.querySelector('dialog.qzk-update');
    if (!dialog) return null;
    return {
      status: dialog.querySelector('.qzk-update-status')?.textContent ?? '',
      error: dialog.querySelector('.qzk-update-status.is-error') !== null,
      width: (dialog.querySelector('.qzk-update-bar') as HTMLElement | null)?.style.width ?? null,
      buttons: [...dialog.querySelectorAll('button')].length,
    };
  });

const press = (page: Page, selector: string) => page.evaluate((s) => (document.querySelector(s) as HTMLButtonElement).click(), selector);

describe('self-update through the dialog', () => {
  test('a signed package: the scheduled check after its delay opens the dialog, progress, the executable replaced, restart starts it', async () => {
    const folder = server.programCopy();
    const exe = join(folder, 'morwick');
    const { file, bytes } = testPackage('good-package');
    const served = json(manifest(server.sign(file)));
    let checkedAt: number | undefined;
    server.routes.set(MANIFEST, (request, response) => {
      checkedAt ??= Date.now();
      served(request, response);
    });
    server.routes.set('/pkg', slowly(bytes, 10, 200));
    const app = await start(folder, ['--from-test', 'two words']);
    try {
      // The scheduled check: until it asks, no dialog; it asks no sooner than its delay after the
      // program started, however late a loaded machine makes it.
      const shownEarly: unknown[] = [];
      await until(
        async () => {
          if (checkedAt !== undefined) return true;
          const early = await dialogState(app.page);
          if (early && checkedAt === undefined) shownEarly.push(early);
          return false;
        },
        'the scheduled check',
        60_000,
        app.alive,
      );
      expect(shownEarly).toEqual([]);
      expect(checkedAt! - app.spawnedAt).toBeGreaterThanOrEqual(UPDATE_CHECK_SCHEDULE.initialDelayMs!);
      await until(() => dialogState(app.page), 'the update dialog', 40_000, app.alive);

      await press(app.page, 'dialog.qzk-update .qzk-btn-primary');
      const widths = new Set<string>();
      const ready = await until(
        async () => {
          const state = await dialogState(app.page);
          if (state?.width) widths.add(state.width);
          return state?.width === '100%' && state.buttons === 2 ? state : undefined;
        },
        'the installed update',
        60_000,
        app.alive,
        20,
      );
      expect(ready.error).toBe(false);
      expect([...widths].some((w) => w !== '0%' && w !== '100%')).toBe(true);
      expect(readFileSync(exe).equals(bytes)).toBe(true);
      expect(readdirSync(folder).sort()).toEqual(['morwick', 'update-test.json']);

      // Clicked after the evaluation has answered: the program ends right away.
      await app.page.evaluate(() =>
        setTimeout(() => (document.querySelector('dialog.qzk-update .qzk-btn-primary') as HTMLButtonElement).click(), 50),
      );
      const exit = await app.exited;
      expect(exit.code).toBe(0);
      const marker = join(folder, 'restarted');
      await until(async () => existsSync(marker) && readFileSync(marker, 'utf8').length > 0, 'the restarted program', 15_000);
      expect(readFileSync(marker, 'utf8')).toBe('--from-test two words\n');
    } finally {
      await app.stop('SIGKILL');
    }
  }, 180_000);

  test('a package signed by another key: error with Retry and Later, nothing on disk changes', async () => {
    const folder = server.programCopy();
    const exe = join(folder, 'morwick');
    const before = readFileSync(exe);
    const { file, bytes } = testPackage('stranger-package');
    server.routes.set(MANIFEST, json(manifest(server.sign(file, server.strangerKey()))));
    server.routes.set('/pkg', slowly(bytes, 2, 10));
    const app = await start(folder);
    try {
      await until(() => dialogState(app.page), 'the update dialog', 40_000, app.alive);
      await press(app.page, 'dialog.qzk-update .qzk-btn-primary');
      const state = await until(async () => {
        const s = await dialogState(app.page);
        return s?.error ? s : undefined;
      }, 'the error', 30_000, app.alive);
      expect(state.buttons).toBe(2);
      expect(readFileSync(exe).equals(before)).toBe(true);
      expect(readdirSync(folder).sort()).toEqual(['morwick', 'update-test.json']);
      await press(app.page, 'dialog.qzk-update .qzk-btn-ghost');
      expect(await dialogState(app.page)).toBeNull();
    } finally {
      await app.stop('SIGKILL');
    }
  }, 120_000);
});

describe('a download killed half-way', () => {
  test('leaves its staged package only until the next start', async () => {
    const folder = server.programCopy();
    const { file, bytes } = testPackage('killed-package');
    server.routes.set(MANIFEST, json(manifest(server.sign(file))));
    server.routes.set('/pkg', slowly(bytes, 100, 200));
    const staged = () => readdirSync(folder).filter((name) => name.startsWith('.morwick.update-'));
    const first = await start(folder);
    try {
      await first.page.evaluate(async () => {
        const native = (window as unknown as { __MORWICK__: { invoke(c: string, a: unknown): Promise<unknown>; channel(f: (m: unknown) => void): number } }).__MORWICK__;
        const handle = (await native.invoke('plugin:updater|check', {})) as { rid: number };
        void native.invoke('plugin:updater|download_and_install', { onEvent: `__CHANNEL__:${native.channel(() => {})}`, rid: handle.rid });
      });
      await until(async () => staged().length === 1, 'the staged package', 30_000, first.alive);
    } finally {
      await first.stop('SIGKILL');
    }
    const left = staged();
    expect(left).toHaveLength(1);
    const next = await start(folder);
    try {
      expect(staged()).toEqual([]);
      expect(readdirSync(folder).sort()).toEqual(['morwick', 'update-test.json']);
    } finally {
      await next.stop('SIGKILL');
    }
  }, 120_000);
});

describe('the updater refuses and installs nothing', () => {
  let folder: string;
  let before: Buffer;
  let app: DesktopProgram;
  let pkg: { file: string; bytes: Buffer } = { file: '', bytes: Buffer.alloc(0) };

  beforeAll(async () => {
    folder = server.programCopy(3_000);
    before = readFileSync(join(folder, 'morwick'));
    pkg = testPackage('refused-package');
    server.routes.set(MANIFEST, json({ version: '0.4.7', url: `${server.origin}/pkg`, signature: 'x' }));
    app = await start(folder);
  }, 90_000);

  afterAll(async () => {
    await app?.stop('SIGKILL');
  });

  /** Runs a check and, when it finds an update, its download; answers the first failure's text. */
  const attempt = (page: Page) =>
    page.evaluate(async () => {
      const native = (window as unknown as { __MORWICK__: { invoke(c: string, a: unknown): Promise<unknown>; channel(f: (m: unknown) => void): number } }).__MORWICK__;
      try {
        const handle = (await native.invoke('plugin:updater|check', {})) as { rid: number } | null;
        if (!handle) return 'no update';
        const events: string[] = [];
        const id = native.channel((m) => events.push((m as { event: string }).event));
        await native.invoke('plugin:updater|download_and_install', { onEvent: `__CHANNEL__:${id}`, rid: handle.rid });
        return `installed ${events.join(',')}`;
      } catch (error) {
        return `failed: ${String(error)}`;
      }
    });

  test.each([
    ['a manifest that is not JSON', () => server.routes.set(MANIFEST, (_q, r) => r.writeHead(200).end('<html>bad gateway</html>')), 'not JSON'],
    ['no entry for the platform', () => server.routes.set(MANIFEST, json(manifest('x', { platforms: { 'windows-x86_64': { url: 'https://x/y', signature: 'x' } } }))), 'no entry for the platform linux-x86_64'],
    ['a redirect to plain http', () => server.routes.set(MANIFEST, (_q, r) => r.writeHead(302, { location: 'http://127.0.0.1:9/latest.json' }).end()), 'not https'],
    ['a package redirected to plain http', () => {
      server.routes.set(MANIFEST, json(manifest(server.sign(pkg.file))));
      server.routes.set('/pkg', (_q, r) => r.writeHead(302, { location: 'http://127.0.0.1:9/pkg' }).end());
    }, 'not https'],
    ['a truncated download', () => {
      server.routes.set(MANIFEST, json(manifest(server.sign(pkg.file))));
      server.routes.set('/pkg', (_q, r) => {
        r.writeHead(200, { 'content-length': pkg.bytes.length });
        r.write(pkg.bytes.subarray(0, 1000), () => r.destroy());
      });
    }, 'update: '],
    ['a server that stalls', () => {
      server.routes.set(MANIFEST, json(manifest(server.sign(pkg.file))));
      server.routes.set('/pkg', (_q, r) => {
        r.writeHead(200, { 'content-length': pkg.bytes.length });
        r.write(pkg.bytes.subarray(0, 1000));
      });
    }, 'sent nothing for 3 s'],
    ['a package over 512 MiB', () => {
      server.routes.set(MANIFEST, json(manifest(server.sign(pkg.file))));
      server.routes.set('/pkg', (_q, r) => {
        r.writeHead(200, { 'content-length': 600 * 1024 * 1024 });
        r.write(pkg.bytes.subarray(0, 1000));
      });
    }, 'larger than 536870912 bytes'],
    ['a bad signature', () => {
      server.routes.set(MANIFEST, json(manifest(server.sign(pkg.file))));
      const altered = Buffer.from(pkg.bytes);
      altered[altered.length - 2] ^= 1;
      server.routes.set('/pkg', slowly(altered, 1, 0));
    }, 'signature does not match'],
    ['a manifest nested 100,000 levels deep', () => server.routes.set(MANIFEST, json('['.repeat(100_000) + ']'.repeat(100_000))), 'nested deeper than 64 levels'],
    ['a version that is not newer', () => server.routes.set(MANIFEST, json(manifest(server.sign(pkg.file), { version: '0.4.7' }))), 'no update'],
  ])('%s', async (_name, arrange, expected) => {
    arrange();
    const outcome = await attempt(app.page);
    expect(outcome).toContain(expected);
    if (expected !== 'no update') expect(outcome.startsWith('failed:')).toBe(true);
    expect(readFileSync(join(folder, 'morwick')).equals(before)).toBe(true);
    expect(readdirSync(folder).sort()).toEqual(['morwick', 'update-test.json']);
  }, 60_000);
});
