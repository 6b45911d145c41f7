import { useState } from 'react';
import { flushSync } from 'react-dom';
import { describe, expect, test } from 'vitest';
import { commands, page, userEvent } from 'vitest/browser';
import { asPixels, readPixels, solid, type Pixels } from '../../engine/fixtures/pictures';
import { processImage } from '../../engine/pipeline';
import type { FractionRect, ProcessOptions, TransformOptions } from '../../engine/records';
import { LangProvider } from '../../kit';
import { framesRendered, until } from '../../test-support/wait';
import { isShown, shownPictureKey, shownPixels as shownPixelsOf } from '../../test-support/shown-picture';
import { App } from '../App';
import { mergeEdit, type FileEdit } from '../edits';
import { DEFAULT_OPTIONS, optionsForFile, type EditorTool } from '../options';
import { deleteRecipe, saveRecipe } from '../recipes/recipes';
import { SingleToolPanel } from '../single/SingleToolPanel';
import { CanvasEditor } from './CanvasEditor';
import { container, containerPerTest, root, t } from './stage-test-support';
import '../styles.css';

containerPerTest('position:fixed;left:0;top:0;width:400px;display:flex;flex-direction:column');

interface Single {
  edit(): FileEdit | undefined;
  setOptions(options: ProcessOptions): void;
}

/** The editor in single mode beside its tool panel, with App's merge of edits. */
function mountSingle(file: File, tool: EditorTool, options: ProcessOptions = DEFAULT_OPTIONS, first?: FileEdit): Single {
  let current = first;
  const controls = { edit: () => current } as Single;
  function Harness() {
    const [edit, setEdit] = useState<FileEdit | undefined>(first);
    const [opts, setOpts] = useState(options);
    const [active, setActive] = useState(tool);
    current = edit;
    controls.setOptions = setOpts;
    const update = (partial: Partial<FileEdit>) =>
      setEdit((was) => {
        current = mergeEdit(new Map(was ? [[0, was]] : []), 0, partial).get(0);
        return current;
      });
    return (
      <>
        <div style={{ height: 300, display: 'flex', flexDirection: 'column' }}>
          <CanvasEditor
            file={file}
            result={null}
            edit={edit}
            mode="single"
            tool={active}
            options={opts}
            onToolChange={setActive}
            onCropChange={(crop) => update({ crop })}
            onMosaicChange={(mosaic) => update({ mosaic })}
            onWatermarkChange={(watermark) => update({ watermark })}
            onChooseFiles={() => {}}
          />
        </div>
        <div className="panel">
          <SingleToolPanel tool={active === 'compare' ? 'crop' : active} edit={edit} onChange={update} disabled={false} />
        </div>
      </>
    );
  }
  root.render(
    <LangProvider>
      <Harness />
    </LangProvider>,
  );
  return controls;
}

const meta = () => container.querySelector('.canvas-meta')?.textContent ?? '';
const stageImage = () => container.querySelector<HTMLCanvasElement>('.region-stage > canvas')!;

/** Waits until the stage shows a settled render of that size. */
async function rendered(width: number, height: number) {
  await until(() => meta().includes(t('canvas.metaLive', { w: width, h: height })) && container.querySelector('.rendering-hint') === null, 'a settled render', 30000);
  await until(() => container.querySelector('.image-box') !== null && isShown(stageImage()));
}

/** Screen point of a fraction of the shown picture. */
function at(fx: number, fy: number) {
  const box = container.querySelector('.image-box')!.getBoundingClientRect();
  return { x: box.left + fx * box.width, y: box.top + fy * box.height };
}

async function drag(from: [number, number], to: [number, number]) {
  const a = at(...from);
  const b = at(...to);
  await commands.pointer([
    { type: 'down', ...a },
    { type: 'move', x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 },
    { type: 'move', ...b },
    { type: 'up', ...b },
  ]);
}

async function output(file: File, options: ProcessOptions, edit: FileEdit | undefined): Promise<Pixels> {
  return readPixels((await processImage(file, optionsForFile(options, edit))).blob);
}

