import { afterAll, beforeAll, expect, test } from 'vitest';
import { i18n, LangProvider } from '../kit';
import { mountRoot, type MountedRoot } from '../test-support/mount';
import { until } from '../test-support/wait';
import { App } from './App';

i18n.setLang('en');
const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);

async function png(width: number, height: number, colour: string, type = 'image/png'): Promise<Uint8Array> {
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = colour;
  ctx.fillRect(0, 0, width, height);
  return new Uint8Array(await (await canvas.convertToBlob({ type })).arrayBuffer());
}

// The shell's folder picker, listing, join, read and write, over an in-memory tree.
type Tree = { [name: string]: Tree | Uint8Array };
const pickerAnswers: (string | null)[] = [];
const written = new Map<string, Uint8Array>();
const logged: string[] = [];
// Command and path of a call the shell refuses, with the shell's error text.
const refusals = new Map<string, string>();
let tree: Tree = {};

function lookup(path: string): Tree | Uint8Array | undefined {
  let node: Tree | Uint8Array | undefined = tree;
  for (const part of path.split('/').filter(Boolean)) node = node instanceof Uint8Array || !node ? undefined : node[part];
  return node;
}

const fakeBridge = {
  os: 'linux',
  async invoke(command: string, args: Record<string, unknown> = {}, options: { body?: Uint8Array; headers?: Record<string, string> } = {}) {
    const refusal = refusals.get(`${command} ${String(args.path ?? decodeURIComponent(options.headers?.path ?? ''))}`);
    if (refusal !== undefined) throw refusal;
    switch (command) {
      case 'plugin:dialog|open':
        return pickerAnswers.shift() ?? null;
      case 'plugin:path|join':
        return (args.paths as string[]).join('/');
      case 'plugin:fs|read_dir': {
        const node = lookup(String(args.path)) as Tree;
        return Object.entries(node).map(([name, v]) => ({ name, isDirectory: !(v instanceof Uint8Array), isFile: v instanceof Uint8Array, isSymlink: false }));
      }
      case 'plugin:fs|read_file':
        return lookup(String(args.path));
      case 'plugin:fs|exists': {
        // like the shell: true or false, or asked for the kind, what is there
        const node = written.get(String(args.path)) ?? lookup(String(args.path));
        if (args.kind !== true) return node !== undefined;
        return node === undefined ? null : node instanceof Uint8Array ? 'file' : 'directory';
      }
      case 'plugin:fs|write_file':
        written.set(decodeURIComponent(options.headers!.path), options.body!);
        return null;
      case 'debug_log':
        logged.push(String(args.msg));
        return null;
      default:
        throw new Error(`unexpected ${command}`);
    }
  },
  channel: () => 0,
  closeChannel: () => {},
};

let view: MountedRoot;

beforeAll(async () => {
  const dup = { 'dup.png': await png(10, 10, '#30c030'), 'dup.jpg': await png(12, 12, '#c0c030', 'image/jpeg') };
  tree = { dups: dup, pics: { 'a.png': await png(64, 32, '#c03030'), 'notes.txt': new Uint8Array([1]), sub: { 'b.PNG': await png(20, 40, '#3030c0') } } };
  (window as unknown as { __MORWICK__: unknown }).__MORWICK__ = fakeBridge;
  view = mountRoot();
  view.render(<LangProvider><App /></LangProvider>);
  await until(() => view.container.querySelector('[data-pane="rail"]') !== null);
});

afterAll(() => {
  view.unmount();
  delete (window as unknown as { __MORWICK__?: unknown }).__MORWICK__;
});

const button = (text: string) => [...view.container.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement | undefined;

test('on the desktop: folder import, a run, save all into a folder, and a cancelled save hides the saved-to line', async () => {
  pickerAnswers.push('/pics');
  button(t('native.importFolder'))!.click();
  await until(() => view.container.querySelectorAll('[data-pane="rail"] .file-list > li').length === 2);
  const names = [...view.container.querySelectorAll('[data-pane="rail"] .file-list > li .file-name')].map((el) => el.textContent);
  expect(names).toEqual(['a.png', 'b.PNG']);

  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true }));
  await until(() => view.container.querySelector('[data-pane="rail"] .results-head h3')?.textContent === t('results.title', { ok: 2, fail: '' }));
  // The desktop offers save-all, never the ZIP.
  expect(button(t('results.zip'))).toBeUndefined();

  pickerAnswers.push('/out');
  button(t('native.saveAll', { n: 2 }))!.click();
  await until(() => view.container.querySelector('[data-pane="sidebar"] .progress-current')?.textContent === t('native.savedTo', { path: '/out' }));
  expect([...written.keys()]).toEqual(['/out/a.webp', '/out/b.webp']);
  const riff = new TextDecoder().decode(written.get('/out/a.webp')!.subarray(8, 12));
  expect(riff).toBe('WEBP');

  pickerAnswers.push(null);
  button(t('native.saveAll', { n: 2 }))!.click();
  await until(() => view.container.querySelector('[data-pane="sidebar"] .progress-current') === null);
  expect(written.size).toBe(2);
});

