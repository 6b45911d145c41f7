import { afterAll, beforeAll, expect, test } from 'vitest';
import { createRoot, type Root } from 'react-dom/client';
import { i18n, LangProvider } from '../kit';
import { App } from './App';

i18n.setLang('en');
const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);

async function png(width: number, height: number, colour: string): Promise<Uint8Array> {
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = colour;
  ctx.fillRect(0, 0, width, height);
  return new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
}

// The shell's folder picker, listing, join, read and write, over an in-memory tree.
type Tree = { [name: string]: Tree | Uint8Array };
const pickerAnswers: (string | null)[] = [];
const written = new Map<string, Uint8Array>();
let tree: Tree = {};

function lookup(path: string): Tree | Uint8Array | undefined {
  let node: Tree | Uint8Array | undefined = tree;
  for (const part of path.split('/').filter(Boolean)) node = node instanceof Uint8Array || !node ? undefined : node[part];
  return node;
}

const fakeBridge = {
  os: 'linux',
  async invoke(command: string, args: Record<string, unknown> = {}, options: { body?: Uint8Array; headers?: Record<string, string> } = {}) {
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
      case 'plugin:fs|write_file':
        written.set(decodeURIComponent(options.headers!.path), options.body!);
        return null;
      default:
        throw new Error(`unexpected ${command}`);
    }
  },
  channel: () => 0,
  closeChannel: () => {},
};

async function until(check: () => boolean) {
  for (let i = 0; i < 300 && !check(); i++) await new Promise((r) => setTimeout(r, 50));
  expect(check()).toBe(true);
}

let root: Root;
let container: HTMLDivElement;

beforeAll(async () => {
  tree = { pics: { 'a.png': await png(64, 32, '#c03030'), 'notes.txt': new Uint8Array([1]), sub: { 'b.PNG': await png(20, 40, '#3030c0') } } };
  (window as unknown as { __MORWICK__: unknown }).__MORWICK__ = fakeBridge;
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  root.render(<LangProvider><App /></LangProvider>);
  await until(() => container.querySelector('[data-pane="rail"]') !== null);
});

afterAll(() => {
  root.unmount();
  delete (window as unknown as { __MORWICK__?: unknown }).__MORWICK__;
});

const button = (text: string) => [...container.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement | undefined;

test('on the desktop: folder import, a run, save all into a folder, and a cancelled save hides the saved-to line', async () => {
  pickerAnswers.push('/pics');
  button(t('native.importFolder'))!.click();
  await until(() => container.querySelectorAll('[data-pane="rail"] .file-list > li').length === 2);
  const names = [...container.querySelectorAll('[data-pane="rail"] .file-list > li .file-name')].map((el) => el.textContent);
  expect(names).toEqual(['a.png', 'b.PNG']);

  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true }));
  await until(() => container.querySelector('[data-pane="rail"] .results-head h3')?.textContent === t('results.title', { ok: 2, fail: '' }));
  // The desktop offers save-all, never the ZIP.
  expect(button(t('results.zip'))).toBeUndefined();

  pickerAnswers.push('/out');
  button(t('native.saveAll', { n: 2 }))!.click();
  await until(() => container.querySelector('[data-pane="sidebar"] .progress-current')?.textContent === t('native.savedTo', { path: '/out' }));
  expect([...written.keys()]).toEqual(['/out/a.webp', '/out/b.webp']);
  const riff = new TextDecoder().decode(written.get('/out/a.webp')!.subarray(8, 12));
  expect(riff).toBe('WEBP');

  pickerAnswers.push(null);
  button(t('native.saveAll', { n: 2 }))!.click();
  await until(() => container.querySelector('[data-pane="sidebar"] .progress-current') === null);
  expect(written.size).toBe(2);
});
