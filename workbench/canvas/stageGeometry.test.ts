import { describe, expect, test } from 'vitest';
import type { FractionRect, TransformOptions } from '../../engine/records';
import { cropFromSelection, fitBox, mapRect, markRegion, ORIGINAL_FRAME, pointerFraction, regionsOnPicture, selectionShape, type Frame } from './stageGeometry';

const close = (actual: FractionRect | null, expected: FractionRect | null) => {
  if (expected === null) return expect(actual).toBeNull();
  expect(actual).not.toBeNull();
  for (const k of ['x', 'y', 'width', 'height'] as const) expect(actual![k]).toBeCloseTo(expected[k], 9);
};

describe('ratio lock', () => {
  const natural = { width: 400, height: 200 };
  test.each([
    ['1:1 grows the short side (t = 0.5)', { x: 0.2, y: 0.2 }, { x: 0.5, y: 0.3 }, '1', { x: 0.2, y: 0.2, width: 0.3, height: 0.6 }],
    ['free keeps the drag', { x: 0.2, y: 0.2 }, { x: 0.5, y: 0.3 }, 'free', { x: 0.2, y: 0.2, width: 0.3, height: 0.1 }],
    ['up and left puts the corner at the pointer', { x: 0.5, y: 0.5 }, { x: 0.3, y: 0.4 }, 'free', { x: 0.3, y: 0.4, width: 0.2, height: 0.1 }],
    ['1:1 with a tall drag widens it', { x: 0.1, y: 0.1 }, { x: 0.15, y: 0.5 }, '1', { x: 0.1, y: 0.1, width: 0.2, height: 0.4 }],
    ['locked near the bottom edge reaches past it', { x: 0.1, y: 0.9 }, { x: 0.4, y: 1 }, '1', { x: 0.1, y: 0.9, width: 0.3, height: 0.6 }],
    ['a click locked stays empty', { x: 0.3, y: 0.3 }, { x: 0.3, y: 0.3 }, '1.7778', { x: 0.3, y: 0.3, width: 0, height: 0 }],
  ] as const)('%s', (_name, a, p, ratio, expected) => close(selectionShape(a, p, ratio, natural), expected));

  test('16:9 gives 16:9 in pixels', () => {
    const s = selectionShape({ x: 0, y: 0 }, { x: 0.5, y: 0.1 }, '1.7778', natural);
    expect((s.width * 400) / (s.height * 200)).toBeCloseTo(1.7778, 4);
  });
});

describe('FitBox and pointer fractions', () => {
  test.each([
    ['wide picture in a square stage', { width: 400, height: 200 }, { width: 300, height: 300 }, { left: 0, top: 75, width: 300, height: 150 }],
    ['tall picture in a wide stage', { width: 100, height: 200 }, { width: 500, height: 100 }, { left: 225, top: 0, width: 50, height: 100 }],
    ['unmeasured stage', { width: 100, height: 200 }, { width: 0, height: 0 }, null],
    ['picture size not read', { width: 0, height: 0 }, { width: 10, height: 10 }, null],
  ])('%s', (_name, natural, stage, expected) => expect(fitBox(natural, stage)).toEqual(expected));

  test('measured from the content box, clamped to the picture', () => {
    const fit = { left: 0, top: 75, width: 300, height: 150 };
    expect(pointerFraction(13 + 150, 13 + 75 + 75, { x: 13, y: 13 }, fit)).toEqual({ x: 0.5, y: 0.5 });
    expect(pointerFraction(0, 1000, { x: 13, y: 13 }, fit)).toEqual({ x: 0, y: 1 });
  });
});

describe('selection to crop under each transform', () => {
  // A marker at x 0.1..0.3, y 0.6..0.8 of a 400 x 200 original; where each transform shows it.
  const marker = { x: 0.1, y: 0.6, width: 0.2, height: 0.2 };
  const original = { width: 400, height: 200 };
  test.each<[string, TransformOptions, FractionRect]>([
    ['none', {}, marker],
    ['rotate 90', { rotate: 90 }, { x: 0.2, y: 0.1, width: 0.2, height: 0.2 }],
    ['rotate 180', { rotate: 180 }, { x: 0.7, y: 0.2, width: 0.2, height: 0.2 }],
    ['rotate 270', { rotate: 270 }, { x: 0.6, y: 0.7, width: 0.2, height: 0.2 }],
    ['flip H', { flipH: true }, { x: 0.7, y: 0.6, width: 0.2, height: 0.2 }],
    ['flip V', { flipV: true }, { x: 0.1, y: 0.2, width: 0.2, height: 0.2 }],
    ['flip H then rotate 90', { flipH: true, rotate: 90 }, { x: 0.2, y: 0.7, width: 0.2, height: 0.2 }],
    ['rotate 90 with rotateFree -90 does not turn', { rotate: 90, rotateFree: -90 }, marker],
  ])('%s', (_name, transform, shownAt) => {
    const shown: Frame = { crop: null, transform };
    close(mapRect(marker, ORIGINAL_FRAME, shown, original), shownAt);
    close(cropFromSelection(shownAt, shown, original), marker);
  });

  test('a selection on an already cropped, turned picture folds into that crop', () => {
    const shown: Frame = { crop: { x: 0.5, y: 0.5, width: 0.5, height: 0.5 }, transform: { rotate: 0 } };
    close(cropFromSelection({ x: 0, y: 0, width: 0.5, height: 1 }, shown, original), { x: 0.5, y: 0.5, width: 0.25, height: 0.5 });
    const turned: Frame = { crop: { x: 0.5, y: 0.5, width: 0.5, height: 0.5 }, transform: { rotate: 90 } };
    // The top half of the turned picture is the left half of the crop.
    close(cropFromSelection({ x: 0, y: 0, width: 1, height: 0.5 }, turned, original), { x: 0.5, y: 0.5, width: 0.25, height: 0.5 });
  });

  test('a free angle gives the bounding rectangle in the original', () => {
    const shown: Frame = { crop: null, transform: { rotateFree: 45 } };
    const crop = cropFromSelection({ x: 0.4, y: 0.4, width: 0.2, height: 0.2 }, shown, { width: 100, height: 100 });
    // A square around the centre of a picture turned by 45 degrees covers a larger square of the original.
    expect(crop.x).toBeLessThan(0.4);
    expect(crop.x + crop.width / 2).toBeCloseTo(0.5, 9);
    expect(crop.width).toBeCloseTo(0.2 * Math.SQRT2 * Math.SQRT2, 6);
  });
});

