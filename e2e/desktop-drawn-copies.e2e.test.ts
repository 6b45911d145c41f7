// Copies of pictures drawn in the desktop program's own web view, in a real window, whose engine treats a
// decode's resize options, a change of pixel ratio and a canvas's laid-out size unlike the browser tests'
// one: every copy shows its picture upright and whole, at the device pixels of its box and never above
// the picture's own, also on a denser screen.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import type { Page } from 'puppeteer-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { withOrientation } from '../engine/fixtures/exif-preview';
import { near, UPRIGHT_QUADRANTS, type Rgba } from '../engine/fixtures/pictures';
import { startProgram, type DesktopProgram } from './desktop-program';

const run = promisify(execFile);

interface Case {
  name: string;
  orientation: 1 | 3 | 6 | 8;
  /** Stored size. */
  width: number;
  height: number;
}

// Neighbours differ in shape or size, so a view that shows the next one is told from one still showing the last.
const CASES: Case[] = (
  [
    [1, 1600, 800],
    [6, 1600, 800],
    [3, 1600, 800],
    [8, 1600, 800],
    [1, 120, 60],
    [6, 120, 60],
    [3, 120, 60],
    [8, 120, 60],
  ] as const
).map(([orientation, width, height]) => ({ name: `turned-${orientation}-${width}.jpg`, orientation, width, height }));

// Large enough that their copies are drawn after the view has first been laid out, as a photo's are.
const LARGE: Case[] = [
  { name: 'tall-4000.jpg', orientation: 6, width: 4000, height: 2000 },
  { name: 'wide-4000.jpg', orientation: 1, width: 4000, height: 2000 },
];

const upright = (c: Case) => (c.orientation >= 5 ? { width: c.height, height: c.width } : { width: c.width, height: c.height });

let program: DesktopProgram;
let page: Page;
let folder: string;

/** Four quadrants (red, green / blue, yellow) stored as a JPEG and tagged with the case's orientation. */
async function writeCase(c: Case): Promise<string> {
  const [w, h] = [c.width / 2, c.height / 2];
  const plain = join(folder, `plain-${c.name}`);
  await run('/usr/bin/convert', [
    ...['-size', `${w}x${h}`, 'xc:#ff0000', '-size', `${w}x${h}`, 'xc:#00ff00', '+append'],
    ...['(', '-size', `${w}x${h}`, 'xc:#0000ff', '-size', `${w}x${h}`, 'xc:#ffff00', '+append', ')', '-append'],
    ...['-quality', '95', '-sampling-factor', '1x1', plain],
  ]);
  const target = join(folder, c.name);
  await writeFile(target, withOrientation(new Uint8Array(await readFile(plain)), c.orientation));
  return target;
}

beforeAll(async () => {
  folder = await mkdtemp(join(tmpdir(), 'turned-photos-'));
  const files = [];
  for (const c of [...CASES, ...LARGE]) files.push(await writeCase(c));
  program = await startProgram({ prefix: 'drawn-copies-', screen: 'xvfb', ready: () => document.querySelector('.dropzone') });
  page = program.page;
  await (await page.$('.app > input[type="file"]'))!.uploadFile(...files);
  await page.waitForFunction((n) => document.querySelectorAll('[data-pane="rail"] .file-list > li').length === n, { timeout: 60_000 }, CASES.length + LARGE.length);
});

