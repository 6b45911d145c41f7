// Builds the page, serves it on the loopback address and opens it in headless Chromium.
import { createServer, type Server } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright';
import { build } from 'vite';
import { afterAll, beforeAll } from 'vitest';
import { chromiumTempFolder } from '../test-support/socket-path';

const ROOT = fileURLToPath(new URL('..', import.meta.url));

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
};

export interface ServedPage {
  url: string;
  close(): Promise<void>;
}

/** Builds a page with the project's Vite config into a temporary folder; `root` picks another page folder. */
export async function buildPage(root?: string): Promise<string> {
  const outDir = await mkdtemp(join(tmpdir(), 'wb-dist-'));
  await build({
    configFile: join(ROOT, 'vite.config.ts'),
    logLevel: 'error',
    ...(root ? { root, publicDir: false } : {}),
    build: { outDir, emptyOutDir: true },
  });
  return outDir;
}

/** Serves a folder over http on 127.0.0.1. */
export async function serveFolder(folder: string): Promise<ServedPage> {
  const base = resolve(folder);
  const server: Server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const file = normalize(join(base, path === '/' ? 'index.html' : path));
    if (!file.startsWith(base + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise<void>((ok) => server.close(() => ok())),
  };
}

/** A fresh build of the workbench page, served locally; closing also removes the build. */
export async function buildAndServe(): Promise<ServedPage> {
  const outDir = await buildPage();
  const served = await serveFolder(outDir);
  return {
    url: served.url,
    async close() {
      await served.close();
      await rm(outDir, { recursive: true, force: true });
    },
  };
}

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
    env: { ...process.env, TMPDIR: chromiumTempFolder() },
  });
}

export interface ServedWorkbench {
  /** The served page's address, once the file's hooks have run. */
  readonly url: string;
  readonly browser: Browser;
  /** A fresh context with the workbench loaded, see openWorkbench. */
  open(): Promise<{ context: BrowserContext; page: Page }>;
}

/** Registers hooks that build and serve the workbench and launch Chromium for the calling test file. */
export function useWorkbench(): ServedWorkbench {
  let served: ServedPage | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    served = await buildAndServe();
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
    await served?.close();
  });
  return {
    get url() {
      return served!.url;
    },
    get browser() {
      return browser!;
    },
    open: () => openWorkbench(browser!, served!.url),
  };
}

/**
 * Counts live object URLs and workers inside the page, for the bounded-memory checks. A worker that
 * was handed a picture to process (a request with options) is a run's, counted apart from the
 * workers that make small pictures.
 */
const COUNTERS = `
  (() => {
    const live = new Set();
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (obj) => { const u = create(obj); live.add(u); return u; };
    URL.revokeObjectURL = (u) => { live.delete(u); revoke(u); };
    const NativeWorker = window.Worker;
    const lives = [];
    window.Worker = class extends NativeWorker {
      constructor(...args) { super(...args); this.life = { run: false, ended: false }; lives.push(this.life); }
      postMessage(message, ...rest) {
        if (message && typeof message === 'object' && 'options' in message) this.life.run = true;
        return super.postMessage(message, ...rest);
      }
      terminate() { this.life.ended = true; super.terminate(); }
    };
    const count = (keep) => lives.filter(keep).length;
    window.__wb = {
      liveUrls: () => live.size,
      workers: () => ({
        started: lives.length,
        ended: count((l) => l.ended),
        runStarted: count((l) => l.run),
        runEnded: count((l) => l.run && l.ended),
      }),
    };
  })();
`;

/** What COUNTERS counted. */
export interface PageCounters {
  liveUrls: number;
  started: number;
  ended: number;
  runStarted: number;
  runEnded: number;
}

export const readCounters = (page: Page): Promise<PageCounters> =>
  page.evaluate(() => {
    const wb = (window as unknown as { __wb: { liveUrls(): number; workers(): Omit<PageCounters, 'liveUrls'> } }).__wb;
    return { liveUrls: wb.liveUrls(), ...wb.workers() };
  });

export async function openWorkbench(browser: Browser, url: string): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ acceptDownloads: true, locale: 'en-US', viewport: { width: 1400, height: 900 } });
  await context.addInitScript(COUNTERS);
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await page.waitForSelector('[data-pane="rail"]');
  return { context, page };
}

export interface FixtureSpec {
  name: string;
  width: number;
  height: number;
  /** CSS colours of the left and right halves. */
  left: string;
  right: string;
  type?: 'image/png' | 'image/jpeg';
}