const isRed = ([r, g, b]: number[]) => r > 200 && g < 60 && b < 60;

/** White with a red marker at x 40..120, y 120..160 of 400 x 200. */
async function markerPicture(): Promise<File> {
  const canvas = new OffscreenCanvas(400, 200);
  const c = canvas.getContext('2d')!;
  c.fillStyle = '#ffffff';
  c.fillRect(0, 0, 400, 200);
  c.fillStyle = '#ff0000';
  c.fillRect(40, 120, 80, 40);
  return new File([await canvas.convertToBlob({ type: 'image/png' })], 'marker.png', { type: 'image/png' });
}

/** A box of pixels, x1 and y1 just past its end. */
interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** The smallest box around the pixels that pass. */
function boxOf(p: Pixels, pass: (x: number, y: number) => boolean): Box {
  const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
  for (let y = 0; y < p.height; y++) {
    for (let x = 0; x < p.width; x++) {
      if (!pass(x, y)) continue;
      box.x0 = Math.min(box.x0, x); box.y0 = Math.min(box.y0, y); box.x1 = Math.max(box.x1, x + 1); box.y1 = Math.max(box.y1, y + 1);
    }
  }
  return box;
}

const fractionsOf = (b: Box, p: { width: number; height: number }): FractionRect => ({
  x: b.x0 / p.width, y: b.y0 / p.height, width: (b.x1 - b.x0) / p.width, height: (b.y1 - b.y0) / p.height,
});

const shownPixels = async () => asPixels(shownPixelsOf(stageImage()));

/** The box of the pixels of one kind in the shown picture, in fractions. */
async function onStage(kind: (rgba: number[]) => boolean): Promise<FractionRect> {
  const pixels = await shownPixels();
  return fractionsOf(boxOf(pixels, (x, y) => kind(pixels.at(x, y))), pixels);
}

const markerOnStage = () => onStage(isRed);

