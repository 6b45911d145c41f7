import { useState } from 'react';
import { flushSync } from 'react-dom';
import { expect, test } from 'vitest';
import { commands } from 'vitest/browser';
import type { ProcessOptions } from '../../engine/records';
import { BLUE, near, RED, solid } from '../../engine/fixtures/pictures';
import { LangProvider } from '../../kit';
import { isShown, shownPictureKey, shownPixels } from '../../test-support/shown-picture';
import { nextTask, sleep, until } from '../../test-support/wait';
import { App } from '../App';
import type { FileEdit } from '../edits';
import { DEFAULT_OPTIONS, type EditorTool, type WorkbenchMode } from '../options';
import { CanvasEditor } from './CanvasEditor';
import { LIVE_RENDER_DELAY_MS } from './liveRender';
import { container, containerPerTest, root, t } from './stage-test-support';
import '../styles.css';

// Object URLs alive in the page, counted by wrapping the platform's calls.
const liveUrls = new Set<string>();
const nativeCreate = URL.createObjectURL.bind(URL);
const nativeRevoke = URL.revokeObjectURL.bind(URL);
URL.createObjectURL = (obj: Blob | MediaSource) => {
  const url = nativeCreate(obj);
  liveUrls.add(url);
  return url;
};
URL.revokeObjectURL = (url: string) => {
  liveUrls.delete(url);
  nativeRevoke(url);
};

// Render requests posted to the engine's workers, and whether each has been answered.
interface PostedRender {
  brightness: number | null | undefined;
  answered: boolean;
}
const posted: PostedRender[] = [];
const nativePost = Worker.prototype.postMessage;
const forward = nativePost as (this: Worker, message: unknown, transfer?: unknown) => void;
Worker.prototype.postMessage = function (this: Worker, message: unknown, transfer?: unknown) {
  const request = message as { id?: number; options?: ProcessOptions } | null;
  if (request?.options && request.id !== undefined) {
    const entry: PostedRender = { brightness: request.options.adjust?.brightness, answered: false };
    posted.push(entry);
    const onAnswer = (event: MessageEvent) => {
      if ((event.data as { id?: number } | null)?.id !== request.id) return;
      entry.answered = true;
      this.removeEventListener('message', onAnswer);
    };
    this.addEventListener('message', onAnswer);
  }
  forward.call(this, message, transfer);
} as Worker['postMessage'];

containerPerTest('position:fixed;left:0;top:0;width:400px;height:360px;display:flex;flex-direction:column');

interface Controls {
  setFile(file: File | null): void;
  setOptions(options: ProcessOptions): void;
}

/** The editor with the state App would give it, driven from the test. */
function mountEditor(
  first: File | null,
  options: ProcessOptions = DEFAULT_OPTIONS,
  mode: WorkbenchMode = 'batch',
  tool: EditorTool = 'compare',
  fileEdit?: FileEdit,
): Controls {
  const controls = {} as Controls;
  function Harness() {
    const [file, setFile] = useState<File | null>(first);
    const [opts, setOpts] = useState(options);
    const [edit] = useState<FileEdit | undefined>(fileEdit);
    controls.setFile = setFile;
    controls.setOptions = setOpts;
    return (
      <CanvasEditor
        file={file}
        result={null}
        edit={edit}
        mode={mode}
        tool={tool}
        options={opts}
        onToolChange={() => {}}
        onCropChange={() => {}}
        onMosaicChange={() => {}}
        onWatermarkChange={() => {}}
        onChooseFiles={() => {}}
      />
    );
  }
  root.render(
    <LangProvider>
      <Harness />
    </LangProvider>,
  );
  return controls;
}

const afterImage = () => container.querySelector<HTMLCanvasElement>('.compare-after');

/** The colour at the middle of what the element shows. */
function middleColour(el: HTMLCanvasElement): [number, number, number] {
  const { data, width, height } = shownPixels(el);
  const at = (Math.floor(height / 2) * width + Math.floor(width / 2)) * 4;
  return [data[at], data[at + 1], data[at + 2]];
}
const meta = () => container.querySelector('.canvas-meta')?.textContent ?? '';
const renderingShown = () => container.querySelector('.rendering-hint') !== null;
const liveText = (w: number, h: number) => t('canvas.metaLive', { w, h });