afterAll(async () => {
  await program?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

async function select(c: Case): Promise<void> {
  await page.evaluate((name) => {
    const rows = Array.from(document.querySelectorAll<HTMLElement>('[data-pane="rail"] .file-list > li .file-name'));
    rows.find((row) => row.textContent === name)!.click();
  }, c.name);
}

interface Shown {
  width: number;
  height: number;
  colours: Rgba[];
}

/**
 * Waits until the element shows a picture of `size` fitted into its box (for a canvas, in its device
 * pixels; an image, at that size), then reads the colours at its quadrants' centres.
 */
async function shownAs(selector: string, size: { width: number; height: number }): Promise<Shown> {
  const handle = await page.waitForFunction(
    (s, size) => {
      const el = document.querySelector(s);
      let width = 0;
      let height = 0;
      if (el instanceof HTMLImageElement && el.complete) {
        if (Math.abs(el.naturalWidth - size.width) > 1) return false;
        [width, height] = [el.naturalWidth, el.naturalHeight];
      }
      if (el instanceof HTMLCanvasElement && !el.hasAttribute('aria-busy')) {
        const box = el.getBoundingClientRect();
        const [boxWidth, boxHeight] = [Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio)];
        const scale = Math.min(boxWidth / size.width, boxHeight / size.height);
        const expected = scale >= 1 ? size.width : Math.ceil(size.width * scale);
        if (Math.abs(el.width - expected) > 1) return false;
        [width, height] = [el.width, el.height];
      }
      if (width === 0 || Math.abs(width / height - size.width / size.height) > 0.05) return false;
      const canvas = new OffscreenCanvas(width, height);
      const c = canvas.getContext('2d')!;
      c.drawImage(el as CanvasImageSource, 0, 0, width, height);
      const at = (x: number, y: number) => Array.from(c.getImageData(Math.floor(x * width), Math.floor(y * height), 1, 1).data);
      return { width, height, colours: [at(0.25, 0.25), at(0.75, 0.25), at(0.25, 0.75), at(0.75, 0.75)] };
    },
    { timeout: 60_000, polling: 100 },
    selector,
    size,
  );
  return (await handle.jsonValue()) as Shown;
}

function expectUpright(shown: Shown, c: Case, where: string): void {
  const expected = UPRIGHT_QUADRANTS[c.orientation];
  shown.colours.forEach((colour, i) => expect(near(colour, expected[i], 40), `${where}, ${c.name}, quadrant ${i}: ${colour}`).toBe(true));
  const own = upright(c);
  expect(shown.width, `${where}, ${c.name}: never above the picture's own size`).toBeLessThanOrEqual(own.width);
}

describe.each([
  ['the compare view before processing', 'batch', '[data-pane="canvas"] .compare-before .picture'],
  ['the single-image stage', 'single', '[data-pane="canvas"] .region-stage .picture'],
])('%s', (where, mode, selector) => {
  beforeAll(async () => {
    await page.evaluate((m) => {
      const buttons = Array.from(document.querySelectorAll<HTMLButtonElement>('.mode-switch button'));
      buttons[m === 'batch' ? 0 : 1].click();
    }, mode);
  });

  test.each(CASES)('$name', async (c) => {
    await select(c);
    const shown = await shownAs(selector, upright(c));
    expectUpright(shown, c, where);
    // A picture larger than its box is drawn smaller than itself, at the box's size.
    if (c.width === 1600) expect(shown.width).toBeLessThan(upright(c).width);
    else expect(shown).toMatchObject(upright(c));
  });
});

test.each(CASES)('the rail picture of $name', async (c) => {
  const own = upright(c);
  // The rail's copy is 96 px on its shorter side; a picture about that size is shown as it is.
  const thumb = c.width === 1600 ? { width: (own.width * 96) / Math.min(own.width, own.height), height: (own.height * 96) / Math.min(own.width, own.height) } : own;
  await select(c);
  expectUpright(await shownAs('[data-pane="rail"] .file-item.selected img.file-thumb', thumb), c, 'rail');
});

test('a denser screen makes a sharper copy', async () => {
  const c = CASES[0];
  await page.evaluate(() => document.querySelectorAll<HTMLButtonElement>('.mode-switch button')[0].click());
  await select(c);
  const selector = '[data-pane="canvas"] .compare-before .picture';
  const before = await shownAs(selector, upright(c));
  const cdp = await page.createCDPSession();
  const ratio = await page.evaluate(() => devicePixelRatio);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 0, height: 0, deviceScaleFactor: ratio * 2, mobile: false });
  try {
    // Waits for the copy that fills the box's pixels at the new ratio.
    const after = await shownAs(selector, upright(c));
    expect(after.width).toBeGreaterThanOrEqual(before.width * 2 - 1);
    expectUpright(after, c, 'at twice the pixel ratio');
  } finally {
    await cdp.send('Emulation.clearDeviceMetricsOverride');
    await cdp.detach();
  }
});

// Seen as the screen shows it: the compare view fits the picture whole into its box, so the sides of the
// box (beside a tall picture) or its top (above a wide one) show no picture.
test.each([
  ['a tall picture', LARGE[0], [[0.03, 0.25], [0.97, 0.75]]],
  ['a wide picture', LARGE[1], [[0.3, 0.03], [0.7, 0.03]]],
] as const)('the compare view shows %s whole', async (_label, c, places) => {
  await page.evaluate(() => document.querySelectorAll<HTMLButtonElement>('.mode-switch button')[0].click());
  await select(c);
  // Waited for without reading the views' layout or pixels, which would lay them out anew.
  await page.waitForFunction(
    (tall) =>
      ['.compare-after', '.compare-before .picture'].every((s) => {
        const view = document.querySelector<HTMLCanvasElement>(`[data-pane="canvas"] ${s}`);
        return view && !view.hasAttribute('aria-busy') && view.width > 0 && view.width < view.height === tall;
      }),
    { timeout: 60_000, polling: 'mutation' },
    c.orientation >= 5,
  );
  await page.evaluate(() => new Promise((shown) => requestAnimationFrame(() => requestAnimationFrame(shown))));
  const box = await page.$eval('[data-pane="canvas"] .compare', (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  // The whole view, as shown: a clipped screenshot lays the page out anew first.
  const shot = await page.screenshot({ encoding: 'base64' });
  const seen = await page.evaluate(
    async (png, box, places) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(png), (ch) => ch.charCodeAt(0))], { type: 'image/png' }));
      const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d')!;
      c.drawImage(bitmap, 0, 0);
      const scale = bitmap.width / innerWidth;
      return places.map(([x, y]) => Array.from(c.getImageData(Math.floor((box.x + x * box.width) * scale), Math.floor((box.y + y * box.height) * scale), 1, 1).data));
    },
    shot,
    box,
    places.map(([x, y]) => [x, y]),
  );
  for (const colour of seen) {
    for (const quadrant of UPRIGHT_QUADRANTS[1]) expect(near(colour as Rgba, quadrant, 60), `${c.name}: the box beside the picture shows ${colour}`).toBe(false);
  }
});
