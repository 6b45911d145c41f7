import { afterAll, beforeAll, expect, test, vi } from 'vitest';
import { commands } from 'vitest/browser';
import { requestHeicConversion } from '../engine/heic';
import heicUrl from '../engine/fixtures/quadrants.heic?url';
import { i18n, LangProvider } from '../kit';
import { mountRoot, type MountedRoot } from '../test-support/mount';
import { isShown, shownSize } from '../test-support/shown-picture';
import { until } from '../test-support/wait';
import { App } from './App';
import './styles.css';

// The real decoder, counted.
vi.mock('../engine/heic', { spy: true });

i18n.setLang('en');
const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);

let view: MountedRoot;
let heic: File;
let bad: File;
let plain: File;

const $ = <E extends Element = HTMLElement>(selector: string) => view.container.querySelector<E>(selector);
const $$ = (selector: string) => [...view.container.querySelectorAll<HTMLElement>(selector)];
const button = (text: string) => $$('button').find((b) => b.textContent === text) as HTMLButtonElement;
const conversions = (file: File) => vi.mocked(requestHeicConversion).mock.calls.filter(([f]) => f === file).length;
// Every file handed to a decoder, whatever asked for it.
const decoded: File[] = [];
const nativePost = Worker.prototype.postMessage;
const forward = nativePost as (this: Worker, message: unknown, transfer?: unknown) => void;
Worker.prototype.postMessage = function (this: Worker, message: unknown, transfer?: unknown) {
  const heicFile = (message as { heic?: unknown } | null)?.heic;
  if (heicFile instanceof File) decoded.push(heicFile);
  forward.call(this, message, transfer);
} as Worker['postMessage'];
const decodes = (file: File) => decoded.filter((f) => f === file).length;
const shows = (picture: Element | null, width: number, height: number) => {
  const size = shownSize(picture);
  return size.width === width && size.height === height;
};
const rows = () => $$('[data-pane="rail"] .pane-body .file-list > li');
const row = (name: string) => rows().find((li) => li.querySelector('.file-name')?.textContent === name)!;

function choose(files: File[]) {
  const chosen = new DataTransfer();
  for (const file of files) chosen.items.add(file);
  const input = $<HTMLInputElement>('.app > input[type="file"]')!;
  input.files = chosen.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
}

beforeAll(async () => {
  const bytes = await (await fetch(heicUrl)).arrayBuffer();
  // 64 x 48 quadrants; no MIME type, as a drop of a HEIC file usually gives.
  heic = new File([bytes], 'quadrants.HEIC');
  bad = new File([new Uint8Array(64).fill(0x41)], 'bad.heif');
  const canvas = new OffscreenCanvas(64, 32);
  canvas.getContext('2d')!.fillRect(0, 0, 64, 32);
  plain = new File([await canvas.convertToBlob({ type: 'image/png' })], 'plain.png', { type: 'image/png' });
  view = mountRoot({ style: 'width: 1280px; height: 800px' });
  view.render(<LangProvider><App /></LangProvider>);
  await until(() => $('[data-pane="rail"]') !== null, 'the workbench is shown');
  choose([heic, bad, plain]);
  await until(() => rows().length === 3, 'three rows');
});

afterAll(() => view.unmount());

test('while a HEIC file is selected one conversion serves the live render, the stage, the stitch and the run; the rail shows its picture', async () => {
  const canvas = '[data-pane="canvas"]';
  // Selected first: the compare view shows the live render over the converted source.
  // The first conversion loads the decoder, which takes a while on a busy machine.
  await until(() => shows($(`${canvas} .compare-after`), 64, 48), 'the live render of the HEIC file', 60_000);
  await until(() => shows($(`${canvas} .compare-before .picture`), 64, 48), 'the source picture');
  expect($(`${canvas} .render-error`)).toBeNull();
  await until(() => shows(row('quadrants.HEIC').querySelector('img.file-thumb'), 64, 48), 'the rail thumbnail');

  button(t('mode.single')).click();
  await until(() => shows($(`${canvas} [aria-label="编辑预览"]`), 64, 48), 'the stage picture');
  button(t('mode.batch')).click();

  button(t('stitch.vertical')).click();
  await until(() => $$(`${canvas} .results-list .file-name`).length === 1, 'the stitch result');
  expect($$(`${canvas} .results-list .file-name`).map((e) => e.textContent)).toEqual(['stitched-2.webp']);
  // 64 x 48 over 64 x 32 with the gap of 8.
  expect($(`${canvas} .results-list .file-meta`)!.textContent).toBe('64×88');
  expect($$(`${canvas} .errors p`).map((e) => e.textContent)).toEqual([`bad.heif:${t('error.heic')}`]);

  button(t('run.start', { n: 3 })).click();
  await until(() => $$('[data-pane="rail"] .results-list > li').length === 2, 'the run report');
  const result = $$('[data-pane="rail"] .results-list > li').find((li) => li.textContent!.includes('quadrants.webp'))!;
  // The size of the file added, not of the PNG made from it.
  expect(result.querySelector('.file-meta.delta-down, .file-meta.delta-up')!.textContent).toMatch(/^767 B → /);
  expect($$('[data-pane="rail"] .errors p').map((e) => e.textContent)).toEqual([`bad.heif:${t('error.heic')}`]);

  expect(conversions(heic)).toBe(1);
  // The unreadable file was tried, and is found so by at most two decodes, whatever asked for it.
  expect(decodes(bad)).toBeGreaterThanOrEqual(1);
  expect(decodes(bad)).toBeLessThanOrEqual(2);
}, 120_000);