test('a 2 s drag of the brightness slider gives one accepted render shortly after it stops', async () => {
  root.render(
    <LangProvider>
      <App />
    </LangProvider>,
  );
  await until(() => container.querySelector('.dropzone') !== null);
  container.style.width = '1300px';
  const transfer = new DataTransfer();
  transfer.items.add(await solid(320, 200, '#808080', 'grey.png'));
  container.querySelector('.dropzone')!.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  await until(() => meta().includes(liveText(320, 200)) && !renderingShown() && isShown(afterImage()), 'the first render drawn');
  [...container.querySelectorAll<HTMLButtonElement>('[role="tab"]')].find((b) => b.textContent === t('tab.adjust'))!.click();
  await until(() => container.querySelector('#adj-brightness') !== null);
  const slider = container.querySelector<HTMLInputElement>('#adj-brightness')!;
  const shownPictures: string[] = [];
  const record = () => {
    const key = shownPictureKey(afterImage());
    if (key && key !== shownPictures.at(-1)) shownPictures.push(key);
  };
  const move = (value: number) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(slider, String(value));
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  };
  record();
  expect(shownPictures).toHaveLength(1);
  // A loaded machine may hold a step past the quiet delay, which then rightly renders: only what
  // changed while the slider had been still for less than the delay counts against the drag.
  const hurried: string[] = [];
  const start = performance.now();
  let value = 100;
  while (performance.now() - start < 2000) {
    value = value >= 190 ? 30 : value + 3;
    move(value);
    const moved = performance.now();
    await sleep(30);
    const still = performance.now() - moved;
    const seen = shownPictures.length;
    record();
    if (still < LIVE_RENDER_DELAY_MS && !renderingShown()) hurried.push(`hint gone after ${still} ms`);
    if (still < LIVE_RENDER_DELAY_MS && shownPictures.length !== seen) hurried.push(`drawn after ${still} ms`);
  }
  expect(hurried).toEqual([]);
  // The accepted render is decoded for the view, then drawn; nothing else follows it: a picture drawn
  // while a render is still due is not the render's.
  const early: string[] = [];
  const drawnOnce = async (what: string) => {
    const seen = shownPictures.length;
    await until(() => {
      const due = renderingShown();
      const before = shownPictures.length;
      record();
      if (due && shownPictures.length > before) early.push(`${what}: drawn before its render`);
      return !due && shownPictures.length > seen;
    }, what);
  };
  await drawnOnce('the render drawn');
  move(value === 50 ? 60 : 50);
  await drawnOnce('the next render drawn');
  expect(early).toEqual([]);
});

test('until the first render lands the compare view shows the hint, never the source as "After"', async () => {
  const file = await solid(200, 100, '#3060c0', 'blue.png');
  // Every state the view showed before the first render, as each change made it: the hint may come and
  // go between two polls.
  const early: string[] = [];
  const note = (state: string) => {
    if (early[early.length - 1] !== state) early.push(state);
  };
  const observer = new MutationObserver(() => {
    if (meta().includes(liveText(200, 100))) return;
    if (renderingShown() && container.querySelector('.compare-empty')?.textContent === t('canvas.compareHint')) note('hint');
    if (container.querySelector('.compare-chip.after')) note('after chip');
    if (afterImage()) note('after picture');
  });
  observer.observe(container, { subtree: true, childList: true, attributes: true, characterData: true });
  mountEditor(file, { ...DEFAULT_OPTIONS, adjust: { invert: true } });
  await until(() => meta().includes(liveText(200, 100)));
  observer.disconnect();
  expect(early).toEqual(['hint']);
  expect(container.querySelector('.compare-chip.after')).not.toBeNull();
});