describe('crop', () => {
  test('1:1 on 400 x 200: a drag from (20 %, 20 %) to (50 %, 30 %) gives 30% × 60% and a square output', async () => {
    const file = await solid(400, 200, '#3070d0', 'blue.png');
    const single = mountSingle(file, 'crop');
    await rendered(400, 200);
    const select = container.querySelector<HTMLSelectElement>('.canvas-tools select')!;
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value')!.set!.call(select, '1');
    select.dispatchEvent(new Event('change', { bubbles: true }));
    await drag([0.2, 0.2], [0.5, 0.3]);
    await until(() => container.querySelector('.crop-size')?.textContent === '30% × 60%');
    const out = await output(file, DEFAULT_OPTIONS, single.edit());
    expect([out.width, out.height]).toEqual([120, 120]);
  });

  test.each([
    ['a click', [0.4, 0.4], [0.4, 0.4]],
    ['a 1 % wide drag', [0.4, 0.2], [0.41, 0.7]],
  ] as const)('%s adds no crop', async (_name, from, to) => {
    const single = mountSingle(await solid(400, 200, '#3070d0'), 'crop');
    await rendered(400, 200);
    await drag([...from], [...to]);
    // The release has been handled by the time the next frames are drawn.
    await framesRendered();
    expect(single.edit()).toBeUndefined();
    expect(container.querySelector('.region-rect')).toBeNull();
  });

  test('on the cropped picture, a drag from its top-left corner to the middle of its bottom edge composes the crop', async () => {
    const single = mountSingle(await solid(400, 200, '#3070d0'), 'crop', DEFAULT_OPTIONS, { crop: { x: 0.5, y: 0.5, width: 0.5, height: 0.5 } });
    await rendered(200, 100);
    // The render is the crop: its frame is the whole picture.
    const frame = container.querySelector<HTMLElement>('.region-rect.crop')!;
    expect([frame.style.left, frame.style.top, frame.style.width, frame.style.height]).toEqual(['0%', '0%', '100%', '100%']);
    await drag([0, 0], [0.5, 1]);
    await until(() => single.edit()?.crop?.width !== 0.5);
    const crop = single.edit()!.crop!;
    expect(crop.x).toBeCloseTo(0.5, 2);
    expect(crop.y).toBeCloseTo(0.5, 2);
    expect(crop.width).toBeCloseTo(0.25, 2);
    expect(crop.height).toBeCloseTo(0.5, 2);
  });

  test('drawing selects no page content, and a later drag over the stage drags nothing', async () => {
    const single = mountSingle(await solid(400, 200, '#3070d0'), 'crop', DEFAULT_OPTIONS, { crop: { x: 0.2, y: 0.2, width: 0.5, height: 0.5 } });
    await rendered(200, 100);
    const drags: boolean[] = [];
    const onDrag = (event: DragEvent) => drags.push(event.defaultPrevented);
    window.addEventListener('dragstart', onDrag);
    try {
      // From the picture up and out of the stage, across the crop's label and the tool bar.
      const a = at(0.5, 0.5);
      await commands.pointer([
        { type: 'down', ...a },
        { type: 'move', x: a.x - 40, y: a.y - 40 },
        { type: 'move', x: 5, y: 5 },
        { type: 'up', x: 5, y: 5 },
      ]);
      await until(() => single.edit()!.crop!.width !== 0.5);
      expect(document.getSelection()?.toString()).toBe('');
      // A press on the label, where a selection would have been picked up and dragged.
      await until(() => container.querySelector('.region-rect.crop span') !== null && container.querySelector('.rendering-hint') === null);
      const label = container.querySelector('.region-rect.crop span')!.getBoundingClientRect();
      const b = { x: label.left + label.width / 2, y: label.top + label.height / 2 };
      await commands.pointer([
        { type: 'down', ...b },
        { type: 'move', x: b.x + 30, y: b.y + 10 },
        { type: 'move', x: b.x + 80, y: b.y + 40 },
        { type: 'up', x: b.x + 80, y: b.y + 40 },
      ]);
      await framesRendered();
      expect(drags.filter((prevented) => !prevented)).toEqual([]);
      expect(document.getSelection()?.toString()).toBe('');
    } finally {
      window.removeEventListener('dragstart', onDrag);
    }
  });

  test.each<[string, TransformOptions]>([
    ['rotate 90', { rotate: 90 }],
    ['rotate 180', { rotate: 180 }],
    ['rotate 270', { rotate: 270 }],
    ['flip H', { flipH: true }],
    ['flip V', { flipV: true }],
  ])('%s: a crop drawn around the marker in the shown picture outputs that marker', async (_name, transform) => {
    const file = await markerPicture();
    const options: ProcessOptions = { output: { format: 'image/png' }, transform };
    const turned = transform.rotate === 90 || transform.rotate === 270;
    const single = mountSingle(file, 'crop', options);
    await rendered(turned ? 200 : 400, turned ? 400 : 200);
    const m = await markerOnStage();
    // A little inside the marker, so no white edge is kept.
    const inset = 0.01;
    await drag([m.x + inset, m.y + inset], [m.x + m.width - inset, m.y + m.height - inset]);
    await until(() => single.edit()?.crop !== undefined);
    const out = await output(file, options, single.edit());
    expect(out.width * out.height).toBeGreaterThan(400);
    for (let y = 0; y < out.height; y += 2) for (let x = 0; x < out.width; x += 2) expect(isRed(out.at(x, y))).toBe(true);
  });
});

/** Green with black and white checks, `cell` pixels a side, at x x0..x1, y 60..120 of 400 x 200: pixelation flattens them. */
async function checksPicture(x0 = 200, x1 = 260, cell = 1): Promise<File> {
  const canvas = new OffscreenCanvas(400, 200);
  const c = canvas.getContext('2d')!;
  c.fillStyle = '#20a040';
  c.fillRect(0, 0, 400, 200);
  for (let y = 60; y < 120; y++) for (let x = x0; x < x1; x++) {
    c.fillStyle = (Math.floor(x / cell) + Math.floor(y / cell)) % 2 ? '#000000' : '#ffffff';
    c.fillRect(x, y, 1, 1);
  }
  return new File([await canvas.convertToBlob({ type: 'image/png' })], 'checks.png', { type: 'image/png' });
}

