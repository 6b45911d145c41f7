import { expect, test } from 'vitest';
import { commands } from 'vitest/browser';
import { i18n, LangProvider } from '../kit';
import { App } from './App';
import { mountRoot } from '../test-support/mount';
import { until } from '../test-support/wait';
import './styles.css';

declare module 'vitest/browser' {
  interface BrowserCommands {
    collectGarbage(): Promise<void>;
  }
}

i18n.setLang('en');
const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);

// Everything the page itself makes that holds pixels or bytes: object URLs, bitmaps, canvases, workers.
const live = { urls: new Set<string>(), bitmaps: new Set<ImageBitmap>(), canvases: [] as (OffscreenCanvas | HTMLCanvasElement)[], workers: 0 };
// The output blobs of engine answers while `outputs.watching`, held weakly so the test keeps none alive.
const outputs = { watching: false, refs: [] as WeakRef<Blob>[] };
const nativeCreate = URL.createObjectURL.bind(URL);
const nativeRevoke = URL.revokeObjectURL.bind(URL);
URL.createObjectURL = (obj: Blob | MediaSource) => {
  const url = nativeCreate(obj);
  live.urls.add(url);
  return url;
};
URL.revokeObjectURL = (url: string) => {
  live.urls.delete(url);
  nativeRevoke(url);
};
const nativeBitmap = window.createImageBitmap.bind(window) as (...args: unknown[]) => Promise<ImageBitmap>;
window.createImageBitmap = (async (...args: unknown[]) => {
  const bitmap = await nativeBitmap(...args);
  live.bitmaps.add(bitmap);
  const close = bitmap.close.bind(bitmap);
  bitmap.close = () => {
    live.bitmaps.delete(bitmap);
    close();
  };
  return bitmap;
}) as typeof createImageBitmap;
const NativeOffscreen = OffscreenCanvas;
window.OffscreenCanvas = class extends NativeOffscreen {
  constructor(width: number, height: number) {
    super(width, height);
    live.canvases.push(this);
  }
};
const nativeCreateElement = document.createElement.bind(document);
document.createElement = ((name: string, options?: ElementCreationOptions) => {
  const element = nativeCreateElement(name, options);
  if (element instanceof HTMLCanvasElement) live.canvases.push(element);
  return element;
}) as typeof document.createElement;
const NativeWorker = Worker;
window.Worker = class extends NativeWorker {
  constructor(url: string | URL, options?: WorkerOptions) {
    super(url, options);
    live.workers += 1;
    this.addEventListener('message', (event: MessageEvent) => {
      const result = (event.data as { ok?: boolean; result?: { blob?: unknown; ico?: unknown } } | null)?.result;
      if (!outputs.watching || !result) return;
      for (const blob of [result.blob, result.ico]) if (blob instanceof Blob) outputs.refs.push(new WeakRef(blob));
    });
  }
  terminate() {
    live.workers -= 1;
    super.terminate();
  }
};

async function picture(name: string, hue: number, alpha: number): Promise<File> {
  const canvas = new NativeOffscreen(640, 400);
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = `hsl(${hue} 70% 50% / ${alpha})`;
  ctx.fillRect(0, 0, 640, 400);
  return new File([await canvas.convertToBlob({ type: 'image/png' })], name, { type: 'image/png' });
}

const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement;

