import { describe, expect, test } from 'vitest';
import { resolveOptions, type ResolvedOptions } from './options';
import type { ProcessOptions } from './records';

const webp = { format: 'image/webp' } as const;
const picture = new Blob([new Uint8Array([1, 2, 3])], { type: 'image/png' });

const defaults: ResolvedOptions = {
  output: { format: 'image/webp', quality: 0.85, resize: { mode: 'keep' }, icoSizes: [], jpegBackground: '#ffffff' },
  transform: { rotate: 0, rotateFree: 0, flipH: false, flipV: false },
  adjust: { brightness: 100, contrast: 100, saturation: 100, grayscale: false, sepia: 0, sharpen: 0, blur: 0, invert: false },
  watermark: { kind: 'none' },
  rename: { mode: 'none' },
  crop: { x: 0, y: 0, width: 1, height: 1 },
  mosaic: { mode: 'pixelate', pixelSize: 10, blurRadius: 8, regions: [] },
};

const point = { angle: 0, layout: 'point', margin: 24, x: 0.5, y: 0.5 } as const;

// Each row: the options beyond a WebP output, and the parts of the resolved record that differ from the defaults.
test.each<[string, Omit<ProcessOptions, 'output'> & { output?: ProcessOptions['output'] }, Partial<ResolvedOptions>]>([
  ['every default', {}, {}],
  ['nulls are absent', { transform: null, adjust: null, watermark: null, rename: null, crop: null, mosaic: null }, {}],
  ['empty sub-records', { transform: {}, adjust: {}, mosaic: { mode: 'pixelate', regions: [] } }, {}],

  ['jpeg keeps its quality', { output: { format: 'image/jpeg', quality: 0.4 } }, { output: { ...defaults.output, format: 'image/jpeg', quality: 0.4 } }],
  ['png is always quality 1', { output: { format: 'image/png', quality: 0.2 } }, { output: { ...defaults.output, format: 'image/png', quality: 1 } }],
  ['NaN quality', { output: { ...webp, quality: Number.NaN } }, {}],
  ['quality below its range', { output: { ...webp, quality: 0 } }, { output: { ...defaults.output, quality: 0.01 } }],
  ['quality above its range', { output: { ...webp, quality: 7 } }, { output: { ...defaults.output, quality: 1 } }],
  ['null background', { output: { ...webp, jpegBackground: null } }, {}],
  ['background kept', { output: { ...webp, jpegBackground: 'red' } }, { output: { ...defaults.output, jpegBackground: 'red' } }],
  ['ico sizes kept', { output: { ...webp, icoSizes: [16, 300] } }, { output: { ...defaults.output, icoSizes: [16, 300] } }],
  ['empty ico sizes', { output: { ...webp, icoSizes: [] } }, {}],

  ...(['percent', 'width', 'height', 'longest'] as const).map((mode): [string, ProcessOptions, Partial<ResolvedOptions>] => [
    `resize mode ${mode}`,
    { output: { ...webp, resize: { mode, value: 50 }, maxEdge: 10 } },
    { output: { ...defaults.output, resize: { mode, value: 50 } } },
  ]),
  ['any other resize text is longest', { output: { ...webp, resize: { mode: 'diagonal', value: 640 } } }, { output: { ...defaults.output, resize: { mode: 'longest', value: 640 } } }],
  ['a resize of NaN leaves the long edge', { output: { ...webp, resize: { mode: 'width', value: Number.NaN }, maxEdge: 1500.7 } }, { output: { ...defaults.output, resize: { mode: 'longest', value: 1500 } } }],
  ['a resize of 0 is none', { output: { ...webp, resize: { mode: 'width', value: 0 } } }, {}],
  ['a long edge under one pixel is none', { output: { ...webp, maxEdge: 0.5 } }, {}],
  ['a NaN long edge is none', { output: { ...webp, maxEdge: Number.NaN } }, {}],

  ['transform', { transform: { rotate: 90, rotateFree: -12.5, flipH: true, flipV: null } }, { transform: { rotate: 90, rotateFree: -12.5, flipH: true, flipV: false } }],
  ['angles that are not finite turn nothing', { transform: { rotate: Number.NaN, rotateFree: Number.POSITIVE_INFINITY } }, {}],

  ['adjust fields kept, out of range too', { adjust: { brightness: 250, contrast: 5, saturation: 0, grayscale: true, sepia: 80, sharpen: 140, blur: 1.5, invert: true } }, { adjust: { brightness: 250, contrast: 5, saturation: 0, grayscale: true, sepia: 80, sharpen: 140, blur: 1.5, invert: true } }],
  ['NaN adjust fields are neutral', { adjust: { brightness: Number.NaN, contrast: Number.NaN, saturation: Number.NaN, sepia: Number.NaN, sharpen: Number.NaN, blur: Number.NaN } }, {}],

  ['text watermark with its defaults', { watermark: { kind: 'text', text: '  ©  ', fontSize: 36, color: '#fff', opacity: 0.5 } }, { watermark: { kind: 'text', text: '©', fontSize: 36, color: '#fff', opacity: 0.5, fontFamily: 'sans-serif', ...point } }],
  ['text watermark, tiled and out of range', { watermark: { kind: 'text', text: 'x', fontSize: 20, color: 'red', opacity: 1.5, layout: 'tile', angle: -30, margin: -10, x: 2, y: -1, fontFamily: 'serif' } }, { watermark: { kind: 'text', text: 'x', fontSize: 20, color: 'red', opacity: 1, fontFamily: 'serif', angle: -30, layout: 'tile', margin: 0, x: 1, y: 0 } }],
  ['text NaN opacity is invisible, NaN margin and angle default', { watermark: { kind: 'text', text: 'x', fontSize: 20, color: 'red', opacity: Number.NaN, margin: Number.NaN, angle: Number.NaN, x: Number.NaN } }, { watermark: { kind: 'text', text: 'x', fontSize: 20, color: 'red', opacity: 0, fontFamily: 'sans-serif', ...point, x: 0 } }],
  ['any other kind is text, any other layout a point', { watermark: { kind: 'stamp', text: 'x', fontSize: 20, color: 'red', opacity: 1, layout: 'corner' } }, { watermark: { kind: 'text', text: 'x', fontSize: 20, color: 'red', opacity: 1, fontFamily: 'sans-serif', ...point } }],
  ['a text of white space is no watermark', { watermark: { kind: 'text', text: ' \u3000 ', fontSize: 20, color: 'red', opacity: 1 } }, {}],
  ['picture watermark with its defaults', { watermark: { kind: 'image', image: picture } }, { watermark: { kind: 'image', image: picture, scale: 0.2, opacity: 0.5, ...point } }],
  ['picture watermark out of range', { watermark: { kind: 'image', image: picture, scale: 3, opacity: -1, layout: 'tile', margin: 48 } }, { watermark: { kind: 'image', image: picture, scale: 1, opacity: 0, ...point, layout: 'tile', margin: 48 } }],

  ...(['sequence', 'prefix', 'suffix'] as const).map((mode): [string, ProcessOptions, Partial<ResolvedOptions>] => [
    `rename mode ${mode}`,
    { output: webp, rename: { mode, prefix: 'p_' } },
    { rename: { mode, prefix: 'p_', suffix: '', startIndex: 1, padding: 3 } },
  ]),
  ['any other rename text only cleans the name', { rename: { mode: 'keep', suffix: '_s', startIndex: Number.NaN, padding: Number.NaN } }, { rename: { mode: 'base', prefix: '', suffix: '_s', startIndex: 1, padding: 3 } }],
  ['rename numbers kept', { rename: { mode: 'sequence', startIndex: -4, padding: 0 } }, { rename: { mode: 'sequence', prefix: '', suffix: '', startIndex: -4, padding: 0 } }],

  ['crop clamped', { crop: { x: -0.5, y: 0.25, width: 2, height: Number.NaN } }, { crop: { x: 0, y: 0.25, width: 1, height: 0 } }],
  ['mosaic blur, sizes rounded down', { mosaic: { mode: 'blur', pixelSize: 7.9, blurRadius: 2.6, regions: [{ x: 0, y: 0, width: 1, height: 1 }] } }, { mosaic: { mode: 'blur', pixelSize: 7, blurRadius: 2, regions: [{ x: 0, y: 0, width: 1, height: 1 }] } }],
  ['mosaic sizes at their least, any other mode pixelates', { mosaic: { mode: 'swirl', pixelSize: 1, blurRadius: 0.5, regions: [] } }, { mosaic: { mode: 'pixelate', pixelSize: 2, blurRadius: 1, regions: [] } }],
  ['NaN mosaic sizes take the defaults', { mosaic: { mode: 'blur', pixelSize: Number.NaN, blurRadius: Number.NaN, regions: [] } }, { mosaic: { ...defaults.mosaic, mode: 'blur' } }],
])('resolveOptions: %s', (_label, extra, changed) => {
  const options = { output: webp, ...extra } as ProcessOptions;
  const before = structuredClone(options);
  expect(resolveOptions(options)).toEqual({ ...defaults, ...changed });
  expect(options).toEqual(before);
});

describe('options that cannot be resolved fail before any pixel work', () => {
  test.each<[string, ProcessOptions, string]>([
    ['a picture watermark without a picture', { output: webp, watermark: { kind: 'image', image: null } }, '图片水印未选择水印图片,请在面板中上传透明 PNG'],
    ['a picture watermark with an empty picture', { output: webp, watermark: { kind: 'image', image: new Blob([]) } }, '图片水印未选择水印图片,请在面板中上传透明 PNG'],
  ])('%s', (_label, options, message) => {
    expect(() => resolveOptions(options)).toThrow(message);
  });
});
