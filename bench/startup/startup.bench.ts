// Start of the desktop program to its page's load event, offscreen, and the memory of all its
// processes at that moment; then the same for headless Chromium loading the same dist/ over a
// local HTTP server. Each side is started several times and the median is kept.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer, { type Browser } from 'puppeteer-core';
import { test } from 'vitest';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const PROGRAM = process.env.MORWICK_EXE ?? join(ROOT, 'build/native/src/shell/morwick');
const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
const RUNS = Number(process.env.STARTUP_RUNS ?? 5);
const OUT = process.env.STARTUP_BENCH_OUT ?? join(tmpdir(), 'startup-bench.txt');

interface Sample {
  loadMs: number;
  rssMiB: number;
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

// Resident memory of a process and all its descendants, from /proc.
function treeRssMiB(root: number): number {
  const parent = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // ended meanwhile
    }
  }
  const inTree = (pid: number): boolean => {
    for (let p: number | undefined = pid; p; p = parent.get(p)) if (p === root) return true;
    return false;
  };
  let kib = 0;
  for (const pid of parent.keys()) {
    if (!inTree(pid)) continue;
    try {
      const match = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      kib += match ? Number(match[1]) : 0;
    } catch {
      // ended meanwhile
    }
  }
  return kib / 1024;
}

async function connect(port: number, child: ChildProcess): Promise<Browser> {
  for (let attempt = 0; attempt < 1000; attempt += 1) {
    if (child.exitCode !== null) throw new Error(`process ended with ${child.exitCode}`);
    try {
      return await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    } catch {
      await new Promise((r) => setTimeout(r, 20));
    }
  }
  throw new Error('no DevTools endpoint');
}

// Starts a process that opens the page on its own, waits for the load event and measures.
async function measure(launch: (port: number, home: string) => ChildProcess): Promise<Sample> {
  const home = mkdtempSync(join(tmpdir(), 'startup-bench-'));
  const port = await freePort();
  const startedAt = Date.now();
  const child = launch(port, home);
  const exited = new Promise((ok) => child.once('exit', ok));
  try {
    const browser = await connect(port, child);
    let page;
    while (!(page = (await browser.pages()).find((p) => !p.url().startsWith('about:')))) {
      await new Promise((r) => setTimeout(r, 10));
    }
    await page.waitForFunction(() => performance.timing.loadEventEnd > 0, { timeout: 60000, polling: 10 });
    const loadEnd = await page.evaluate(() => performance.timing.loadEventEnd);
    const rssMiB = treeRssMiB(child.pid!);
    await browser.disconnect();
    return { loadMs: loadEnd - startedAt, rssMiB };
  } finally {
    child.kill('SIGTERM');
    await exited;
    // Helper processes may still be writing their profile for a moment.
    await new Promise((r) => setTimeout(r, 300));
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch {
      // left in the temporary folder
    }
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const TYPES: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
};

test('start-up: desktop program against headless Chromium', async () => {
  const dist = join(ROOT, 'dist');
  const server = createHttpServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname));
    try {
      const body = readFileSync(join(dist, path === '/' ? 'index.html' : path));
      res.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const address = server.address();
  const pageUrl = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/index.html`;

  const program: Sample[] = [];
  const chromium: Sample[] = [];
  try {
    for (let run = 0; run < RUNS; run += 1) {
      program.push(
        await measure((port, home) =>
          spawn(PROGRAM, [], {
            stdio: 'ignore',
            env: {
              ...process.env,
              QT_QPA_PLATFORM: 'offscreen',
              QTWEBENGINE_DISABLE_SANDBOX: '1',
              QT_LOGGING_RULES: 'qt.webenginecontext.info=false',
              QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
              XDG_DATA_HOME: join(home, 'data'),
              XDG_CACHE_HOME: join(home, 'cache'),
              XDG_RUNTIME_DIR: home,
            },
          }),
        ),
      );
      chromium.push(
        await measure((port, home) =>
          spawn(
            CHROMIUM,
            [
              '--headless=new',
              '--no-sandbox',
              '--disable-gpu',
              '--no-first-run',
              '--disable-background-networking',
              '--disable-component-update',
              `--user-data-dir=${home}`,
              `--remote-debugging-port=${port}`,
              pageUrl,
            ],
            { stdio: 'ignore' },
          ),
        ),
      );
    }
  } finally {
    server.close();
  }

  const p = { loadMs: median(program.map((s) => s.loadMs)), rssMiB: median(program.map((s) => s.rssMiB)) };
  const c = { loadMs: median(chromium.map((s) => s.loadMs)), rssMiB: median(chromium.map((s) => s.rssMiB)) };
  const lines = [
    `runs per side: ${RUNS} (medians)`,
    `desktop program (offscreen): start to page loaded ${p.loadMs.toFixed(0)} ms, resident memory ${p.rssMiB.toFixed(0)} MiB`,
    `headless Chromium, same dist/: start to page loaded ${c.loadMs.toFixed(0)} ms, resident memory ${c.rssMiB.toFixed(0)} MiB`,
    `memory ratio (program / Chromium): ${(p.rssMiB / c.rssMiB).toFixed(2)}`,
    `start-up ratio (program / Chromium): ${(p.loadMs / c.loadMs).toFixed(2)}`,
  ];
  writeFileSync(OUT, lines.join('\n') + '\n');
});
