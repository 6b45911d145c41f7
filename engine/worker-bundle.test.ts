// The page build the desktop program embeds: one page script, one style sheet, the engine's worker
// script, the HEIC decoder's worker and the decoder chunk it loads; the engine's worker carries the
// stages but not the runner, and the decoder stays out of the page.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { build } from 'vite';

const outDir = mkdtempSync(join(tmpdir(), 'zentrova-page-'));
let files: string[] = [];
const read = (pattern: RegExp) => readFileSync(join(outDir, files.find((f) => pattern.test(f))!), 'utf8');

beforeAll(async () => {
  await build({
    configFile: fileURLToPath(new URL('../vite.config.ts', import.meta.url)),
    logLevel: 'silent',
    build: { outDir, emptyOutDir: true },
  });
  const walk = (dir: string): string[] =>
    readdirSync(dir, { withFileTypes: true }).flatMap((e) => (e.isDirectory() ? walk(join(dir, e.name)) : [relative(outDir, join(dir, e.name))]));
  files = walk(outDir).sort();
}, 120000);

afterAll(() => rmSync(outDir, { recursive: true, force: true }));

test('the build holds exactly the page, its style, the workers and the HEIC decoder', () => {
  const patterns = [
    /^index\.html$/,
    /^favicon\.png$/,
    /^assets\/index-[\w-]+\.js$/,
    /^assets\/index-[\w-]+\.css$/,
    /^assets\/worker-[\w-]+\.js$/,
    /^assets\/heic-worker-[\w-]+\.js$/,
    /^assets\/libheif[\w-]*\.js$/,
  ];
  expect(files).toHaveLength(patterns.length);
  for (const p of patterns) expect(files.filter((f) => p.test(f)), String(p)).toHaveLength(1);
});

test('the worker carries the pipeline and its handler, and none of the page-only parts', () => {
  const worker = read(/^assets\/worker-/);
  expect(worker).toContain('convertToBlob');
  expect(worker).toContain('无法解码图片:');
  for (const pageOnly of ['new Worker', 'hardwareConcurrency', 'libheif', 'terminate(']) expect(worker, pageOnly).not.toContain(pageOnly);
  const page = read(/^assets\/index-[\w-]+\.js$/);
  expect(page).toMatch(/new Worker\(new URL\([^)]*worker-[\w-]+\.js/);
});

test('the decoder loads only inside its worker, on the first request, and the page only starts that worker', () => {
  const decoderWorker = read(/^assets\/heic-worker-/);
  expect(decoderWorker).toMatch(/import\([^)]*libheif[\w-]*\.js/);
  for (const pageOnly of ['new Worker', 'hardwareConcurrency']) expect(decoderWorker, pageOnly).not.toContain(pageOnly);
  const page = read(/^assets\/index-[\w-]+\.js$/);
  expect(page).toMatch(/new Worker\(new URL\([^)]*heic-worker-[\w-]+\.js/);
  expect(page).not.toMatch(/libheif[\w-]*\.js/);
  expect(page).not.toContain('heif_context_alloc');
});