test('a failed import or save shows its reason and is logged; outputs of one name are all saved', async () => {
  const toastTexts = () => [...document.querySelectorAll('.qzk-toast-error')].map((el) => el.textContent);
  refusals.set('plugin:fs|read_dir /gone', 'No such file or directory (os error 2)');
  pickerAnswers.push('/gone');
  button(t('native.importFolder'))!.click();
  await until(() => toastTexts().length === 1);
  expect(toastTexts()).toEqual([t('native.importFailed', { reason: 'No such file or directory (os error 2)' })]);
  expect(logged).toEqual(['REJ: No such file or directory (os error 2)']);
  expect(button(t('native.importFolder'))!.disabled).toBe(false);

  // dup.png and dup.jpg both become dup.webp: the second is written beside the first.
  pickerAnswers.push('/dups');
  button(t('native.importFolder'))!.click();
  await until(() => view.container.querySelectorAll('[data-pane="rail"] .pane-body .file-list > li').length === 4);
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true }));
  await until(() => button(t('native.saveAll', { n: 4 })) !== undefined);
  pickerAnswers.push('/out2');
  button(t('native.saveAll', { n: 4 }))!.click();
  await until(() => view.container.querySelector('[data-pane="sidebar"] .progress-current')?.textContent === t('native.savedTo', { path: '/out2' }));
  expect([...written.keys()].filter((path) => path.startsWith('/out2/'))).toEqual(['/out2/a.webp', '/out2/b.webp', '/out2/dup.webp', '/out2/dup (2).webp']);

  refusals.set('plugin:fs|write_file /full/b.webp', 'No space left on device (os error 28)');
  pickerAnswers.push('/full');
  button(t('native.saveAll', { n: 4 }))!.click();
  // The first toast may have expired by now on a slow machine.
  await until(() => toastTexts().includes(t('native.saveFailed', { reason: 'No space left on device (os error 28)' })));
  expect(logged[1]).toBe('REJ: No space left on device (os error 28)');
  // The earlier save's line stays: this one wrote only part of the outputs.
  expect(view.container.querySelector('[data-pane="sidebar"] .progress-current')?.textContent).toBe(t('native.savedTo', { path: '/out2' }));
});

test('saving again into a folder asks once before replacing its files; Cancel writes nothing and keeps the saved-to line', async () => {
  const savedLine = () => view.container.querySelector('[data-pane="sidebar"] .progress-current')?.textContent;
  const question = () => document.querySelector<HTMLDialogElement>('dialog.qzk-dialog');
  const before = new Map(written);
  const ask = async () => {
    pickerAnswers.push('/out2');
    button(t('native.saveAll', { n: 4 }))!.click();
    await until(() => question()?.open === true, 'the replace question');
    expect(question()!.querySelector('.qzk-dialog-title')!.textContent).toBe(t('confirm.replaceTitle'));
    expect(question()!.querySelector('.qzk-dialog-body p')!.textContent).toBe(t('confirm.replaceBody', { n: 4, path: '/out2' }));
    expect([...question()!.querySelectorAll('.replace-names li')].map((li) => li.textContent)).toEqual(['a.webp', 'b.webp', 'dup.webp', 'dup (2).webp']);
    expect(document.activeElement?.textContent).toBe(t('confirm.cancel'));
  };

  await ask();
  (document.activeElement as HTMLButtonElement).click();
  await until(() => question() === null && button(t('native.saveAll', { n: 4 }))?.disabled === false);
  expect(written).toEqual(before);
  expect([...written].every(([path, bytes]) => before.get(path) === bytes)).toBe(true);
  expect(savedLine()).toBe(t('native.savedTo', { path: '/out2' }));

  await ask();
  [...question()!.querySelectorAll('button')].find((b) => b.textContent === t('confirm.replace'))!.click();
  await until(() => question() === null && button(t('native.saveAll', { n: 4 }))?.disabled === false);
  const replaced = [...written].filter(([path, bytes]) => path.startsWith('/out2/') && before.get(path) !== bytes).map(([path]) => path);
  expect(replaced).toEqual(['/out2/a.webp', '/out2/b.webp', '/out2/dup.webp', '/out2/dup (2).webp']);
  expect(savedLine()).toBe(t('native.savedTo', { path: '/out2' }));
});

test('a save whose outputs all have a folder of their name there says nothing was saved; one that skips some says how many it wrote', async () => {
  const savedLine = () => view.container.querySelector('[data-pane="sidebar"] .progress-current')?.textContent;
  const question = () => document.querySelector<HTMLDialogElement>('dialog.qzk-dialog');
  const outputs = ['a.webp', 'b.webp', 'dup.webp', 'dup (2).webp'];
  tree.taken = Object.fromEntries(outputs.map((name) => [name, {}]));
  tree.some = { 'b.webp': {} };
  const saveSkipping = async (folder: string) => {
    pickerAnswers.push(folder);
    button(t('native.saveAll', { n: 4 }))!.click();
    await until(() => question()?.open === true, 'the unwritable question');
    [...question()!.querySelectorAll('button')].find((b) => b.textContent === t('confirm.saveOthers'))!.click();
    await until(() => question() === null && button(t('native.saveAll', { n: 4 }))?.disabled === false);
  };

  await saveSkipping('/taken');
  await until(() => [...document.querySelectorAll('.qzk-toast-info')].some((el) => el.textContent === t('native.savedNone', { path: '/taken' })));
  expect([...written.keys()].filter((path) => path.startsWith('/taken/'))).toEqual([]);
  expect(savedLine()).toBe(t('native.savedTo', { path: '/out2' }));

  await saveSkipping('/some');
  expect([...written.keys()].filter((path) => path.startsWith('/some/'))).toEqual(['/some/a.webp', '/some/dup.webp', '/some/dup (2).webp']);
  expect(savedLine()).toBe(t('native.savedSome', { n: 3, total: 4, path: '/some' }));
});
