// Folder import and save-all through the real program, its bridge and Qt's folder picker.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, opendirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'puppeteer-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { startDesktop, type Desktop } from './folder-picker-harness';

const IMAGE = /\.(png|jpe?g|webp|bmp|gif)$/i;

function makeTree(root: string): void {
  mkdirSync(join(root, 'sub'), { recursive: true });
  execFileSync('/usr/bin/convert', ['-size', '12x8', 'xc:#d04020', `PNG:${join(root, 'Red.PNG')}`]);
  execFileSync('/usr/bin/convert', ['-size', '6x6', 'xc:#2040d0', join(root, 'sub', 'blue.gif')]);
  writeFileSync(join(root, 'notes.txt'), 'not an image');
  writeFileSync(join(root, 'IMG_0001.heic'), Buffer.from('....ftypheic'));
}

// Depth first in the order the system lists each folder, as the import walks it.
function listedImages(folder: string, out: string[] = []): string[] {
  const dir = opendirSync(folder);
  for (let entry = dir.readSync(); entry; entry = dir.readSync()) {
    if (entry.isDirectory()) listedImages(join(folder, entry.name), out);
    else if (IMAGE.test(entry.name) && !entry.name.startsWith('.')) out.push(entry.name);
  }
  dir.closeSync();
  return out;
}

async function clickButton(page: Page, text: string): Promise<void> {
  await page.waitForFunction(
    (label) => [...document.querySelectorAll('button')].some((b) => b.textContent?.includes(label) && !b.disabled),
    { timeout: 60000 },
    text,
  );
  await page.evaluate((label) => {
    [...document.querySelectorAll('button')].find((b) => b.textContent?.includes(label) && !b.disabled)!.click();
  }, text);
}

const fileNames = (page: Page) =>
  page.evaluate(() => [...document.querySelectorAll('.file-list .file-name')].map((e) => e.textContent));