test('Clear all leaves no object URL, bitmap, canvas or worker the page made', async () => {
  const { container, render } = mountRoot();
  render(<LangProvider><App /></LangProvider>);
  await until(() => container.querySelector('[data-pane="rail"]') !== null, 'the workbench is shown');

  const chosen = new DataTransfer();
  for (let i = 0; i < 12; i++) chosen.items.add(await picture(`p${i}.png`, i * 30, i % 2 ? 1 : 0.5));
  const input = container.querySelector('.app > input[type="file"]') as HTMLInputElement;
  input.files = chosen.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  const thumbsShown = () => container.querySelectorAll('[data-pane="rail"] img.file-thumb[src]').length;
  await until(() => thumbsShown() > 0, 'thumbnails are shown');

  button(t('run.start', { n: 12 })).click();
  await until(() => container.querySelector('[data-pane="rail"] .results-head h3')?.textContent === t('results.title', { ok: 12, fail: '' }), 'the run ends');
  (container.querySelector('[data-pane="rail"] .file-list > li') as HTMLElement).click();
  await until(() => container.querySelector('[data-pane="canvas"] .canvas-meta')?.textContent?.includes('Live') === true, 'the live render is shown');
  expect(live.urls.size).toBeGreaterThan(0);

  button(t('rail.clear')).click();
  await until(() => document.querySelector('dialog[open]') !== null, 'the question is open');
  button(t('confirm.clear')).click();
  await until(() => container.querySelectorAll('[data-pane="rail"] .file-list > li').length === 0, 'the list is empty');
  await until(() => live.urls.size === 0 && live.workers === 0, 'URLs revoked and workers ended');
  expect(live.bitmaps.size).toBe(0);
  expect(live.canvases.filter((c) => c.width * c.height > 0 && !(c instanceof HTMLCanvasElement && !c.isConnected))).toEqual([]);
});

const rows = (container: HTMLElement) => container.querySelectorAll('[data-pane="rail"] .file-list:not(.results-list) > li');
const resultsShown = (container: HTMLElement, ok: number) =>
  container.querySelector('[data-pane="rail"] .results-head h3')?.textContent === t('results.title', { ok, fail: '' });

async function answer(question: string, confirm: string): Promise<void> {
  await until(() => document.querySelector('dialog[open]')?.textContent?.includes(question) === true, `the question "${question}" is open`);
  button(confirm).click();
}

// What lets the run's report go, and how the page shows it went.
const dropsReport: { name: string; step(container: HTMLElement): Promise<void> }[] = [
  {
    name: 'Clear all',
    async step(container) {
      button(t('rail.clear')).click();
      await answer(t('confirm.clearTitle'), t('confirm.clear'));
      await until(() => rows(container).length === 0, 'the list is empty');
    },
  },
  {
    name: 'Remove',
    async step(container) {
      (container.querySelector(`button[aria-label="${t('file.remove', { name: 'p3.png' })}"]`) as HTMLButtonElement).click();
      await answer(t('confirm.removeTitle'), t('confirm.remove'));
      await until(() => rows(container).length === 3 && !container.querySelector('.results-head'), 'the file and the report are gone');
    },
  },
  {
    name: 'a new run',
    async step(container) {
      button(t('run.start', { n: 4 })).click();
      await until(() => !container.querySelector('.results-head'), 'the new run has started');
      await until(() => resultsShown(container, 4), 'the new run ends');
    },
  },
];

test.each(dropsReport)('$name lets go of the run\'s outputs at once', async ({ step }) => {
  const { container, render } = mountRoot();
  render(<LangProvider><App /></LangProvider>);
  await until(() => container.querySelector('[data-pane="rail"]') !== null, 'the workbench is shown');
  const chosen = new DataTransfer();
  for (let i = 0; i < 4; i++) chosen.items.add(await picture(`p${i}.png`, i * 80, 1));
  const input = container.querySelector('.app > input[type="file"]') as HTMLInputElement;
  input.files = chosen.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  await until(() => container.querySelector('[data-pane="canvas"] .canvas-meta')?.textContent?.includes('Live') === true, 'the first file\'s live render is shown');

  outputs.refs = [];
  outputs.watching = true;
  button(t('run.start', { n: 4 })).click();
  await until(() => resultsShown(container, 4), 'the run ends');
  outputs.watching = false;
  // The run's result is on the canvas too.
  (rows(container)[1] as HTMLElement).click();
  await until(() => container.querySelector('[data-pane="canvas"] .canvas-meta')?.textContent?.includes('Live') === true, 'the second file is shown');
  expect(outputs.refs.length).toBe(4);

  await step(container);
  await until(async () => {
    await commands.collectGarbage();
    return outputs.refs.every((ref) => ref.deref() === undefined);
  }, 'every output of the run is collected');
});
