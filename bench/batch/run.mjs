#!/usr/bin/env node
// Batch benchmark: runBatch in headless Chromium against Debian's cwebp in 4 processes,
// the same job (2560x1600 photos to WebP at quality 85, longest side 1920) in the same run.
// Prints images per second for both and the ratio engine/cwebp (median of paired rounds); then the
// same engine run with a tiled 1000x1000 PNG logo watermark, and the ratio with-logo/without-logo
// (median of paired rounds; the goal is at most 1.15).
import { execFileSync, spawn } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
// Extra browser switches for experiments, e.g. BENCH_CHROMIUM_ARGS=--disable-gpu
const extraArgs = (process.env.BENCH_CHROMIUM_ARGS ?? '').split(' ').filter(Boolean);

function ensurePackages(packages) {
  const missing = packages.filter((p) => {
    try {
      return !execFileSync('dpkg-query', ['-W', '-f=${Status}', p], { encoding: 'utf8' }).includes('install ok installed');
    } catch {
      return true;
    }
  });
  if (missing.length === 0) return;
  const sudo = process.getuid?.() === 0 ? [] : ['sudo'];
  execFileSync('flock', ['/tmp/apt.lock', ...sudo, 'apt-get', 'install', '-y', '-qq', '--no-install-recommends', ...missing], {
    stdio: 'inherit',
    env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' },
  });
}

function findPhotos(dir) {
  const found = [];
  const walk = (d) => {
    for (const entry of readdirSync(d, { withFileTypes: true })) {
      const p = join(d, entry.name);
      if (entry.isDirectory()) walk(p);
      else if (entry.name === '2560x1600.jpg') found.push(p);
    }
  };
  walk(dir);
  return found.sort();
}

async function buildPage(outDir) {
  const { build } = await import('vite');
  await build({
    configFile: false,
    root: here,
    base: './',
    logLevel: 'warn',
    worker: { format: 'es' },
    build: { outDir, emptyOutDir: true, target: 'es2022', modulePreload: false },
  });
}

function serve(dir, photos) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.jpg': 'image/jpeg' };
  const server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://x');
    const photo = /^\/photos\/(\d+)\.jpg$/.exec(url.pathname);
    // Only the built files and the listed photos are served.
    const file = photo ? photos[Number(photo[1])] : join(dir, url.pathname === '/' ? 'index.html' : url.pathname);
    if (!file || !file.startsWith(photo ? '/' : dir) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

/** Opens the built bench page in headless Chromium with the photos loaded. */
async function openEngine(photos) {
  const outDir = join(root, 'bench', 'out', 'batch');
  await buildPage(outDir);
  const server = await serve(outDir, photos);
  const { chromium } = await import('playwright');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', ...extraArgs] });
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => typeof window.benchLoad === 'function');
  const threads = await page.evaluate((u) => window.benchLoad(u), photos.map((_, i) => `/photos/${i}.jpg`));
  return {
    threads,
    round: () => page.evaluate(() => window.benchRound()),
    logoRound: () => page.evaluate(() => window.benchLogoRound()),
    steps: () => page.evaluate(() => window.benchSteps()),
    close: async () => {
      await browser.close();
      server.close();
    },
  };
}

function cwebpOnce(photos, outDir) {
  return new Promise((resolve, reject) => {
    let next = 0;
    let running = 0;
    const start = process.hrtime.bigint();
    const launch = () => {
      if (next >= photos.length) {
        if (running === 0) resolve(Number(process.hrtime.bigint() - start) / 1e9);
        return;
      }
      const i = next++;
      running++;
      const p = spawn('cwebp', ['-quiet', '-q', '85', '-resize', '1920', '0', photos[i], '-o', join(outDir, `${i}.webp`)], { stdio: 'ignore' });
      p.on('error', reject);
      p.on('exit', (code) => {
        running--;
        if (code !== 0) reject(new Error(`cwebp exited with ${code}`));
        else launch();
      });
    };
    for (let k = 0; k < 4; k++) launch();
  });
}

ensurePackages(['plasma-workspace-wallpapers', 'webp', 'chromium']);
const photos = findPhotos('/usr/share/wallpapers');
if (photos.length < 12) throw new Error(`need at least 12 photos of 2560x1600, found ${photos.length}`);

// Rounds alternate between the two, so a change in the machine's load hits both alike.
const engine = await openEngine(photos);
const cwebpOut = mkdtempSync(join(tmpdir(), 'zentrova-cwebp-'));
const engineSeconds = [];
const cwebpSeconds = [];
const logoSeconds = [];
let steps;
try {
  await cwebpOnce(photos.slice(0, 4), cwebpOut); // warm the file cache
  for (let r = 0; r < ROUNDS; r++) {
    engineSeconds.push(await engine.round());
    cwebpSeconds.push(await cwebpOnce(photos, cwebpOut));
    logoSeconds.push(await engine.logoRound());
  }
  steps = await engine.steps();
} finally {
  await engine.close();
  rmSync(cwebpOut, { recursive: true, force: true });
}

// Each engine round is paired with the cwebp round right after it; the median of the paired
// ratios is steadier than either best time on a machine whose load changes.
const median = (xs) => {
  const sorted = [...xs].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const engineRate = photos.length / median(engineSeconds);
const cwebpRate = photos.length / median(cwebpSeconds);
const paired = engineSeconds.map((e, i) => cwebpSeconds[i] / e);
const rounds = (xs) => xs.map((s) => s.toFixed(2)).join(' ');
console.log(`photos: ${photos.length} of 2560x1600, ${ROUNDS} alternating rounds, page reports ${engine.threads} hardware threads`);
console.log(`one photo on the page thread, ms: ${Object.entries(steps).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(', ')}`);
console.log(`engine runBatch: ${engineRate.toFixed(2)} images/s (median; rounds ${rounds(engineSeconds)} s)`);
console.log(`cwebp x4: ${cwebpRate.toFixed(2)} images/s (median; rounds ${rounds(cwebpSeconds)} s)`);
console.log(`paired round ratios: ${rounds(paired)}`);
console.log(`ratio engine/cwebp: ${median(paired).toFixed(2)}`);
const logoPaired = logoSeconds.map((l, i) => l / engineSeconds[i]);
console.log(`engine with a tiled 1000x1000 PNG logo: rounds ${rounds(logoSeconds)} s; paired ratios ${rounds(logoPaired)}`);
console.log(`ratio with-logo/without-logo: ${median(logoPaired).toFixed(2)} (goal at most 1.15)`);