test('a failed conversion says so where the picture would be; a file added again after clearing converts afresh', async () => {
  const message = t('error.heic');
  await until(() => row('bad.heif').querySelector('.thumb-failed') !== null, 'the rail marks the failed picture', 60_000);
  const thumb = row('bad.heif').querySelector('.file-thumb')!;
  expect([thumb.getAttribute('role'), thumb.getAttribute('aria-label'), thumb.getAttribute('title')]).toEqual(['img', message, message]);

  row('bad.heif').click();
  const canvas = '[data-pane="canvas"]';
  await until(() => $(`${canvas} .compare-empty.picture-failed`)?.textContent === message, 'the compare view says why');
  await until(() => $(`${canvas} .render-error`)?.textContent === message, 'the live render says why');
  // Said in the language shown, also after a change of language.
  i18n.setLang('de');
  await until(() => $(`${canvas} .render-error`)?.textContent === i18n.t('error.heic'), 'the reason in German');
  expect(i18n.t('error.heic')).not.toBe(message);
  i18n.setLang('en');
  await until(() => $(`${canvas} .render-error`)?.textContent === message, 'the reason in English again');
  button(t('mode.single')).click();
  await until(() => $(`${canvas} .region-stage .picture-failed`)?.textContent === message, 'the stage says why');
  expect(isShown($(`${canvas} [aria-label="编辑预览"]`))).toBe(false);
  button(t('mode.batch')).click();
  expect(decodes(bad)).toBeLessThanOrEqual(2);

  // Clearing the list lets its conversions go: the same file added again is converted again.
  button(t('rail.clear')).click();
  await until(() => document.querySelector('dialog[open]') !== null, 'the clear question');
  [...document.querySelectorAll<HTMLButtonElement>('dialog[open] button')].find((b) => b.textContent === t('confirm.clear'))!.click();
  await until(() => rows().length === 0, 'the list is empty');
  choose([heic]);
  await until(() => shows($(`${canvas} .compare-after`), 64, 48), 'the live render after adding again');
  expect(conversions(heic)).toBe(2);
}, 120_000);

// How long the page thread stalls meanwhile is a figure of bench:heic, not of this test.
test('a phone-size photo converts and shows: a copy no larger than the view, its live render and its rail picture', async () => {
  const text = atob(await commands.largePicture('phone.heic'));
  const phone = new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], 'IMG_4032.HEIC');
  button(t('rail.clear')).click();
  await until(() => document.querySelector('dialog[open]') !== null, 'the clear question');
  [...document.querySelectorAll<HTMLButtonElement>('dialog[open] button')].find((b) => b.textContent === t('confirm.clear'))!.click();
  await until(() => rows().length === 0, 'the list is empty');

  choose([phone]);
  const canvas = '[data-pane="canvas"]';
  // Shown through a copy no larger than the view, in the photo's proportions.
  const before = () => shownSize($(`${canvas} .compare-before .picture`));
  const view = $(`${canvas} .compare`)!.getBoundingClientRect();
  await until(() => before().width > 0 && Math.abs(before().width / before().height - 4 / 3) < 0.01, 'the converted photo', 120_000);
  expect(before().width).toBeLessThanOrEqual(Math.ceil(view.width * devicePixelRatio));
  expect(before().height).toBeLessThanOrEqual(Math.ceil(view.height * devicePixelRatio));
  await until(() => isShown($(`${canvas} .compare-after`)), 'its live render', 120_000);
  await until(() => !!row('IMG_4032.HEIC').querySelector('img.file-thumb')?.getAttribute('src'), 'its rail picture', 120_000);
}, 240_000);