// A file with a placed watermark: the run draws it (blue) in place of the batch one (red).
test.each<[string, WorkbenchMode, EditorTool, string, boolean]>([
  ['the compare view draws the placed watermark in place of the batch one', 'batch', 'compare', '.compare-after', true],
  ['the stage, which shows the placed watermark as its handle, draws neither', 'single', 'watermark', '.region-stage > canvas', false],
])('%s', async (_name, mode, tool, selector, placedDrawn) => {
  const options: ProcessOptions = {
    ...DEFAULT_OPTIONS,
    output: { format: 'image/png' },
    watermark: { kind: 'image', image: await solid(20, 20, '#ff0000'), scale: 0.3, opacity: 1, layout: 'tile' },
  };
  const edit: FileEdit = { watermark: { kind: 'image', image: await solid(20, 20, '#0000ff'), scale: 0.3, opacity: 1, layout: 'point', x: 0.25, y: 0.5 } };
  mountEditor(await solid(200, 100, '#ffffff', 'white.png'), options, mode, tool, edit);
  await until(() => meta().includes(liveText(200, 100)) && !renderingShown() && isShown(container.querySelector(selector)));
  const shown = shownPixels(container.querySelector<HTMLCanvasElement>(selector)!);
  let red = 0;
  let blue = 0;
  for (let i = 0; i < shown.data.length; i += 4) {
    const pixel: [number, number, number, number] = [shown.data[i], shown.data[i + 1], shown.data[i + 2], shown.data[i + 3]];
    if (near(pixel, RED)) red++;
    if (near(pixel, BLUE)) blue++;
  }
  expect(red).toBe(0);
  expect(blue > 0).toBe(placedDrawn);
});

// The "Nothing changed yet" chip follows what "After" shows: a placed watermark alone is a change.
test.each<[string, boolean, FileEdit | undefined]>([
  ['no edit', true, undefined],
  ['only a placed watermark', false, { watermark: { kind: 'text', text: 'mark', fontSize: 30, color: '#0000ff', opacity: 1, layout: 'point' } }],
])('with %s under the starting options, the no-change chip shows: %s', async (_name, chipShown, edit) => {
  mountEditor(await solid(200, 100, '#ffffff', 'white.png'), DEFAULT_OPTIONS, 'batch', 'compare', edit);
  await until(() => isShown(afterImage()) && !renderingShown());
  const chip = [...container.querySelectorAll('.compare-chip')].some((el) => el.textContent === t('canvas.noopHint'));
  expect(chip).toBe(chipShown);
});

test('the split handle dragged past the left edge and released outside the window stays at 0, and the drag ends', async () => {
  mountEditor(await solid(200, 100, '#3060c0', 'blue.png'), { ...DEFAULT_OPTIONS, adjust: { invert: true } });
  await until(() => meta().includes(liveText(200, 100)));
  const handle = container.querySelector<HTMLElement>('.compare-handle')!;
  const view = container.querySelector<HTMLElement>('.compare')!.getBoundingClientRect();
  const box = handle.getBoundingClientRect();
  const y = box.top + box.height / 2;
  await commands.pointer([
    { type: 'down', x: box.left + 1, y },
    { type: 'move', x: view.left + view.width * 0.3, y },
    { type: 'move', x: view.left + 5, y },
    { type: 'move', x: -40, y },
    { type: 'up', x: -40, y },
  ]);
  expect(handle.style.left).toBe('0%');
  expect(container.querySelector('.compare-before')!.getAttribute('style')).toContain('inset(0px 100% 0px 0px)');
  // Released: moving over the view again leaves the split alone.
  await commands.pointer([{ type: 'move', x: view.left + view.width * 0.6, y }]);
  expect(handle.style.left).toBe('0%');
  // A fresh drag ends at an unrounded fraction inside the view.
  await commands.pointer([
    { type: 'down', x: view.left + 1, y },
    { type: 'move', x: view.left + view.width * 0.333, y },
    { type: 'up', x: view.left + view.width * 0.333, y },
  ]);
  const left = parseFloat(handle.style.left);
  expect(left).toBeGreaterThan(32);
  expect(left).toBeLessThan(34.5);
});

