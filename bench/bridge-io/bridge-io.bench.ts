// Moves a folder of photos through the program the way folder import and save-all do (listing,
// join and read of every file; then a write of every file into a second picked folder) and
// copies the same folder with cp in the same run.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'vitest';
import { startDesktop } from '../../e2e/folder-picker-harness';

const WALLPAPERS = '/usr/share/wallpapers';
const MIN_BYTES = 110 * 1024 * 1024;
const OUT = process.env.BRIDGE_BENCH_OUT ?? join(tmpdir(), 'bridge-io-bench.txt');

function wallpapers(): string[] {
  const found: string[] = [];
  for (const theme of readdirSync(WALLPAPERS).sort()) {
    const dir = join(WALLPAPERS, theme, 'contents/images');
    try {
      for (const name of readdirSync(dir).sort()) if (/\.jpe?g$/i.test(name)) found.push(join(dir, name));
    } catch {
      // a theme without images
    }
  }
  if (found.length === 0) throw new Error('no wallpapers: install plasma-workspace-wallpapers');
  return found;
}

// Real photos, repeated under distinct names until the folder holds MIN_BYTES.
function photoFolder(dir: string): number {
  mkdirSync(dir);
  const sources = wallpapers();
  let total = 0;
  for (let i = 0; total < MIN_BYTES; i++) {
    const source = sources[i % sources.length];
    copyFileSync(source, join(dir, `photo-${String(i).padStart(4, '0')}.jpg`));
    total += statSync(source).size;
  }
  return total;
}

function cpSeconds(from: string, to: string): number {
  let best = Infinity;
  for (let round = 0; round < 3; round++) {
    rmSync(to, { recursive: true, force: true });
    const start = process.hrtime.bigint();
    execFileSync('cp', ['-r', from, to]);
    execFileSync('sync');
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  rmSync(to, { recursive: true, force: true });
  return best;
}

test('bridge throughput against cp', async () => {
  const work = mkdtempSync(join(tmpdir(), 'bridge-io-'));
  const photos = join(work, 'photos');
  const saved = join(work, 'saved');
  const bytes = photoFolder(photos);
  mkdirSync(saved);
  const mb = bytes / 1e6;
  const cp = cpSeconds(photos, join(work, 'cp-copy'));

  const desktop = await startDesktop();
  try {
    // The debugging client would otherwise copy every byte that crosses the bridge into its own
    // network log; a user's program has no such client.
    await (desktop.page as unknown as { _client(): { send(method: string): Promise<unknown> } })._client().send('Network.disable');
    const pick = (title: string) =>
      desktop.page.evaluate(
        (t) => (window as any).__MORWICK__.invoke('plugin:dialog|open', { options: { directory: true, multiple: false, title: t } }),
        title,
      );
    const source = pick('Bench import');
    await desktop.answerPicker('Bench import', photos);
    await source;
    const importSeconds: number = await desktop.page.evaluate(async (folder) => {
      const bridge = (window as any).__MORWICK__;
      const start = performance.now();
      const entries = await bridge.invoke('plugin:fs|read_dir', { path: folder });
      const files: File[] = [];
      for (const entry of entries) {
        const path = await bridge.invoke('plugin:path|join', { paths: [folder, entry.name] });
        const data = await bridge.invoke('plugin:fs|read_file', { path }, { answer: 'blob' });
        files.push(new File([data], entry.name, { type: 'image/jpeg' }));
      }
      (window as any).__benchFiles = files;
      return (performance.now() - start) / 1000;
    }, photos);

    const target = pick('Bench save');
    await desktop.answerPicker('Bench save', saved);
    await target;
    const saveSeconds: number = await desktop.page.evaluate(async (folder) => {
      const bridge = (window as any).__MORWICK__;
      const files: File[] = (window as any).__benchFiles;
      const start = performance.now();
      for (const file of files) {
        const data = new Uint8Array(await file.arrayBuffer());
        const path = await bridge.invoke('plugin:path|join', { paths: [folder, file.name] });
        await bridge.invoke('plugin:fs|write_file', {}, { body: data, headers: { path: encodeURIComponent(path), options: '{}' } });
      }
      return (performance.now() - start) / 1000;
    }, saved);

    const savedBytes = readdirSync(saved).reduce((sum, n) => sum + statSync(join(saved, n)).size, 0);
    if (savedBytes !== bytes) throw new Error(`saved ${savedBytes} of ${bytes} bytes`);
    const rates = { import: mb / importSeconds, save: mb / saveSeconds, cp: mb / cp };
    const slower = Math.min(rates.import, rates.save);
    const lines = [
      `photos: ${readdirSync(photos).length} files, ${mb.toFixed(1)} MB`,
      `import: ${rates.import.toFixed(1)} MB/s`,
      `save-all: ${rates.save.toFixed(1)} MB/s`,
      `cp: ${rates.cp.toFixed(1)} MB/s`,
      `ratio bridge/cp (slower path, ${rates.import < rates.save ? 'import' : 'save-all'}): ${(slower / rates.cp).toFixed(3)}`,
    ];
    writeFileSync(OUT, lines.join('\n') + '\n');
  } finally {
    await desktop.close();
    rmSync(work, { recursive: true, force: true });
  }
});
