import { afterEach, expect, test, vi } from 'vitest';
import { readPixels, solid } from '../fixtures/pictures';
import { processImage } from '../pipeline';
import type { ProcessOptions } from '../records';
import { applyPixelEffects } from './effects';

afterEach(() => {
  vi.restoreAllMocks();
});

/** A 20 x 10 canvas: left half (200, 100, 50), right half (10, 20, 30), fully opaque. */
function halves(): OffscreenCanvas {
  const canvas = new OffscreenCanvas(20, 10);
  const c = canvas.getContext('2d')!;
  c.fillStyle = 'rgb(200,100,50)';
  c.fillRect(0, 0, 10, 10);
  c.fillStyle = 'rgb(10,20,30)';
  c.fillRect(10, 0, 10, 10);
  return canvas;
}

function pixel(canvas: OffscreenCanvas, x: number, y: number): number[] {
  return Array.from(canvas.getContext('2d')!.getImageData(x, y, 1, 1).data);
}

function countPixelTransfers() {
  const proto = OffscreenCanvasRenderingContext2D.prototype;
  return { read: vi.spyOn(proto, 'getImageData'), write: vi.spyOn(proto, 'putImageData') };
}

const base: ProcessOptions = { output: { format: 'image/png' } };

test('every effect and the mosaic share one read-back and one write-back', () => {
  const canvas = halves();
  const counts = countPixelTransfers();
  applyPixelEffects(canvas, {
    ...base,
    adjust: { saturation: 0, sharpen: 40, blur: 1, invert: true },
    mosaic: { mode: 'pixelate', regions: [{ x: 0, y: 0, width: 0.5, height: 1 }, { x: 0.5, y: 0, width: 0.5, height: 1 }] },
  });
  expect(counts.read).toHaveBeenCalledTimes(1);
  expect(counts.write).toHaveBeenCalledTimes(1);
  expect(pixel(canvas, 2, 2)[3]).toBe(255);
});

test.each<[string, Partial<ProcessOptions>]>([
  ['no adjust and no mosaic', {}],
  ['a neutral adjust', { adjust: { brightness: 100, sepia: 0 } }],
  ['a mosaic without regions', { mosaic: { mode: 'blur', regions: [] } }],
])('%s does not touch the pixels', (_label, extra) => {
  const canvas = halves();
  const counts = countPixelTransfers();
  applyPixelEffects(canvas, { ...base, ...extra });
  expect(counts.read).not.toHaveBeenCalled();
  expect(counts.write).not.toHaveBeenCalled();
});

test('a neutral adjust with a mosaic region runs only the mosaic', () => {
  const canvas = halves();
  applyPixelEffects(canvas, {
    ...base,
    adjust: { brightness: 100, contrast: 100 },
    mosaic: { mode: 'pixelate', pixelSize: 20, regions: [{ x: 0, y: 0, width: 1, height: 0.5 }] },
  });
  // One block across both halves of the top five rows; the rest keeps its colours.
  expect(pixel(canvas, 3, 2)).toEqual([105, 60, 40, 255]);
  expect(pixel(canvas, 3, 7)).toEqual([200, 100, 50, 255]);
  expect(pixel(canvas, 15, 7)).toEqual([10, 20, 30, 255]);
});

test('only sharpen set: the colour step keeps the values, then the border stays and alpha too', () => {
  const canvas = halves();
  applyPixelEffects(canvas, { ...base, adjust: { sharpen: 100 } });
  expect(pixel(canvas, 0, 0)).toEqual([200, 100, 50, 255]);
  expect(pixel(canvas, 5, 5)).toEqual([200, 100, 50, 255]);
  // Next to the edge between the halves: R = 5 x 200 - (3 x 200 + 10) = 390, stored as 255.
  expect(pixel(canvas, 9, 5)).toEqual([255, 180, 70, 255]);
});

test('a processed file carries its effects in the encoded output', async () => {
  const file = await solid(16, 8, 'rgb(10,20,30)', 'dark.png');
  const result = await processImage(file, { ...base, adjust: { invert: true } });
  const out = await readPixels(result.blob);
  expect(out.at(8, 4)).toEqual([245, 235, 225, 255]);
});

test('a blurred transparent border spreads its alpha inwards', () => {
  const canvas = new OffscreenCanvas(5, 5);
  const c = canvas.getContext('2d')!;
  c.fillStyle = 'rgb(0,0,255)';
  c.fillRect(1, 0, 4, 5);
  applyPixelEffects(canvas, { ...base, adjust: { blur: 1 } });
  expect(pixel(canvas, 0, 2)[3]).toBe(128);
  expect(pixel(canvas, 1, 2)[3]).toBe(170);
  expect(pixel(canvas, 3, 2)[3]).toBe(255);
});
