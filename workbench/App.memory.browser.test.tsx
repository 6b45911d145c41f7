import { expect, test } from 'vitest';
import { commands } from 'vitest/browser';
import heicUrl from '../engine/fixtures/quadrants.heic?url';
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
// The blobs of worker answers (engine outputs, HEIC conversions) and of the page's own encodes while
// `outputs.watching`, held weakly so the test keeps none alive.
const outputs = { watching: false, refs: [] as WeakRef<Blob>[] };
const watch = (blob: unknown) => {
  if (outputs.watching && blob instanceof Blob) outputs.refs.push(new WeakRef(blob));
};
// Work held back while `held.back`: engine requests to workers and the page's own decodes, let go by `goOn`.
const held = { back: false, waiting: [] as (() => void)[] };
function goOn(): void {
  held.back = false;
  for (const next of held.waiting.splice(0)) next();
}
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
  if (held.back) await new Promise<void>((resolve) => held.waiting.push(resolve));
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
  async convertToBlob(options?: ImageEncodeOptions) {
    const blob = await super.convertToBlob(options);
    watch(blob);
    return blob;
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
      const data = event.data as { result?: { blob?: unknown; ico?: unknown }; made?: unknown } | null;
      for (const blob of [data?.result?.blob, data?.result?.ico, data?.made]) watch(blob);
    });
  }
  postMessage(message: unknown, transfer?: unknown) {
    const send = () => super.postMessage(message, transfer as Transferable[]);
    if (held.back && (message as { options?: unknown } | null)?.options !== undefined) held.waiting.push(send);
    else send();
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
const stitchShown = (container: HTMLElement) =>
  container.querySelector('[data-pane="canvas"] .results-head h3')?.textContent === t('results.title', { ok: 1, fail: '' });
const liveShown = (container: HTMLElement) => container.querySelector('[data-pane="canvas"] .canvas-meta')?.textContent?.includes('Live') === true;

async function answer(question: string, confirm: string): Promise<void> {
  await until(() => document.querySelector('dialog[open]')?.textContent?.includes(question) === true, `the question "${question}" is open`);
  button(confirm).click();
}

async function clearAll(container: HTMLElement): Promise<void> {
  button(t('rail.clear')).click();
  await answer(t('confirm.clearTitle'), t('confirm.clear'));
  await until(() => rows(container).length === 0, 'the list is empty');
}

async function look(container: HTMLElement, at: number): Promise<void> {
  (rows(container)[at] as HTMLElement).click();
  await until(() => rows(container)[at].classList.contains('selected') && liveShown(container), 'its live render is shown');
}

async function runAndLook(container: HTMLElement): Promise<void> {
  button(t('run.start', { n: 4 })).click();
  await until(() => resultsShown(container, 4), 'the run ends');
  // The run's result is on the canvas too; the render shown with it is not the run's.
  outputs.watching = false;
  await look(container, 1);
}

async function stitch(container: HTMLElement): Promise<void> {
  button(t('stitch.vertical')).click();
  await until(() => stitchShown(container), 'the stitch is shown');
}

// What makes the outputs watched, what lets them go, and what follows once every one is seen collected.
const drops: { name: string; heic?: boolean; make(container: HTMLElement): Promise<void>; drop(container: HTMLElement): Promise<void>; after?(container: HTMLElement): Promise<void> }[] = [
  { name: 'Clear all after a run', make: runAndLook, drop: clearAll },
  {
    name: 'Remove after a run',
    make: runAndLook,
    async drop(container) {
      (container.querySelector(`button[aria-label="${t('file.remove', { name: 'p3.png' })}"]`) as HTMLButtonElement).click();
      await answer(t('confirm.removeTitle'), t('confirm.remove'));
      await until(() => rows(container).length === 3 && !container.querySelector('.results-head'), 'the file and the report are gone');
    },
  },
  {
    name: 'a new run, once it ends',
    make: runAndLook,
    async drop(container) {
      button(t('run.start', { n: 4 })).click();
      await until(() => !container.querySelector('.results-head'), 'the new run has started');
      await until(() => resultsShown(container, 4), 'the new run ends');
    },
  },
  {
    name: 'a new run looked at while it is under way',
    make: runAndLook,
    async drop(container) {
      held.back = true;
      button(t('run.start', { n: 4 })).click();
      await until(() => !container.querySelector('.results-head') && held.waiting.length > 0, 'the new run waits for its answers');
      (rows(container)[2] as HTMLElement).click();
    },
    async after(container) {
      goOn();
      await until(() => resultsShown(container, 4), 'the new run ends');
    },
  },
  {
    name: 'a new stitch while it is made',
    make: stitch,
    async drop(container) {
      held.back = true;
      button(t('stitch.vertical')).click();
      await until(() => !stitchShown(container) && held.waiting.length > 0, 'the new stitch waits for its pictures');
    },
    async after(container) {
      goOn();
      await until(() => stitchShown(container), 'the new stitch is shown');
    },
  },
  {
    name: 'a stitch cleared while it is made',
    async make(container) {
      held.back = true;
      button(t('stitch.vertical')).click();
      await until(() => held.waiting.length > 0, 'the stitch waits for its pictures');
      await clearAll(container);
      goOn();
      await until(() => outputs.refs.length > 0, 'the stitch is made');
    },
    async drop() {},
    // Its output collected, the stitch is over, and it was never shown.
    async after(container) {
      expect(container.querySelector('[data-pane="canvas"] .results-head')).toBeNull();
    },
  },
  {
    name: 'Clear all after a live render',
    async make(container) {
      await look(container, 2);
    },
    drop: clearAll,
  },
  {
    name: 'Clear all after looking at photos, a HEIC among them',
    heic: true,
    async make(container) {
      await look(container, 4);
      await look(container, 1);
    },
    drop: clearAll,
  },
];

test.each(drops)('$name lets go of what it made at once', async ({ heic, make, drop, after }) => {
  const { container, render } = mountRoot();
  render(<LangProvider><App /></LangProvider>);
  await until(() => container.querySelector('[data-pane="rail"]') !== null, 'the workbench is shown');
  const chosen = new DataTransfer();
  for (let i = 0; i < 4; i++) chosen.items.add(await picture(`p${i}.png`, i * 80, 1));
  if (heic) chosen.items.add(new File([await (await fetch(heicUrl)).arrayBuffer()], 'quadrants.heic'));
  const input = container.querySelector('.app > input[type="file"]') as HTMLInputElement;
  input.files = chosen.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  await until(() => liveShown(container), 'the first file\'s live render is shown');

  outputs.refs = [];
  outputs.watching = true;
  await make(container);
  outputs.watching = false;
  expect(outputs.refs.length).toBeGreaterThan(0);

  await drop(container);
  await until(async () => {
    await commands.collectGarbage();
    return outputs.refs.every((ref) => ref.deref() === undefined);
  }, 'everything it made is collected');
  await after?.(container);
});
