// Pixel-stage benchmark: the engine's pixel passes in headless Chromium against the colour
// pass compiled from C with -O2 on this machine, in the same run. Prints megapixels per second
// and two ratios: page/native for the colour pass, blur(50)/blur(1).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { chromium } from 'playwright';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '..', 'out', 'pixels');
mkdirSync(out, { recursive: true });

const native = join(out, 'colour');
execFileSync(process.env.CC || 'cc', ['-O2', '-o', native, join(here, 'colour.c')], { stdio: 'inherit' });

await build({
  configFile: false,
  logLevel: 'warn',
  build: {
    outDir: out,
    emptyOutDir: false,
    target: 'es2022',
    minify: false,
    lib: { entry: join(here, 'page.ts'), formats: ['es'], fileName: () => 'page.js' },
  },
});

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu'],
});
// The native pass runs before and after the page, its best taken, to even out machine load.
const runNative = () => JSON.parse(execFileSync(native, ['9'], { encoding: 'utf8' }));
const before = runNative();
let page;
try {
  const tab = await browser.newPage();
  await tab.setContent('<!doctype html><title>pixels</title>');
  const code = readFileSync(join(out, 'page.js'), 'utf8');
  await tab.addScriptTag({ type: 'module', content: `${code}\nwindow.runPixelBench = runPixelBench;` });
  await tab.waitForFunction(() => typeof window.runPixelBench === 'function');
  page = await tab.evaluate(() => window.runPixelBench(9));
} finally {
  await browser.close();
}

const after = runNative();
const reference = before.colourMps >= after.colourMps ? before : after;
const fmt = (v) => v.toFixed(1).padStart(8);
console.log('pixel stage, 4000 x 3000 (12 MP), best of 9, megapixels per second');
console.log(`  colour pass (page)   ${fmt(page.colourMps)}`);
console.log(`  colour pass (native) ${fmt(reference.colourMps)}`);
console.log(`  sharpen              ${fmt(page.sharpenMps)}`);
console.log(`  blur radius 1        ${fmt(page.blur1Mps)}`);
console.log(`  blur radius 50       ${fmt(page.blur50Mps)}`);
console.log(`  pixelate (10 px)     ${fmt(page.pixelateMps)}`);
const colourRatio = page.colourMps / reference.colourMps;
const blurRatio = page.blurRatio;
const same = page.colourChecksum === reference.checksum;
console.log(`ratio colour page/native ${colourRatio.toFixed(2)} (goal >= 0.5)`);
console.log(`ratio blur(50)/blur(1)   ${blurRatio.toFixed(2)} (goal 0.8..1.25; median of back-to-back pairs)`);
console.log(`colour output identical to native: ${same ? 'yes' : 'NO'}`);
if (!same || colourRatio < 0.5 || blurRatio < 0.8 || blurRatio > 1.25) process.exitCode = 1;