/** Draws fixtures in the page and returns their bytes, so no image files live in the repository. */
export async function makeImages(page: Page, specs: FixtureSpec[]): Promise<{ name: string; mimeType: string; buffer: Buffer }[]> {
  const encoded = await page.evaluate(async (list) => {
    const out: { name: string; type: string; bytes: number[] }[] = [];
    for (const spec of list) {
      const canvas = new OffscreenCanvas(spec.width, spec.height);
      const ctx = canvas.getContext('2d')!;
      const half = Math.floor(spec.width / 2);
      ctx.fillStyle = spec.left;
      ctx.fillRect(0, 0, half, spec.height);
      ctx.fillStyle = spec.right;
      ctx.fillRect(half, 0, spec.width - half, spec.height);
      const type = spec.type ?? 'image/png';
      const blob = await canvas.convertToBlob({ type, quality: 0.95 });
      out.push({ name: spec.name, type, bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) });
    }
    return out;
  }, specs);
  return encoded.map((e) => ({ name: e.name, mimeType: e.type, buffer: Buffer.from(e.bytes) }));
}

/** Drops the files on the drop zone the way a browser delivers a drop. */
export async function dropFiles(page: Page, files: { name: string; mimeType: string; buffer: Buffer }[]): Promise<void> {
  const payload = files.map((f) => ({ name: f.name, type: f.mimeType, base64: f.buffer.toString('base64') }));
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const f of list) {
      const bytes = Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], f.name, { type: f.type }));
    }
    const zone = document.querySelector('.dropzone')!;
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, payload);
}

/** Sets a range input the way a user drag does: the value, then an input event. */
export async function setRange(page: Page, selector: string, value: number): Promise<void> {
  await page.$eval(
    selector,
    (el, v) => {
      const input = el as HTMLInputElement;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, String(v));
      input.dispatchEvent(new Event('input', { bubbles: true }));
    },
    value,
  );
}

/** Presses Ctrl+Enter with the focus outside any field, as the run shortcut expects. */
export async function pressRunKey(page: Page): Promise<void> {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press('Control+Enter');
}

export async function waitForReport(page: Page, text: string): Promise<void> {
  await page.waitForFunction(
    (wanted) => document.querySelector('[data-pane="rail"] .results-head h3')?.textContent === wanted,
    text,
    { timeout: 60000 },
  );
}

/** Clicks a button that starts a download and returns the downloaded name and bytes. */
export async function download(page: Page, click: () => Promise<void>): Promise<{ name: string; bytes: Buffer }> {
  const [event] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = await event.path();
  return { name: event.suggestedFilename(), bytes: await readFile(path) };
}

/** The entries of a ZIP archive, read from its central directory. */
export function zipEntries(zip: Buffer): { name: string; data: Buffer; method: number }[] {
  let end = zip.length - 22;
  while (end >= 0 && zip.readUInt32LE(end) !== 0x06054b50) end -= 1;
  if (end < 0) throw new Error('no end of central directory');
  const count = zip.readUInt16LE(end + 10);
  let at = zip.readUInt32LE(end + 16);
  const entries: { name: string; data: Buffer; method: number }[] = [];
  for (let k = 0; k < count; k++) {
    if (zip.readUInt32LE(at) !== 0x02014b50) throw new Error('bad central directory entry');
    const method = zip.readUInt16LE(at + 10);
    const size = zip.readUInt32LE(at + 20);
    const nameLength = zip.readUInt16LE(at + 28);
    const extraLength = zip.readUInt16LE(at + 30);
    const commentLength = zip.readUInt16LE(at + 32);
    const local = zip.readUInt32LE(at + 42);
    const name = zip.subarray(at + 46, at + 46 + nameLength).toString('utf8');
    const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    entries.push({ name, method, data: zip.subarray(start, start + size) });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

/** Decodes an image in the page and returns a few pixels as [r, g, b, a]. */
export async function samplePixels(page: Page, bytes: Buffer, type: string, points: [number, number][]) {
  return page.evaluate(
    async ({ base64, type, points }) => {
      const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([data], { type }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const ctx = canvas.getContext('2d')!;
      ctx.drawImage(bitmap, 0, 0);
      const size = { width: bitmap.width, height: bitmap.height };
      bitmap.close();
      const pixels = points.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data));
      const all = ctx.getImageData(0, 0, size.width, size.height).data;
      // The brightest weakest channel: 0 on pure primaries, high where white was laid over them.
      let whitest = 0;
      for (let i = 0; i < all.length; i += 4) whitest = Math.max(whitest, Math.min(all[i], all[i + 1], all[i + 2]));
      return { size, pixels, whitest };
    },
    { base64: bytes.toString('base64'), type, points },
  );
}
