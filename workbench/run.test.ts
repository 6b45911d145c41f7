import { describe, expect, test } from 'vitest';
import type { BatchReport, FractionRect, ProcessOptions, ProcessResult, TransformOptions, Watermark } from '../engine/records';
import type { FileEdit } from './edits';
import { DEFAULT_OPTIONS } from './options';
import { resultsBySourceName, runFiles, stitchFiles, type RunEngine } from './run';

const file = (name: string, type = 'image/png') => new File([new Uint8Array(4)], name, { type });
const batchWatermark: Watermark = { kind: 'text', text: 'batch', fontSize: 20, color: '#fff', opacity: 0.5, layout: 'tile' };
const placed: Watermark = { kind: 'text', text: 'placed', fontSize: 20, color: '#fff', opacity: 0.5, layout: 'point', x: 0.3, y: 0.7 };
const crop = { x: 0.1, y: 0.1, width: 0.5, height: 0.5 };

function fakeEngine(failing: Set<string>) {
  const calls: { files: string[]; options: ProcessOptions[]; progress: [number, number, string][] } = {
    files: [],
    options: [],
    progress: [],
  };
  const engine: RunEngine = {
    isHeicFile: (f) => /\.hei[cf]$/i.test(f.name),
    async convertHeicToPng(f) {
      // The failing conversion settles last, so the error order follows failure order, not list order.
      await new Promise((r) => setTimeout(r, f.name.startsWith('late') ? 20 : 0));
      if (failing.has(f.name)) throw new Error('decode failed');
      return file(f.name.replace(/\.hei[cf]$/i, '.png'));
    },
    async runBatch(files, options, onProgress): Promise<BatchReport> {
      calls.files = files.map((f) => f.name);
      calls.options = options;
      files.forEach((f, i) => {
        calls.progress.push([i + 1, files.length, f.name]);
        onProgress?.(i + 1, files.length, f.name);
      });
      return { results: [], errors: [{ name: 'x.png', message: '无法解码图片:bad' }] };
    },
  };
  return { engine, calls };
}

describe('a run', () => {
  test('drops failed HEIC conversions, takes edits from list positions, lists HEIC errors after the runner', async () => {
    const files = [file('a.png'), file('late.heic'), file('b.HEIF'), file('c.jpg'), file('d.heic')];
    const edits = new Map<number, FileEdit>([
      [2, { crop }],
      [3, { watermark: placed }],
      [4, { crop }],
    ]);
    const options: ProcessOptions = { ...DEFAULT_OPTIONS, watermark: batchWatermark };
    const { engine, calls } = fakeEngine(new Set(['late.heic', 'd.heic']));
    const report = await runFiles(files, options, edits, engine, () => 'heic message', () => {});

    expect(calls.files).toEqual(['a.png', 'b.png', 'c.jpg']);
    expect(calls.options.map((o) => [o.crop ?? null, o.watermark])).toEqual([
      [null, batchWatermark],
      [crop, batchWatermark],
      [null, placed],
    ]);
    expect(calls.progress.map((p) => p[1])).toEqual([3, 3, 3]);
    expect(report.errors).toEqual([
      { name: 'x.png', message: '无法解码图片:bad' },
      { name: 'd.heic', message: 'heic message' },
      { name: 'late.heic', message: 'heic message' },
    ]);
  });

  test('the batch record carries no per-file crop or mosaic into files without edits', async () => {
    const { engine, calls } = fakeEngine(new Set());
    const options = { ...DEFAULT_OPTIONS, crop, mosaic: { mode: 'blur', regions: [] } } as ProcessOptions;
    await runFiles([file('a.png')], options, new Map(), engine, () => '', () => {});
    expect(calls.options[0].crop).toBeUndefined();
    expect(calls.options[0].mosaic).toBeUndefined();
  });

  // Regions are kept on the whole upright source; the run places them through the crop and the batch turn.
  test.each<[string, TransformOptions | undefined, FractionRect[]]>([
    ['upright', undefined, [{ x: 0.2, y: 0.2, width: 0.3, height: 0.3 }, { x: 0, y: 0.5, width: 0.2, height: 0.5 }]],
    ['turned 90', { rotate: 90 }, [{ x: 0.5, y: 0.2, width: 0.3, height: 0.3 }, { x: 0, y: 0, width: 0.5, height: 0.2 }]],
  ])('regions run where the crop and the turn (%s) place them, only the part on the picture', async (_name, transform, expected) => {
    const { engine, calls } = fakeEngine(new Set());
    const regions = [
      { x: 0.2, y: 0.2, width: 0.15, height: 0.15 },
      { x: 0, y: 0.35, width: 0.2, height: 0.4 },
      { x: 0.7, y: 0.15, width: 0.2, height: 0.1 },
    ];
    const edits = new Map<number, FileEdit>([[0, { crop, mosaic: { mode: 'pixelate', pixelSize: 12, regions } }]]);
    await runFiles([file('a.png')], { ...DEFAULT_OPTIONS, transform }, edits, engine, () => '', () => {});
    const mosaic = calls.options[0].mosaic!;
    expect({ ...mosaic, regions: [] }).toEqual({ mode: 'pixelate', pixelSize: 12, regions: [] });
    expect(mosaic.regions).toHaveLength(expected.length);
    mosaic.regions.forEach((r, i) => (['x', 'y', 'width', 'height'] as const).forEach((k) => expect(r[k]).toBeCloseTo(expected[i][k], 9)));
  });
});

describe('a stitch', () => {
  test('passes the batch output without resize and reports success as one result', async () => {
    const result = { name: 'stitched-2.webp' } as ProcessResult;
    let seen: unknown;
    const options: ProcessOptions = { output: { format: 'image/webp', quality: 0.5, resize: { mode: 'percent', value: 50 } } };
    const report = await stitchFiles([file('a.png'), file('b.png')], options, 'horizontal', async (_f, o) => {
      seen = o;
      return result;
    }, () => 'Stitch');
    expect(seen).toEqual({ direction: 'horizontal', gap: 8, background: '#ffffff', output: { format: 'image/webp', quality: 0.5 } });
    expect(options.output.resize).toBeDefined();
    expect(report).toEqual({ results: [result], errors: [] });
  });

  test.each([
    [new Error('无法解码图片:x'), '无法解码图片:x'],
    ['plain text', 'plain text'],
  ])('failure %# becomes one error under the stitch label', async (thrown, message) => {
    const report = await stitchFiles([file('a.png'), file('b.png')], DEFAULT_OPTIONS, 'vertical', async () => {
      throw thrown;
    }, () => '拼长图');
    expect(report).toEqual({ results: [], errors: [{ name: '拼长图', message }] });
  });
});

test('results by source name: the last of one name wins', () => {
  const r = (name: string, sourceName: string) => ({ name, sourceName }) as ProcessResult;
  const map = resultsBySourceName({ results: [r('1', 'a.png'), r('2', 'b.png'), r('3', 'a.png')], errors: [] });
  expect(map.get('a.png')?.name).toBe('3');
  expect(map.get('b.png')?.name).toBe('2');
});
