import { afterEach, describe, expect, test, vi } from 'vitest';
import { readPixels, solid } from '../fixtures/pictures';
import { processImage } from '../pipeline';
import type { ImageWatermark, TextWatermark } from '../records';
import { drawWatermark } from './watermark';

afterEach(() => {
  vi.restoreAllMocks();
});

async function redPicture(width: number, height: number): Promise<Blob> {
  const canvas = new OffscreenCanvas(width, height);
  const c = canvas.getContext('2d')!;
  c.fillStyle = '#ff0000';
  c.fillRect(0, 0, width, height);
  return canvas.convertToBlob({ type: 'image/png' });
}

function alphaAt(canvas: OffscreenCanvas, x: number, y: number): number {
  return canvas.getContext('2d')!.getImageData(x, y, 1, 1).data[3];
}

/** Bounds of every pixel with any alpha. */
function inkBounds(canvas: OffscreenCanvas) {
  const { data, width, height } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
  let left = width;
  let top = height;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      if (data[(y * width + x) * 4 + 3] > 0) {
        left = Math.min(left, x);
        right = Math.max(right, x + 1);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y + 1);
      }
  return { left, top, right, bottom, empty: right < 0 };
}

describe('picture watermark', () => {
  const image = (extra: Partial<ImageWatermark>, picture: Blob): ImageWatermark => ({
    kind: 'image',
    image: picture,
    opacity: 1,
    layout: 'point',
    ...extra,
  });

  test.each<[string, Partial<ImageWatermark>, { left: number; top: number; right: number; bottom: number }]>([
    // 400 x 100 at scale 0.2 on 1000 wide: 200 x 50 centred on (500, 250).
    ['default scale and point', {}, { left: 400, top: 225, right: 600, bottom: 275 }],
    ['x beyond 1 is the right edge', { x: 1.2, y: 0 }, { left: 900, top: 0, right: 1000, bottom: 25 }],
    ['scale 2 is the full width', { scale: 2 }, { left: 0, top: 125, right: 1000, bottom: 375 }],
    ['any other layout is a point', { layout: 'corner', x: 0.2, y: 0.8, scale: 0.12 }, { left: 140, top: 385, right: 260, bottom: 415 }],
  ])('%s', async (_label, extra, bounds) => {
    const canvas = new OffscreenCanvas(1000, 500);
    await drawWatermark(canvas, image(extra, await redPicture(400, 100)));
    expect(inkBounds(canvas)).toEqual({ ...bounds, empty: false });
  });

  test.each([
    [undefined, 128],
    [1.5, 255],
    [0.25, 64],
    [NaN, 0],
  ])('opacity %s stamps with alpha %d', async (opacity, alpha) => {
    const canvas = new OffscreenCanvas(100, 100);
    await drawWatermark(canvas, { kind: 'image', image: await redPicture(10, 10), scale: 0.5, opacity });
    expect(Math.abs(alphaAt(canvas, 50, 50) - alpha)).toBeLessThanOrEqual(1);
  });

  test('a tiled pattern at 90 degrees runs its rows from top to bottom', async () => {
    const picture = await redPicture(40, 10);
    // Cells of 50 x 20 (a 40 x 10 stamp and margin 10); grid corner at (-200, -170) from the centre.
    const upright = new OffscreenCanvas(200, 200);
    await drawWatermark(upright, { kind: 'image', image: picture, scale: 0.2, opacity: 1, layout: 'tile', margin: 10 });
    expect([alphaAt(upright, 20, 15), alphaAt(upright, 45, 15), alphaAt(upright, 20, 25)]).toEqual([255, 0, 0]);

    const turned = new OffscreenCanvas(200, 200);
    await drawWatermark(turned, { kind: 'image', image: picture, scale: 0.2, opacity: 1, layout: 'tile', margin: 10, angle: 90 });
    expect([alphaAt(turned, 5, 20), alphaAt(turned, 15, 20), alphaAt(turned, 5, 45)]).toEqual([255, 0, 0]);
  });

  test.each([
    ['no picture', null],
    ['an empty picture', new Blob([], { type: 'image/png' })],
  ])('%s fails with the fixed text', async (_label, picture) => {
    await expect(drawWatermark(new OffscreenCanvas(10, 10), { kind: 'image', image: picture })).rejects.toThrow(
      '图片水印未选择水印图片,请在面板中上传透明 PNG',
    );
  });

  test('an undecodable picture fails with the platform text, decoded once per blob', async () => {
    const decode = vi.spyOn(globalThis, 'createImageBitmap');
    const broken = new Blob([new TextEncoder().encode('not a picture')], { type: 'image/png' });
    const wm: ImageWatermark = { kind: 'image', image: broken };
    const first = await drawWatermark(new OffscreenCanvas(10, 10), wm).catch((e: Error) => e);
    const second = await drawWatermark(new OffscreenCanvas(10, 10), wm).catch((e: Error) => e);
    expect(first).toBeInstanceOf(Error);
    expect((first as Error).message).not.toMatch(/^无法解码图片/);
    expect((first as Error).message.length).toBeGreaterThan(0);
    expect(second).toBe(first);
    expect(decode).toHaveBeenCalledTimes(1);
  });

  test('the same picture blob is decoded once; another blob is decoded anew', async () => {
    const decode = vi.spyOn(globalThis, 'createImageBitmap');
    const picture = await redPicture(8, 8);
    for (let i = 0; i < 3; i++) await drawWatermark(new OffscreenCanvas(20, 20), { kind: 'image', image: picture });
    await drawWatermark(new OffscreenCanvas(20, 20), { kind: 'image', image: picture.slice() });
    expect(decode).toHaveBeenCalledTimes(2);
  });
});

