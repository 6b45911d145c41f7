import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { act, useState } from 'react';
import type { ProcessOptions } from '../../engine/records';
import { i18n } from '../../kit';
import { buttonByText, click, enter, render } from '../../test-support/mount';
import { ToastContext } from '../toast';
import { RECIPES_KEY } from './recipes';
import { DAMAGED_OPTIONS } from './recipes-test-support';
import { RecipesPanel } from './RecipesPanel';
import { Sidebar, SIDEBAR_TABS } from '../Sidebar';
import { nextTask, until } from '../../test-support/wait';

i18n.setLang('en');
const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);

const start: ProcessOptions = { output: { format: 'image/webp', quality: 0.85 }, watermark: { kind: 'text', text: 'x', fontSize: 9, color: '#000', opacity: 1 } };

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

function mount(disabled = false) {
  const state = { options: start, toasts: [] as [string, string | undefined][] };
  let setDisabled: (v: boolean) => void = () => {};
  function Host() {
    const [options, setOptions] = useState(start);
    const [off, setOff] = useState(disabled);
    setDisabled = setOff;
    state.options = options;
    return (
      <ToastContext.Provider value={(text, kind) => state.toasts.push([text, kind])}>
        <RecipesPanel options={options} onApply={setOptions} disabled={off} />
      </ToastContext.Provider>
    );
  }
  const view = render(<Host />);
  const $ = (selector: string) => view.container.querySelector(selector);
  return { ...view, $, state, setDisabled: (v: boolean) => act(() => setDisabled(v)) };
}

const settle = () => act(() => nextTask());
const rowNames = (c: Element) => [...c.querySelectorAll('.recipe-list .file-name')].map((el) => el.textContent);

test('save is disabled for a name of spaces; a save lists the recipe and empties the field', async () => {
  const { $, container } = mount();
  const save = buttonByText(container, t('recipes.save'))!;
  expect(save.disabled).toBe(true);
  enter($('#recipe-name'), '   ');
  expect(save.disabled).toBe(true);
  enter($('#recipe-name'), '  Web  ');
  expect(save.disabled).toBe(false);
  click(save);
  await until(() => rowNames(container).length > 0, 'the recipe listed');
  expect(rowNames(container)).toEqual(['Web']);
  expect(($('#recipe-name') as HTMLInputElement).value).toBe('');
  expect(JSON.parse(localStorage.getItem(RECIPES_KEY)!)[0].name).toBe('Web');
});

test('load replaces the options whole; delete asks first and keeps the recipe on cancel', async () => {
  const saved: ProcessOptions = { output: { format: 'image/png', resize: { mode: 'longest', value: 750 } } };
  localStorage.setItem(RECIPES_KEY, JSON.stringify([{ id: '1-a', name: 'small', savedAt: 1, options: saved }]));
  const { container, state } = mount();
  click(buttonByText(container, t('recipes.load')));
  expect(state.options).toEqual(saved);

  click(container.querySelector(`button[aria-label="${t('recipes.delete', { name: 'small' })}"]`));
  const dialog = () => document.querySelector('dialog[open]');
  expect(dialog()?.textContent).toContain(t('confirm.recipeBody', { name: 'small' }));
  click(buttonByText(dialog()!, t('confirm.cancel')));
  expect(rowNames(container)).toEqual(['small']);
  click(container.querySelector(`button[aria-label="${t('recipes.delete', { name: 'small' })}"]`));
  click(buttonByText(dialog()!, t('confirm.delete')));
  expect(dialog()).toBeNull();
  expect(rowNames(container)).toEqual([]);
  expect(localStorage.getItem(RECIPES_KEY)).toBe('[]');
});

test.each(['null', '{}', '7', '{"name":"x"}'])('a stored value %s shows an empty list and the panel works', (stored) => {
  localStorage.setItem(RECIPES_KEY, stored);
  const { container } = mount();
  expect(container.querySelector('fieldset.recipes legend')?.textContent).toBe(t('recipes.title'));
  expect(container.querySelector('.recipe-list')).toBeNull();
});