test("switching files while a large render is pending never shows the large file's render", async () => {
  const large = await solid(4000, 3000, '#a04020', 'large.jpg', 'image/jpeg');
  const small = await solid(120, 80, '#20a040', 'small.png');
  const controls = mountEditor(large);
  await until(() => meta().includes(liveText(4000, 3000)), 'the large file rendered', 60000);
  const seen: string[] = [];
  let switched = false;
  const observer = new MutationObserver(() => {
    if (!switched) return;
    seen.push(meta());
    // The large file is red over green, the small one green over red, whatever the brightness.
    for (const picture of container.querySelectorAll<HTMLCanvasElement>('canvas.picture')) {
      if (!isShown(picture)) continue;
      const [r, g] = middleColour(picture);
      if (r > g) seen.push(`${picture.className}: the large file's picture`);
    }
  });
  observer.observe(container, { subtree: true, childList: true, attributes: true, characterData: true });
  flushSync(() => controls.setOptions({ ...DEFAULT_OPTIONS, adjust: { brightness: 130 } }));
  await until(() => posted.some((p) => p.brightness === 130), "the large file's render in flight", 60000);
  const largeRender = posted.find((p) => p.brightness === 130)!;
  switched = true;
  flushSync(() => controls.setFile(small));
  expect(meta()).not.toContain('Live');
  await until(() => meta().includes(liveText(120, 80)) && !renderingShown() && isShown(afterImage()), 'the small file rendered and drawn', 60000);
  // The large file's render ends after the small one's; a picture of it would be drawn before a later change's.
  await until(() => largeRender.answered, "the large file's render answered", 60000);
  const shownBefore = shownPictureKey(afterImage());
  flushSync(() => controls.setOptions({ ...DEFAULT_OPTIONS, adjust: { brightness: 70 } }));
  await until(() => !renderingShown() && isShown(afterImage()) && shownPictureKey(afterImage()) !== shownBefore, 'a later change drawn', 60000);
  observer.disconnect();
  expect(meta()).toContain(liveText(120, 80));
  expect(seen.filter((line) => line.includes('4000') || line.includes('large'))).toEqual([]);
  expect(container.querySelectorAll('.compare-after').length).toBe(1);
  expect(middleColour(afterImage()!)[1]).toBeGreaterThan(middleColour(afterImage()!)[0]);
}, 150_000);

test('two logos of the same size and time stamp each re-render', async () => {
  const file = await solid(160, 100, '#ffffff', 'white.png');
  const [red, blue] = [await (await solid(20, 20, '#ff0000')).arrayBuffer(), await (await solid(20, 20, '#0000ff')).arrayBuffer()];
  // Zeros after the end of the PNG pad both to one length; decoders ignore them.
  const length = Math.max(red.byteLength, blue.byteLength);
  const logo = (bytes: ArrayBuffer) => new File([bytes, new Uint8Array(length - bytes.byteLength)], 'logo.png', { type: 'image/png', lastModified: 5 });
  const first = logo(red);
  const second = logo(blue);
  expect(second.size).toBe(first.size);
  const withLogo = (image: File): ProcessOptions => ({ ...DEFAULT_OPTIONS, watermark: { kind: 'image', image, scale: 0.5, opacity: 1, layout: 'point' } });
  const controls = mountEditor(file, withLogo(first));
  await until(() => meta().includes(liveText(160, 100)) && !renderingShown());
  await until(() => isShown(afterImage()));
  const before = shownPictureKey(afterImage());
  flushSync(() => controls.setOptions(withLogo(second)));
  await until(renderingShown);
  await until(() => !renderingShown() && shownPictureKey(afterImage()) !== null && shownPictureKey(afterImage()) !== before);
});

test('the live object URLs stay bounded over 200 option changes', async () => {
  const baseline = liveUrls.size;
  const controls = mountEditor(await solid(64, 48, '#404040', 'g.png'));
  await until(() => meta().includes(liveText(64, 48)) && !renderingShown());
  for (let i = 0; i < 200; i++) {
    flushSync(() => controls.setOptions({ ...DEFAULT_OPTIONS, adjust: { brightness: 50 + i } }));
    // Every tenth change waits for its render to land and be drawn, so renders are replaced many times.
    if (i % 10 === 9) await until(() => !renderingShown() && isShown(afterImage()), `render ${i + 1} drawn`);
    else await nextTask();
  }
  await until(() => !renderingShown());
  expect(liveUrls.size - baseline).toBeLessThanOrEqual(2);
  root.unmount();
  expect(liveUrls.size - baseline).toBe(0);
}, 120_000);