describe('marked regions follow the crop, turn and mirroring', () => {
  const original = { width: 400, height: 200 };
  const half: FractionRect = { x: 0.5, y: 0, width: 0.5, height: 1 };
  const quarter: FractionRect = { x: 0, y: 0, width: 0.5, height: 0.5 };
  // The marker of the crop cases: x 0.1..0.3, y 0.6..0.8 of the upright picture.
  const marker = { x: 0.1, y: 0.6, width: 0.2, height: 0.2 };
  test.each<[string, Frame, FractionRect, Frame, FractionRect[]]>([
    ['crop added: a region moves and grows with it', ORIGINAL_FRAME, { x: 0.6, y: 0.2, width: 0.2, height: 0.2 },
      { crop: half, transform: null }, [{ x: 0.2, y: 0.2, width: 0.4, height: 0.2 }]],
    ['wholly outside the crop it runs nowhere', ORIGINAL_FRAME, { x: 0.1, y: 0.1, width: 0.2, height: 0.2 }, { crop: half, transform: null }, []],
    ['partly outside, only the part on the picture', ORIGINAL_FRAME, { x: 0.4, y: 0.1, width: 0.2, height: 0.2 },
      { crop: half, transform: null }, [{ x: 0, y: 0.1, width: 0.2, height: 0.2 }]],
    ['crop removed under a turn', { crop: quarter, transform: { rotate: 90 } }, { x: 0, y: 0, width: 1, height: 1 },
      { crop: null, transform: { rotate: 90 } }, [{ x: 0.5, y: 0, width: 0.5, height: 0.5 }]],
    ['marked upright, then turned 90', ORIGINAL_FRAME, marker, { crop: null, transform: { rotate: 90 } }, [{ x: 0.2, y: 0.1, width: 0.2, height: 0.2 }]],
    ['marked turned 90, then upright', { crop: null, transform: { rotate: 90 } }, { x: 0.2, y: 0.1, width: 0.2, height: 0.2 }, ORIGINAL_FRAME, [marker]],
    ['marked upright, then mirrored and turned', ORIGINAL_FRAME, marker, { crop: null, transform: { flipH: true, rotate: 90 } },
      [{ x: 0.2, y: 0.7, width: 0.2, height: 0.2 }]],
    ['marked mirrored, then cropped and turned 270', { crop: null, transform: { flipH: true } }, { x: 0.7, y: 0.6, width: 0.2, height: 0.2 },
      { crop: { x: 0, y: 0.5, width: 0.5, height: 0.5 }, transform: { rotate: 270 } }, [{ x: 0.2, y: 0.4, width: 0.4, height: 0.4 }]],
    ['marked under a free angle, shown under it again, exactly as marked', { crop: quarter, transform: { rotateFree: 30 } },
      { x: 0.3, y: 0.4, width: 0.2, height: 0.1 }, { crop: quarter, transform: { rotateFree: 30 } }, [{ x: 0.3, y: 0.4, width: 0.2, height: 0.1 }]],
  ])('%s', (_name, markedOn, selection, shownOn, expected) => {
    const region = markRegion(selection, markedOn, original);
    const placed = regionsOnPicture({ mode: 'pixelate', regions: [region], source: original }, shownOn);
    expect(placed).toHaveLength(expected.length);
    placed.forEach((r, i) => close(r, expected[i]));
  });

  test('under a free angle a region becomes the bounding box of its turned rectangle', () => {
    const square = { width: 100, height: 100 };
    // 40 x 20 px about the centre; turned by 45 degrees its box is 42.4 px a side, of a picture 141.4 px a side.
    const region = markRegion({ x: 0.3, y: 0.4, width: 0.4, height: 0.2 }, ORIGINAL_FRAME, square);
    const [placed] = regionsOnPicture({ mode: 'pixelate', regions: [region], source: square }, { crop: null, transform: { rotateFree: 45 } });
    close(placed, { x: 0.35, y: 0.35, width: 0.3, height: 0.3 });
  });
});