/** The largest step of red between neighbours inside x0..x1, y0..y1. */
function contrast(p: Pixels, x0: number, y0: number, x1: number, y1: number) {
  let most = 0;
  for (let y = y0; y < y1 - 1; y++) for (let x = x0; x < x1 - 1; x++) most = Math.max(most, Math.abs(p.at(x, y)[0] - p.at(x + 1, y)[0]));
  return most;
}

// An opaque grey pixel: part of the checks, never of the green around them.
const isCheck = ([r, g, b, a]: number[]) => a > 250 && Math.abs(r - g) < 40 && Math.abs(g - b) < 40;

/** Neighbours inside the box whose red differs by more than 100: the checks' edges, gone once pixelated. */
function sharpPairs(p: Pixels, b: Box): number {
  let n = 0;
  for (let y = b.y0; y < b.y1; y++) for (let x = b.x0; x < b.x1 - 1; x++) if (Math.abs(p.at(x, y)[0] - p.at(x + 1, y)[0]) > 100) n++;
  return n;
}

/**
 * The output masks the checks wherever they are in it (compared with the same output without mosaic) and
 * changes nothing farther than `margin` pixels from them. Gives the checks' box in fractions.
 */
function expectChecksMasked(out: Pixels, reference: Pixels, margin: number): FractionRect {
  expect([out.width, out.height]).toEqual([reference.width, reference.height]);
  const checks = boxOf(reference, (x, y) => isCheck(reference.at(x, y)));
  expect(sharpPairs(reference, checks)).toBeGreaterThan(100);
  expect(sharpPairs(out, checks)).toBe(0);
  const changed = boxOf(out, (x, y) => out.at(x, y).some((v, i) => Math.abs(v - reference.at(x, y)[i]) > 10));
  expect(changed.x0).toBeGreaterThanOrEqual(checks.x0 - margin);
  expect(changed.y0).toBeGreaterThanOrEqual(checks.y0 - margin);
  expect(changed.x1).toBeLessThanOrEqual(checks.x1 + margin);
  expect(changed.y1).toBeLessThanOrEqual(checks.y1 + margin);
  return fractionsOf(checks, reference);
}

/** Drags a mosaic region around the checks as the stage shows them, a little wider than they are. */
async function markAroundChecks(single: Single) {
  const m = await onStage(isCheck);
  const pad = 0.02;
  await drag([Math.max(0, m.x - pad), Math.max(0, m.y - pad)], [Math.min(1, m.x + m.width + pad), Math.min(1, m.y + m.height + pad)]);
  await until(() => (single.edit()?.mosaic?.regions.length ?? 0) === 1);
}

/** The stage's one mosaic rectangle in fractions of the shown picture. */
function regionOnStage(): FractionRect {
  const box = container.querySelector('.image-box')!.getBoundingClientRect();
  const r = container.querySelector('.region-rect.mosaic')!.getBoundingClientRect();
  return { x: (r.left - box.left) / box.width, y: (r.top - box.top) / box.height, width: r.width / box.width, height: r.height / box.height };
}

const chooseTool = (index: number) => container.querySelectorAll<HTMLButtonElement>('.canvas-tools .seg button')[index].click();

