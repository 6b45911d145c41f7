import { beforeEach, expect, test } from 'vitest';
import { createCanvas } from './canvas';
import { canvasMayHold, forgetCanvasLimits, knownCanvasLimits } from './limits';

beforeEach(() => forgetCanvasLimits());

test('a canvas that holds comes out fully transparent, with nothing measured', () => {
  const canvas = createCanvas(7, 5) as OffscreenCanvas;
  expect(Array.from(canvas.getContext('2d')!.getImageData(0, 0, 7, 5).data).every((v) => v === 0)).toBe(true);
  expect(knownCanvasLimits()).toEqual({ maxSide: undefined, failingArea: Number.POSITIVE_INFINITY, workingArea: 35 });
});

test('a side past the limit fails naming the size and the measured side, then is refused at once', () => {
  expect(() => createCanvas(1 << 21, 1)).toThrow(/^图片尺寸 2097152 x 1 超出画布上限:每边最多 \d+ 像素$/);
  const { maxSide } = knownCanvasLimits();
  expect(maxSide).toBeGreaterThanOrEqual(16383);
  expect(canvasMayHold({ width: maxSide!, height: 1 })).toBe(true);
  expect(canvasMayHold({ width: 1, height: maxSide! + 1 })).toBe(false);
  // The measured side holds for real.
  expect(createCanvas(maxSide!, 1).width).toBe(maxSide);
});

test('an area past the limit fails naming it, and that area is known from then on', () => {
  // 280 million pixels: past this engine's area limit, within its side limit.
  expect(() => createCanvas(20000, 14000)).toThrow(/^图片尺寸 20000 x 14000 超出画布上限:每边最多 \d+ 像素,面积须小于 280000000 像素$/);
  expect(canvasMayHold({ width: 14000, height: 20000 })).toBe(false);
  expect(canvasMayHold({ width: 1920, height: 1344 })).toBe(true);
});