describe('text watermark', () => {
  const text = (extra: Partial<TextWatermark>): TextWatermark => ({
    kind: 'text',
    text: 'Hg',
    fontSize: 40,
    color: '#ffffff',
    opacity: 1,
    ...extra,
  });

  test('a point text has its box centred on the point', async () => {
    const canvas = new OffscreenCanvas(1000, 500);
    await drawWatermark(canvas, text({ layout: 'point' }));
    const ink = inkBounds(canvas);
    expect(Math.abs((ink.left + ink.right) / 2 - 500)).toBeLessThanOrEqual(3);
    expect(Math.abs((ink.top + ink.bottom) / 2 - 250)).toBeLessThanOrEqual(2);
  });

  test.each<[string, Partial<TextWatermark>]>([
    ['a text of spaces', { text: ' \u3000\t ' }],
    ['opacity NaN', { opacity: NaN }],
  ])('%s stamps nothing and does not fail', async (_label, extra) => {
    const canvas = new OffscreenCanvas(200, 100);
    await drawWatermark(canvas, text(extra));
    expect(inkBounds(canvas).empty).toBe(true);
  });

  // Fixed metrics make the tile placement exact: a box of 200 x 40 (ascent 30, descent 10).
  function tiledCalls() {
    const proto = OffscreenCanvasRenderingContext2D.prototype;
    vi.spyOn(proto, 'measureText').mockReturnValue({
      width: 200,
      actualBoundingBoxAscent: 30,
      actualBoundingBoxDescent: 10,
    } as TextMetrics);
    const calls: { x: number; y: number; e: number; f: number; font: string; alpha: number }[] = [];
    vi.spyOn(proto, 'fillText').mockImplementation(function (this: OffscreenCanvasRenderingContext2D, _t, x, y) {
      const m = this.getTransform();
      calls.push({ x, y, e: m.e, f: m.f, font: this.font, alpha: this.globalAlpha });
    });
    return calls;
  }

  test('a tiled text on 1000 x 500 with margin 48 is drawn 105 times from (-868, -660)', async () => {
    const calls = tiledCalls();
    const canvas = new OffscreenCanvas(1000, 500);
    const context = canvas.getContext('2d')!;
    context.translate(7, 7);
    context.globalAlpha = 0.3;
    await drawWatermark(canvas, text({ layout: 'tile', margin: 48, opacity: 0.5, fontFamily: 'serif', text: ' wm ' }));
    expect(calls.length).toBe(105);
    expect(calls[0]).toEqual({ x: -868, y: -660 + 30, e: 500, f: 250, font: '40px serif', alpha: 0.5 });
    expect(calls[1].x - calls[0].x).toBe(248);
    expect(calls[7].y - calls[0].y).toBe(88);
    // The caller's drawing state comes back untouched.
    expect(context.getTransform().e).toBe(7);
    expect(context.globalAlpha).toBeCloseTo(0.3);
  });

  test.each([
    [-10, 200],
    [undefined, 224],
  ])('margin %s spaces tiles %d apart', async (margin, step) => {
    const calls = tiledCalls();
    await drawWatermark(new OffscreenCanvas(100, 100), text({ layout: 'tile', margin }));
    expect(calls[1].x - calls[0].x).toBe(step);
  });

  test('a point text with missing measured metrics falls back to the font size', async () => {
    const calls = tiledCalls();
    vi.mocked(OffscreenCanvasRenderingContext2D.prototype.measureText).mockReturnValue({
      width: 100,
      actualBoundingBoxAscent: 0,
      actualBoundingBoxDescent: 0,
    } as TextMetrics);
    await drawWatermark(new OffscreenCanvas(1000, 500), text({ x: 0.5, y: 0.5 }));
    // box 100 x (40 + 10): baseline start at (-50, 25 - 10)
    expect(calls).toEqual([{ x: -50, y: 15, e: 500, f: 250, font: '40px sans-serif', alpha: 1 }]);
  });
});

test('in a processed file the watermark comes after the effects and is never mosaicked', async () => {
  const file = await solid(40, 40, '#000000', 'black.png');
  const result = await processImage(file, {
    output: { format: 'image/png' },
    adjust: { blur: 3 },
    mosaic: { mode: 'pixelate', pixelSize: 40, regions: [{ x: 0, y: 0, width: 1, height: 1 }] },
    watermark: { kind: 'image', image: await redPicture(10, 10), scale: 0.25, opacity: 1 },
  });
  const out = await readPixels(result.blob);
  expect(out.at(20, 20)).toEqual([255, 0, 0, 255]);
  expect(out.at(16, 16)).toEqual([255, 0, 0, 255]);
  expect(out.at(5, 5)).toEqual([0, 0, 0, 255]);
});