describe('desktop folders', () => {
  let desktop: Desktop;
  const work = mkdtempSync(join(tmpdir(), 'desktop-folders-'));
  const tree = join(work, 'photos');
  const out = join(work, 'out dir');

  beforeAll(async () => {
    makeTree(tree);
    mkdirSync(out);
    desktop = await startDesktop();
  });
  afterAll(async () => {
    await desktop?.close();
    rmSync(work, { recursive: true, force: true });
  });

  test('a cancelled import adds nothing', async () => {
    await clickButton(desktop.page, 'Import folder');
    await desktop.cancelPicker('Choose image folder');
    await clickButton(desktop.page, 'Import folder');
    await desktop.cancelPicker('Choose image folder');
    expect(await fileNames(desktop.page)).toEqual([]);
  });

  test('folder import adds the PNG and the GIF in listing order', async () => {
    const expected = listedImages(tree);
    expect([...expected].sort()).toEqual(['Red.PNG', 'blue.gif']);
    await clickButton(desktop.page, 'Import folder');
    await desktop.answerPicker('Choose image folder', tree);
    await desktop.page.waitForFunction(() => document.querySelectorAll('.file-list .file-name').length > 0, {
      timeout: 30000,
    });
    expect(await fileNames(desktop.page)).toEqual(expected);
  });

  test('the page reaches picked folders only', async () => {
    const read = (path: string) =>
      desktop.page.evaluate(
        (p) =>
          (window as unknown as { __MORWICK__: { invoke(c: string, a: object): Promise<Uint8Array> } }).__MORWICK__
            .invoke('plugin:fs|read_file', { path: p })
            .then((bytes) => `read ${bytes.length}`, (error) => `refused ${String(error)}`),
        path,
      );
    expect(await read(join(tree, 'notes.txt'))).toBe('read 12');
    expect(await read(join(tree, '..', '..', 'etc', 'hostname'))).toMatch(/^refused forbidden path: /);
    expect(await read('/etc/hostname')).toMatch(/^refused forbidden path: /);
  });

  test('save-all writes every output into the chosen folder', async () => {
    writeFileSync(join(out, 'stale.txt'), 'kept');
    await clickButton(desktop.page, 'Process (2)');
    await clickButton(desktop.page, 'Save all to folder (2)');
    await desktop.answerPicker('Choose save location', out);
    await desktop.page.waitForFunction(
      (path) => [...document.querySelectorAll('.progress-current')].some((e) => e.textContent === `Saved to ${path}`),
      { timeout: 30000 },
      out,
    );
    const written = readdirSync(out).filter((n) => n !== 'stale.txt');
    expect(written).toHaveLength(2);
    expect(written.map((n) => n.replace(/\.[^.]+$/, '')).sort()).toEqual(['Red', 'blue']);
    for (const name of written) {
      const head = readFileSync(join(out, name)).subarray(0, 12);
      const isImage =
        (head.toString('latin1', 0, 4) === 'RIFF' && head.toString('latin1', 8, 12) === 'WEBP') ||
        (head[0] === 0xff && head[1] === 0xd8) ||
        head.toString('latin1', 1, 4) === 'PNG';
      expect(isImage, name).toBe(true);
    }
    expect(readFileSync(join(out, 'stale.txt'), 'utf8')).toBe('kept');
  });

  test('save-all into a folder holding a file of an output\'s name asks first: Cancel keeps it, Replace writes the output', async () => {
    const same = join(work, 'same');
    mkdirSync(same);
    const outputName = readdirSync(out).find((n) => n.startsWith('Red.'))!;
    const mine = Buffer.from('the user\'s own photo');
    writeFileSync(join(same, outputName), mine);
    const question = () =>
      desktop.page.evaluate(() => {
        const dialog = document.querySelector<HTMLDialogElement>('dialog.qzk-dialog');
        return dialog?.open ? [dialog.querySelector('.qzk-dialog-title')?.textContent, dialog.querySelector('.qzk-dialog-body p')?.textContent] : null;
      });
    const saved = (path: string) =>
      desktop.page.waitForFunction(
        (p) => [...document.querySelectorAll('.progress-current')].some((e) => e.textContent === `Saved to ${p}`),
        { timeout: 30000 },
        path,
      );
    const ask = async () => {
      await clickButton(desktop.page, 'Save all to folder (2)');
      await desktop.answerPicker('Choose save location', same);
      await desktop.page.waitForFunction(() => document.querySelector('dialog.qzk-dialog')?.hasAttribute('open'), { timeout: 30000 });
      expect(await question()).toEqual(['Replace existing files?', `Files in ${same} named like an output: 1. Saving replaces them; this cannot be undone.`]);
    };

    await ask();
    await clickButton(desktop.page, 'Cancel');
    await desktop.page.waitForFunction(() => !document.querySelector('dialog.qzk-dialog'), { timeout: 30000 });
    // the earlier save's line stays
    await saved(out);
    expect(readdirSync(same)).toEqual([outputName]);
    expect(readFileSync(join(same, outputName))).toEqual(mine);

    await ask();
    await clickButton(desktop.page, 'Replace');
    await saved(same);
    expect(readdirSync(same).sort()).toEqual(readdirSync(out).filter((n) => n !== 'stale.txt').sort());
    expect(readFileSync(join(same, outputName))).toEqual(readFileSync(join(out, outputName)));
  });

  test('save-all into a folder where a folder has an output\'s name says so first, then writes the others and leaves the folder', async () => {
    const blocked = join(work, 'blocked');
    const outputs = readdirSync(out).filter((n) => n !== 'stale.txt');
    const taken = outputs.find((n) => n.startsWith('Red.'))!;
    mkdirSync(join(blocked, taken), { recursive: true });
    writeFileSync(join(blocked, taken, 'inside.txt'), 'the user\'s');
    await clickButton(desktop.page, 'Save all to folder (2)');
    await desktop.answerPicker('Choose save location', blocked);
    await desktop.page.waitForFunction(() => document.querySelector('dialog.qzk-dialog')?.hasAttribute('open'), { timeout: 30000 });
    const question = await desktop.page.evaluate(() => {
      const dialog = document.querySelector('dialog.qzk-dialog')!;
      return {
        title: dialog.querySelector('.qzk-dialog-title')?.textContent,
        body: [...dialog.querySelectorAll('.qzk-dialog-body p')].map((p) => p.textContent),
        names: [...dialog.querySelectorAll('.qzk-dialog-body li')].map((li) => li.textContent),
      };
    });
    expect(question).toEqual({ title: 'Save the other files?', body: ['Cannot be written, a folder has this name: 1. Saving skips them.'], names: [taken] });
    await clickButton(desktop.page, 'Save the others');
    await desktop.page.waitForFunction(
      (p) => [...document.querySelectorAll('.progress-current')].some((e) => e.textContent === `Saved 1 of 2 files to ${p}`),
      { timeout: 30000 },
      blocked,
    );
    expect(readdirSync(blocked).sort()).toEqual([...outputs].sort());
    expect(readdirSync(join(blocked, taken))).toEqual(['inside.txt']);
    for (const name of outputs.filter((n) => n !== taken)) expect(readFileSync(join(blocked, name))).toEqual(readFileSync(join(out, name)));
  });

  // A name whose bytes are not UTF-8 (0xE9, Latin-1 "é"); a pipe dressed as an image.
  const mixed = join(work, 'mixed');
  const special = join(work, 'special');

  // The chosen files only: once a run has results, the report lists names too.
  const RAIL_NAMES = '.file-list > li.file-item.clickable .file-name';
  const railNames = () =>
    desktop.page.evaluate((sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent ?? ''), RAIL_NAMES);

  async function importInto(folder: string, count: number): Promise<string[]> {
    const before = (await railNames()).length;
    await clickButton(desktop.page, 'Import folder');
    await desktop.answerPicker('Choose image folder', folder);
    await desktop.page.waitForFunction(
      (sel, n) => document.querySelectorAll(sel).length >= n,
      { timeout: 30000 },
      RAIL_NAMES,
      before + count,
    );
    return (await railNames()).slice(before);
  }

  test('folder import brings a file whose name is not UTF-8 along with the others', async () => {
    mkdirSync(mixed);
    execFileSync('/usr/bin/convert', ['-size', '4x4', 'xc:#20d040', `PNG:${join(mixed, 'good.png')}`]);
    writeFileSync(Buffer.concat([Buffer.from(`${mixed}/caf`), Buffer.from([0xe9]), Buffer.from('.png')]), readFileSync(join(mixed, 'good.png')));
    const added = await importInto(mixed, 2);
    expect(added).toHaveLength(2);
    expect(added).toContain('good.png');
    expect(added.find((n) => n !== 'good.png')).toMatch(/^caf.+\.png$/);
  });

  test('a pipe is refused at once while the window goes on answering', async () => {
    mkdirSync(special);
    execFileSync('mkfifo', [join(special, 'pipe.png')]);
    execFileSync('/usr/bin/convert', ['-size', '4x4', 'xc:#2040d0', `PNG:${join(special, 'blue.png')}`]);
    // the import itself leaves the pipe out
    expect(await importInto(special, 1)).toEqual(['blue.png']);
    const outcome = await desktop.page.evaluate(
      async (pipe, folder) => {
        const bridge = (window as unknown as { __MORWICK__: { invoke(c: string, a: object): Promise<unknown> } }).__MORWICK__;
        const started = performance.now();
        const read = bridge.invoke('plugin:fs|read_file', { path: pipe }).then(
          () => 'read',
          (error) => `refused ${String(error)}`,
        );
        const joined = await bridge.invoke('plugin:path|join', { paths: [folder, 'x.png'] });
        return { joined, read: await read, ms: performance.now() - started };
      },
      join(special, 'pipe.png'),
      special,
    );
    expect(outcome.joined).toBe(join(special, 'x.png'));
    expect(outcome.read).toMatch(/^refused failed to read file .*pipe\.png: not a regular file$/);
    expect(outcome.ms).toBeLessThan(10000);
  });
});
