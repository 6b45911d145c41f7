import { afterEach, beforeEach, expect, test } from 'vitest';
import { createRoot, type Root } from 'react-dom/client';
import { i18n, LangProvider } from '../../kit';
import { App } from '../App';
import { SIDEBAR_TABS } from '../Sidebar';
import { RECIPES_KEY } from './recipes';

i18n.setLang('en');
const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);

async function until(check: () => boolean) {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((r) => setTimeout(r, 25));
  expect(check()).toBe(true);
}
const settle = () => new Promise((r) => setTimeout(r, 100));

let root: Root;
let container: HTMLDivElement;

// A fresh page for each case, so one that blanks it does not hide the next.
beforeEach(async () => {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  root.render(<LangProvider><App /></LangProvider>);
  await until(() => container.querySelector('[data-pane="rail"]') !== null);
  const canvas = new OffscreenCanvas(24, 16);
  canvas.getContext('2d')!.fillRect(0, 0, 24, 16);
  const chosen = new DataTransfer();
  chosen.items.add(new File([await canvas.convertToBlob({ type: 'image/png' })], 'a.png', { type: 'image/png' }));
  const input = container.querySelector('.app > input[type="file"]') as HTMLInputElement;
  input.files = chosen.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  await until(() => container.querySelectorAll('[data-pane="rail"] .file-list > li').length === 1);
});

afterEach(() => {
  root.unmount();
  container.remove();
  localStorage.clear();
});

const button = (text: string) => [...container.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement;
const recipeRows = () => [...container.querySelectorAll('.recipe-list .file-name')].map((el) => el.textContent);

// Each a value the program never writes, as a hand-edited or older stored list may hold.
test.each([
  ['empty options', {}],
  ['no output', { transform: { rotate: 90 } }],
  ['output a number', { output: 7 }],
  ['resize a text', { output: { format: 'image/png', resize: '1920' } }],
  ['adjust null', { output: { format: 'image/jpeg' }, adjust: null }],
  ['a watermark of an unknown type', { output: { format: 'image/webp' }, watermark: { kind: 'stamp', size: 3 } }],
  [
    'numbers as texts',
    {
      output: { format: 'image/jpeg', quality: '0.5', resize: { mode: 'longest', value: '750' } },
      transform: { rotate: '90', rotateFree: '5' },
      adjust: { brightness: '120', sharpen: '3', blur: 'x' },
      watermark: { kind: 'text', text: 'x', fontSize: '36', color: '#ffffff', opacity: '0.5', angle: '-30', margin: '8' },
      rename: { mode: 'sequence', startIndex: '4' },
    },
  ],
])('loading a recipe with %s keeps the page and the stored list', async (_what, options) => {
  const stored = JSON.stringify([{ id: '1-a', name: 'damaged', savedAt: 1, options }]);
  localStorage.setItem(RECIPES_KEY, stored);
  button(t('tab.recipes')).click();
  await until(() => recipeRows().length === 1);
  button(t('recipes.load')).click();
  await settle();
  for (const { key } of SIDEBAR_TABS) {
    button(t(key)).click();
    await settle();
    expect(container.querySelector('[data-pane="sidebar"] .tabs'), key).not.toBeNull();
    if (key === 'tab.export') expect(container.querySelector('[data-pane="sidebar"] .seg-col button.active')).not.toBeNull();
  }
  expect(container.querySelectorAll('[data-pane="rail"] .file-list > li')).toHaveLength(1);
  expect(recipeRows()).toEqual(['damaged']);
  expect(localStorage.getItem(RECIPES_KEY)).toBe(stored);
});