describe('mosaic', () => {
  const png = (transform: TransformOptions): ProcessOptions => ({ output: { format: 'image/png' }, transform });

  // Marked under one transform, then the batch turn or mirroring changes; under another free angle the
  // mask is the box around the turned region, so it reaches a little farther.
  test.each<[string, TransformOptions, TransformOptions, number]>([
    ['upright, then turned 90', {}, { rotate: 90 }, 12],
    ['upright, then turned 270', {}, { rotate: 270 }, 12],
    ['upright, then mirrored left and right', {}, { flipH: true }, 12],
    ['upright, then mirrored top and bottom', {}, { flipV: true }, 12],
    ['upright, then a free angle of 30', {}, { rotateFree: 30 }, 16],
    ['turned 90 and mirrored, then upright', { rotate: 90, flipH: true }, {}, 12],
    ['at a free angle of -20, then turned 180 more', { rotateFree: -20 }, { rotate: 180, rotateFree: -20 }, 12],
  ])('marked %s: the output masks the marked checks and nothing beside them; the stage shows the region there', async (_name, marked, then, margin) => {
    const file = await checksPicture(200, 260, 4);
    const single = mountSingle(file, 'mosaic', png(marked));
    const first = await output(file, png(marked), undefined);
    await rendered(first.width, first.height);
    await markAroundChecks(single);
    const before = shownPictureKey(stageImage());
    flushSync(() => single.setOptions(png(then)));
    const reference = await output(file, png(then), undefined);
    await until(() => shownPictureKey(stageImage()) !== null && shownPictureKey(stageImage()) !== before, 'the turned render', 30000);
    await rendered(reference.width, reference.height);
    await until(() => {
      const box = container.querySelector('.image-box')!.getBoundingClientRect();
      return Math.abs(box.width / box.height - reference.width / reference.height) < 0.02;
    });
    const checks = expectChecksMasked(await output(file, png(then), single.edit()), reference, margin);
    // The overlay frames the checks in the picture on the stage, no wider than the mask.
    const shown = regionOnStage();
    const box = container.querySelector('.image-box')!.getBoundingClientRect();
    for (const [at, size, pixels, shownPx] of [['x', 'width', reference.width, box.width], ['y', 'height', reference.height, box.height]] as const) {
      const slack = 1.5 / shownPx;
      const reach = margin / pixels + slack;
      expect(shown[at]).toBeLessThanOrEqual(checks[at] + slack);
      expect(shown[at]).toBeGreaterThanOrEqual(checks[at] - reach);
      expect(shown[at] + shown[size]).toBeGreaterThanOrEqual(checks[at] + checks[size] - slack);
      expect(shown[at] + shown[size]).toBeLessThanOrEqual(checks[at] + checks[size] + reach);
    }
  });

  test('in the workbench, a recipe loaded after marking turns the picture, and the run masks the marked checks', async () => {
    const turn = png({ rotate: 90 });
    await saveRecipe('quarter turn', turn);
    const anchorClick = HTMLAnchorElement.prototype.click;
    const downloads: string[] = [];
    HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
      downloads.push(this.href);
    };
    const [width, height] = [window.innerWidth, window.innerHeight];
    // The workbench's three panes side by side, every part of the stage in the window.
    await page.viewport(1300, 800);
    try {
      container.style.cssText = 'position:fixed;left:0;top:0;width:1300px;height:800px';
      root.render(
        <LangProvider>
          <App />
        </LangProvider>,
      );
      await until(() => container.querySelector('.dropzone') !== null);
      const file = await checksPicture(200, 260, 4);
      const transfer = new DataTransfer();
      transfer.items.add(file);
      container.querySelector('.dropzone')!.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      const button = (text: string) => [...container.querySelectorAll('button')].find((b) => b.textContent === text);
      const press = async (text: string) => {
        await until(() => button(text) !== undefined, text);
        button(text)!.click();
      };
      await press(t('mode.single'));
      await until(() => container.querySelectorAll('.canvas-tools .seg button').length === 3);
      chooseTool(1);
      await rendered(400, 200);
      const m = await onStage(isCheck);
      await drag([m.x - 0.02, m.y - 0.02], [m.x + m.width + 0.02, m.y + m.height + 0.02]);
      await until(() => container.querySelector('.canvas-tools .chip') !== null);
      await press(t('mode.batch'));
      await press(t('tab.recipes'));
      await press(t('recipes.load'));
      await until(() => meta().includes(t('canvas.metaLive', { w: 200, h: 400 })));
      await press(t('run.start', { n: 1 }));
      await press(t('results.download'));
      await until(() => downloads.length === 1);
      const written = await readPixels(await (await fetch(downloads[0])).blob());
      expectChecksMasked(written, await output(file, turn, undefined), 12);
    } finally {
      HTMLAnchorElement.prototype.click = anchorClick;
      deleteRecipe('quarter turn');
      await page.viewport(width, height);
    }
  });

  test('a region over the marker still covers it after the crop changes', async () => {
    const file = await checksPicture();
    const options: ProcessOptions = { output: { format: 'image/png' } };
    const single = mountSingle(file, 'mosaic', options);
    await rendered(400, 200);
    await drag([0.48, 0.28], [0.67, 0.62]);
    await until(() => (single.edit()?.mosaic?.regions.length ?? 0) === 1);
    expect(container.querySelector('.field-hint:last-child')?.textContent).toBe(t('single.selected', { n: 1 }));
    // Then a crop of the right 3/4 of the picture, drawn with the crop tool.
    chooseTool(0);
    await until(() => container.querySelector('.region-stage.editing') !== null && container.querySelector('.canvas-tools select') !== null);
    await drag([0.25, 0], [1, 1]);
    await until(() => single.edit()?.crop !== undefined);
    const crop = single.edit()!.crop!;
    const out = await output(file, options, single.edit());
    // Where the checks now are in the cropped output.
    const left = Math.round(crop.x * 400);
    const top = Math.round(crop.y * 200);
    expect(contrast(out, 200 - left + 2, 60 - top + 2, 260 - left - 2, 120 - top - 2)).toBeLessThan(40);
    // The unremapped region would have slid off: check the remapped one on the stage still frames the checks.
    await rendered(out.width, out.height);
    const region = container.querySelector<HTMLElement>('.region-rect.mosaic')!.getBoundingClientRect();
    const checks = at((200 - left) / out.width, (60 - top) / out.height);
    expect(region.left).toBeLessThanOrEqual(checks.x + 1);
    expect(region.top).toBeLessThanOrEqual(checks.y + 1);
  });

  test('a region the crop leaves out is kept, comes back when the crop is removed, and the run masks it', async () => {
    const file = await checksPicture(240, 320);
    const options: ProcessOptions = { output: { format: 'image/png' } };
    const single = mountSingle(file, 'mosaic', options);
    await rendered(400, 200);
    await drag([0.58, 0.28], [0.82, 0.62]);
    await until(() => (single.edit()?.mosaic?.regions.length ?? 0) === 1);
    chooseTool(0);
    await until(() => container.querySelector('.canvas-tools select') !== null);
    await drag([0, 0], [0.5, 1]);
    await until(() => single.edit()?.crop !== undefined);
    // The left half: the region lies wholly outside it, so nothing of it shows or runs, but it stays.
    await until(() => isShown(stageImage()) && stageImage().width / stageImage().height < 1.25 && container.querySelector('.rendering-hint') === null, 'the left half rendered', 30000);
    expect(container.querySelector('.region-rect.mosaic')).toBeNull();
    expect(single.edit()!.mosaic!.regions).toHaveLength(1);
    expect((await output(file, options, single.edit())).width).toBeLessThan(250);
    [...container.querySelectorAll<HTMLButtonElement>('.canvas-tools .chip')].find((b) => b.textContent === t('edit.chipCrop'))!.click();
    await until(() => single.edit()?.crop === undefined);
    await rendered(400, 200);
    const region = container.querySelector<HTMLElement>('.region-rect.mosaic')!;
    expect(parseFloat(region.style.left)).toBeCloseTo(58, 0);
    expect(parseFloat(region.style.width)).toBeCloseTo(24, 0);
    const out = await output(file, options, single.edit());
    expect(contrast(out, 242, 62, 318, 118)).toBeLessThan(40);
    // The picture beside the region is untouched.
    expect(contrast(out, 0, 0, 200, 200)).toBe(0);
  });

  test('switching the mode keeps the regions and the pixel size; the blur field shows 8', async () => {
    const regions = [{ x: 0.1, y: 0.1, width: 0.2, height: 0.2 }];
    const single = mountSingle(await solid(400, 200, '#808080'), 'mosaic', DEFAULT_OPTIONS, { mosaic: { mode: 'pixelate', pixelSize: 30, regions } });
    const blurButton = () => [...container.querySelectorAll('button')].find((b) => b.textContent === t('single.blurMode'));
    await until(() => blurButton() !== undefined);
    blurButton()!.click();
    await until(() => single.edit()?.mosaic?.mode === 'blur');
    expect(single.edit()!.mosaic).toEqual({ mode: 'blur', pixelSize: 30, regions });
    await until(() => container.querySelector<HTMLInputElement>('#mosaic-blur')?.value === '8');
  });
});