test('a save the storage refuses shows the reason and changes nothing', async () => {
  localStorage.setItem(RECIPES_KEY, JSON.stringify([{ id: '1-a', name: 'kept', savedAt: 1, options: start }]));
  const { $, container, state } = mount();
  const stored = localStorage.getItem(RECIPES_KEY);
  const full = {
    getItem: () => stored,
    setItem: () => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    },
  } as unknown as Storage;
  vi.spyOn(window, 'localStorage', 'get').mockReturnValue(full);
  enter($('#recipe-name'), 'huge');
  click(buttonByText(container, t('recipes.save')));
  await until(() => state.toasts.length > 0, 'the toast');
  expect(state.toasts).toHaveLength(1);
  expect(state.toasts).toEqual([[t('recipes.saveFailed', { reason: 'The quota has been exceeded.' }), 'error']]);
  expect(rowNames(container)).toEqual(['kept']);
  expect(($('#recipe-name') as HTMLInputElement).value).toBe('huge');
  await settle();
  expect(buttonByText(container, t('recipes.save'))!.disabled).toBe(false);
  vi.restoreAllMocks();
  expect(JSON.parse(localStorage.getItem(RECIPES_KEY)!).map((r: { name: string }) => r.name)).toEqual(['kept']);
});

test('a run disables the panel, but a delete question opened before stays usable', () => {
  localStorage.setItem(RECIPES_KEY, JSON.stringify([{ id: '1-a', name: 'small', savedAt: 1, options: start }]));
  const view = mount();
  click(view.container.querySelector(`button[aria-label="${t('recipes.delete', { name: 'small' })}"]`));
  view.setDisabled(true);
  expect((view.$('fieldset.recipes') as HTMLFieldSetElement).disabled).toBe(true);
  click(buttonByText(document.querySelector('dialog[open]')!, t('confirm.delete')));
  expect(rowNames(view.container)).toEqual([]);
});

/** The batch side of the page: the sidebar's panels over options that Load replaces. */
function mountSidebar() {
  const noop = () => {};
  function Page() {
    const [options, setOptions] = useState(start);
    return (
      <Sidebar options={options} onChange={setOptions} disabled={false} fileCount={1} progress={null} onRun={noop} mode="batch" onModeChange={noop} tool="compare" hasSelection={false} edit={undefined} onEditChange={noop} />
    );
  }
  const view = render(<Page />);
  return view;
}

test('storage is read again each time the recipes tab opens', () => {
  const view = mountSidebar();
  click(buttonByText(view.container, t('tab.recipes')));
  expect(rowNames(view.container)).toEqual([]);
  localStorage.setItem(RECIPES_KEY, JSON.stringify([{ id: '1-a', name: 'from another window', savedAt: 1, options: start }]));
  click(buttonByText(view.container, t('tab.export')));
  click(buttonByText(view.container, t('tab.recipes')));
  expect(rowNames(view.container)).toEqual(['from another window']);
});

test.each(DAMAGED_OPTIONS)('loading a recipe with %s keeps every panel and the stored list', (_what, options) => {
  const stored = JSON.stringify([{ id: '1-a', name: 'damaged', savedAt: 1, options }]);
  localStorage.setItem(RECIPES_KEY, stored);
  const { container } = mountSidebar();
  click(buttonByText(container, t('tab.recipes')));
  click(buttonByText(container, t('recipes.load')));
  for (const { key } of SIDEBAR_TABS) {
    click(buttonByText(container, t(key)));
    expect(container.querySelector('.tabs'), key).not.toBeNull();
    expect(container.textContent, key).not.toContain('NaN');
  }
  click(buttonByText(container, t('tab.export')));
  expect(container.querySelector('.seg-col button.active')).not.toBeNull();
  click(buttonByText(container, t('tab.recipes')));
  expect(rowNames(container)).toEqual(['damaged']);
  expect(localStorage.getItem(RECIPES_KEY)).toBe(stored);
});
