// Settings and recipes survive a restart of the real program: the theme and language chosen, and a
// recipe whose image watermark still marks the output after it is loaded again.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { ElementHandle, Page } from 'puppeteer-core';
import { afterAll, expect, test } from 'vitest';
import { APP_DICTIONARIES } from '../kit/dictionaries';
import { startProgram, type DesktopProgram } from './desktop-program';

const de = APP_DICTIONARIES.de;
const work = mkdtempSync(join(tmpdir(), 'settings-recipes-'));
const home = join(work, 'home');
const logo = join(work, 'logo.png');
const photo = join(work, 'photo.png');
execFileSync('/usr/bin/convert', ['-size', '40x40', 'xc:#ff0000', `PNG32:${logo}`]);
execFileSync('/usr/bin/convert', ['-size', '240x160', 'xc:#ffffff', `PNG24:${photo}`]);

let program: DesktopProgram | undefined;
afterAll(async () => {
  await program?.stop();
  rmSync(work, { recursive: true, force: true });
});

// English in a locale every machine has: in one it lacks, the web engine takes a file's name for
// ASCII and drops a file whose path is not (the temporary folder's may not be).
const start = () =>
  startProgram({ home, env: { LANG: 'C.UTF-8', LANGUAGE: 'en' }, ready: () => document.readyState === 'complete' && document.querySelector('.topbar') !== null });

async function click(page: Page, selector: string, text?: string): Promise<void> {
  await page.waitForFunction(
    (sel, label) => [...document.querySelectorAll<HTMLButtonElement>(sel)].some((b) => (label === null || b.textContent === label) && !b.disabled),
    { timeout: 30000 },
    selector,
    text ?? null,
  );
  await page.evaluate(
    (sel, label) => [...document.querySelectorAll<HTMLButtonElement>(sel)].find((b) => (label === null || b.textContent === label) && !b.disabled)!.click(),
    selector,
    text ?? null,
  );
}

const tab = (page: Page, label: string) => click(page, '.tabs button', label);

test('theme, language and a recipe with a logo are kept across a restart, and the loaded logo marks the output', async () => {
  program = await start();
  let page = program.page;
  await click(page, '.topbar-actions button.icon');
  await click(page, '.qzk-seg-opt', 'Dark');
  await page.select('select.qzk-select', 'de');
  await page.waitForFunction(() => document.documentElement.lang === 'de-DE' && !document.documentElement.classList.contains('light'));

  await click(page, '.settings-head button.icon');
  await tab(page, de.tab.watermark);
  await click(page, '.seg-col button', de.wm.image);
  const logoInput = await page.waitForSelector('input#wm-logo');
  await logoInput!.uploadFile(logo);
  await page.waitForFunction(() => !document.querySelector('#wm-logo + .field-hint'));
  await tab(page, de.tab.recipes);
  await page.type('#recipe-name', 'Logo');
  await click(page, 'fieldset.recipes button.primary');
  await page.waitForFunction(() => document.querySelector('.recipe-list .file-name')?.textContent === 'Logo');
  await program.stop();

  program = await start();
  page = program.page;
  const kept = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    light: document.documentElement.classList.contains('light'),
    settings: document.querySelector('.topbar-actions button.icon')?.getAttribute('aria-label'),
  }));
  expect(kept).toEqual({ lang: 'de-DE', light: false, settings: de.settings.open });

  const input = (await page.waitForSelector(".app > input[type='file']")) as ElementHandle<HTMLInputElement> | null;
  await input!.uploadFile(photo);
  await page.waitForFunction(() => document.querySelectorAll('[data-pane="rail"] .pane-body .file-list > li').length === 1);
  await tab(page, de.tab.recipes);
  await click(page, '.recipe-list button', de.recipes.load);
  await click(page, '.run-button');
  await page.waitForFunction(() => document.querySelector('[data-pane="rail"] .results-list li') !== null, { timeout: 60000 });

  // The output's pixels, read back through the download link its row offers.
  const marked = await page.evaluate(async (downloadLabel) => {
    let href = '';
    const original = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
      href = this.href;
    };
    [...document.querySelectorAll<HTMLButtonElement>('.results-list button')].find((b) => b.textContent === downloadLabel)!.click();
    HTMLAnchorElement.prototype.click = original;
    // Object URLs are what the page's own thumbnails load, so an image element may read this one.
    const picture = await new Promise<HTMLImageElement>((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('could not read the output'));
      img.src = href;
    });
    const canvas = new OffscreenCanvas(picture.naturalWidth, picture.naturalHeight);
    const ctx = canvas.getContext('2d')!;
    ctx.drawImage(picture, 0, 0);
    const { data } = ctx.getImageData(0, 0, canvas.width, canvas.height);
    let reddish = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] > 200 && data[i + 1] < 190 && data[i + 2] < 190) reddish += 1;
    return { reddish, pixels: data.length / 4 };
  }, de.results.download);
  expect(marked.reddish).toBeGreaterThan(marked.pixels / 100);
});