describe('placed watermark', () => {
  test('Add gives the starting watermark; the handle jumps to a click and follows a drag', async () => {
    const single = mountSingle(await solid(400, 200, '#404040'), 'watermark');
    await rendered(400, 200);
    expect(container.querySelector('.wm-empty-hint')?.textContent).toBe(t('single.wmAddOnCanvas'));
    [...container.querySelectorAll('button')].find((b) => b.textContent === t('single.wmAdd'))!.click();
    await until(() => single.edit()?.watermark !== undefined);
    expect(single.edit()!.watermark).toEqual({ kind: 'text', text: '@水印', fontSize: 48, color: '#ffffff', opacity: 0.8, angle: 0, layout: 'point', x: 0.5, y: 0.5 });
    const centre = () => {
      const r = container.querySelector('.wm-handle')!.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    };
    const click = at(0.25, 0.75);
    await commands.pointer([{ type: 'down', ...click }, { type: 'up', ...click }]);
    await until(() => Math.abs((single.edit()!.watermark!.x ?? 0) - 0.25) < 0.01);
    expect(single.edit()!.watermark!.y).toBeCloseTo(0.75, 2);
    expect(Math.abs(centre().x - click.x)).toBeLessThan(2);
    expect(Math.abs(centre().y - click.y)).toBeLessThan(2);
    const from = at(0.3, 0.3);
    const to = at(0.8, 0.4);
    await commands.pointer([{ type: 'down', ...from }, { type: 'move', x: (from.x + to.x) / 2, y: from.y }, { type: 'move', ...to }]);
    await until(() => Math.abs((single.edit()!.watermark!.x ?? 0) - 0.8) < 0.01);
    expect(Math.abs(centre().x - to.x)).toBeLessThan(2);
    await commands.pointer([{ type: 'up', ...to }]);
  });

  test('"-45" can be typed into the angle field', async () => {
    const single = mountSingle(await solid(100, 100, '#404040'), 'watermark', DEFAULT_OPTIONS, {
      watermark: { kind: 'text', text: 'x', fontSize: 20, color: '#ffffff', opacity: 1, angle: 0, layout: 'point' },
    });
    await until(() => container.querySelector('#swm-angle') !== null);
    const field = container.querySelector<HTMLInputElement>('#swm-angle')!;
    await userEvent.tripleClick(field);
    await userEvent.keyboard('{Backspace}');
    expect(field.value).toBe('');
    await userEvent.keyboard('-45');
    await until(() => single.edit()!.watermark!.angle === -45);
    await userEvent.keyboard('0');
    // -450 is outside the field's range: the value reported is clamped, the text stays as typed.
    await until(() => single.edit()!.watermark!.angle === -180);
    expect(field.value).toBe('-450');
  });

  test('while a run is going every control of the panel is disabled', async () => {
    flushSync(() =>
      root.render(
        <LangProvider>
          {(['mosaic', 'watermark'] as const).map((tool) => (
            <SingleToolPanel
              key={tool}
              tool={tool}
              edit={{ mosaic: { mode: 'blur', regions: [] }, watermark: { kind: 'image', image: null, layout: 'point', opacity: 1 } }}
              onChange={() => {}}
              disabled
            />
          ))}
        </LangProvider>,
      ),
    );
    const controls = [...container.querySelectorAll<HTMLInputElement | HTMLButtonElement>('input, button')];
    expect(controls.length).toBeGreaterThan(6);
    expect(controls.filter((c) => !c.disabled)).toEqual([]);
  });
});
