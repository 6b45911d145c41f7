import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { playwright } from '@vitest/browser-playwright';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromiumTempFolder } from './test-support/socket-path';

// Browser-test command: every tag Debian's exiftool reads from bytes handed over by the page,
// grouped by family ("EXIF:Orientation" ...).
function exifTags(_context: unknown, base64: string): Record<string, unknown> {
  const dir = mkdtempSync(join(tmpdir(), 'zentrova-exif-'));
  try {
    const file = join(dir, 'picture');
    writeFileSync(file, Buffer.from(base64, 'base64'));
    return JSON.parse(execFileSync('exiftool', ['-j', '-n', '-G', '-a', file], { encoding: 'utf8' }))[0];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Browser-test command: one of the large pictures (larger than a canvas holds, or a phone's HEIC
// photo), as Base64. They are made by a script into a folder of the system's temporary directory,
// once, then reused.
function largePicture(_context: unknown, name: 'giant.jpg' | 'wide.png' | 'phone.heic'): string {
  const dir = join(tmpdir(), 'zentrova-large-pictures');
  execFileSync('bash', [fileURLToPath(new URL('./engine/fixtures/make-large.sh', import.meta.url)), dir], { stdio: 'ignore' });
  return readFileSync(join(dir, name)).toString('base64');
}

export interface PointerStep {
  type: 'move' | 'down' | 'up';
  /** CSS pixels in the test frame's viewport. */
  x: number;
  y: number;
}

// Browser-test command: real mouse input, so pointer capture and releases outside the window behave as for a user.
async function pointer(context: unknown, steps: PointerStep[]): Promise<void> {
  const { page, frame } = context as { page: import('playwright').Page; frame(): Promise<import('playwright').Frame> };
  const inner = await frame();
  const box = await (await inner.frameElement()).boundingBox();
  if (!box) throw new Error('test frame not laid out');
  const scale = box.width / (await inner.evaluate(() => window.innerWidth));
  for (const step of steps) {
    await page.mouse.move(box.x + step.x * scale, box.y + step.y * scale);
    if (step.type === 'down') await page.mouse.down();
    if (step.type === 'up') await page.mouse.up();
  }
}

// Browser-test command: a full collection of the test page's script and DOM heaps, so a test can see
// what the page still holds.
async function collectGarbage(context: unknown): Promise<void> {
  const { page } = context as { page: import('playwright').Page };
  const session = await page.context().newCDPSession(page);
  try {
    await session.send('HeapProfiler.collectGarbage');
  } finally {
    await session.detach();
  }
}

const chromium = playwright({
  launchOptions: {
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
    env: { ...process.env, TMPDIR: chromiumTempFolder() },
  },
});

// Four projects: pure logic in node, components in happy-dom, canvas and workers in real Chromium,
// and end-to-end runs against the built page and the built desktop program.
export default defineConfig({
  plugins: [react()],
  worker: { format: 'es' },
  optimizeDeps: { include: ['libheif-js/libheif-wasm/libheif-bundle.mjs'] },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          environment: 'node',
          include: ['{engine,kit,workbench,desktop,assets}/**/*.test.ts'],
          exclude: ['**/*.browser.test.ts', '**/*.dom.test.ts', '**/node_modules/**'],
          // Beside the other projects, a busy machine has been seen to take 20 s to load a module afresh.
          testTimeout: 30000,
          hookTimeout: 60000,
        },
      },
      {
        extends: true,
        test: {
          name: 'dom',
          environment: 'happy-dom',
          include: ['{engine,kit,workbench,desktop,assets}/**/*.dom.test.{ts,tsx}'],
          testTimeout: 30000,
          hookTimeout: 60000,
        },
      },
      {
        extends: true,
        test: {
          name: 'browser',
          include: ['{engine,kit,workbench,desktop,assets}/**/*.browser.test.{ts,tsx}'],
          // Longer than a wait of test-support/wait, so a wait that gives up says what it waited for.
          testTimeout: 90000,
          hookTimeout: 90000,
          browser: { enabled: true, headless: true, provider: chromium, instances: [{ browser: 'chromium' }], commands: { exifTags, pointer, largePicture, collectGarbage } },
        },
      },
      {
        extends: true,
        test: {
          name: 'e2e',
          environment: 'node',
          include: ['e2e/**/*.e2e.test.ts'],
          testTimeout: 120000,
          hookTimeout: 120000,
          fileParallelism: false,
        },
      },
    ],
  },
});
