import { afterAll, beforeAll, expect, test } from 'vitest';
import { i18n, LangProvider } from '../kit';
import { mountRoot, type MountedRoot } from '../test-support/mount';
import { framesRendered, until } from '../test-support/wait';
import { App } from './App';

i18n.setLang('en');
const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);

async function png(name: string, colour: string): Promise<File> {
  const canvas = new OffscreenCanvas(24, 16);
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = colour;
  ctx.fillRect(0, 0, 24, 16);
  return new File([await canvas.convertToBlob({ type: 'image/png' })], name, { type: 'image/png' });
}

// What a key would have set off (a run, a second question) is on the page once frames have been drawn.
const settle = () => framesRendered();

let view: MountedRoot;

beforeAll(async () => {
  view = mountRoot();
  view.render(<LangProvider><App /></LangProvider>);
  await until(() => view.container.querySelector('[data-pane="rail"]') !== null);
  const chosen = new DataTransfer();
  for (const [name, colour] of [['a.png', '#c03030'], ['b.png', '#30c030'], ['c.png', '#3030c0']]) chosen.items.add(await png(name, colour));
  const input = view.container.querySelector('.app > input[type="file"]') as HTMLInputElement;
  input.files = chosen.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  await until(() => rows().length === 3);
});

afterAll(() => view.unmount());

const rows = () => [...view.container.querySelectorAll('[data-pane="rail"] .pane-body .file-list > li .file-name')].map((el) => el.textContent);
const openDialogs = () => [...document.querySelectorAll('dialog[open]')].map((d) => d.querySelector('h2')!.textContent);
const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement;
// A key pressed where the focus is, as the keyboard delivers it.
const press = (key: string, ctrlKey = false) =>
  (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey, bubbles: true, cancelable: true }));

test('while a question is open the shortcuts do nothing and no second question opens over it', async () => {
  press('Delete');
  await until(() => openDialogs().length === 1);
  expect(openDialogs()).toEqual([t('confirm.removeTitle')]);
  press('Enter', true);
  press('Delete');
  await settle();
  expect(button(t('run.start', { n: 3 })).disabled).toBe(false);
  expect(openDialogs()).toEqual([t('confirm.removeTitle')]);
  button(t('confirm.cancel')).click();
  await until(() => openDialogs().length === 0);

  button(t('rail.clear')).click();
  await until(() => openDialogs().length === 1);
  press('Delete');
  press('Enter', true);
  await settle();
  expect(openDialogs()).toEqual([t('confirm.clearTitle')]);
  expect(view.container.querySelector('.progress-bar')).toBeNull();
  button(t('confirm.cancel')).click();
  await until(() => openDialogs().length === 0);
  expect(rows()).toEqual(['a.png', 'b.png', 'c.png']);
});

test('clearing or removing confirmed while a run goes is refused; once the run ends removal works', async () => {
  button(t('rail.clear')).click();
  await until(() => openDialogs().length === 1);
  button(t('run.start', { n: 3 })).click();
  button(t('confirm.clear')).click();
  await until(() => view.container.querySelector('[data-pane="rail"] .results-head h3')?.textContent === t('results.title', { ok: 3, fail: '' }));
  expect(rows()).toEqual(['a.png', 'b.png', 'c.png']);
  button(t('confirm.cancel')).click();
  await until(() => openDialogs().length === 0);

  press('Delete');
  await until(() => openDialogs().length === 1);
  // The run starts under the open question (the page behind a modal is only reachable by script).
  button(t('run.start', { n: 3 })).click();
  button(t('confirm.remove')).click();
  await until(() => view.container.querySelector('[data-pane="rail"] .results-head h3')?.textContent === t('results.title', { ok: 3, fail: '' }));
  expect(rows()).toEqual(['a.png', 'b.png', 'c.png']);
  expect(openDialogs()).toEqual([t('confirm.removeTitle')]);

  await until(() => !button(t('confirm.remove')).disabled);
  button(t('confirm.remove')).click();
  await until(() => rows().length === 2);
  expect(rows()).toEqual(['b.png', 'c.png']);
});
