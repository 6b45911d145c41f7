import { describe, expect, test } from 'vitest';
import type { FractionRect, ProcessOptions, ProcessResult, SourceReport, TransformOptions, Watermark } from '../engine/records';
import type { FileEdit } from './edits';
import { DEFAULT_OPTIONS } from './options';
import type { DecodedPicture } from '../engine/protocol';
import type { BatchSource } from '../engine/runner';
import { heldAsIs } from './held';
import type { HeldPicture } from './inputPicture';
import { RUN_LOOK_AHEAD, resultAt, runFiles, stitchFiles, type RunEngine, type RunReport } from './run';

const file = (name: string, type = 'image/png', size = 4) => new File([new Uint8Array(size)], name, { type });
const isHeic = (f: File) => /\.hei[cf]$/i.test(f.name);

/**
 * Converts HEIC names to 9-byte PNGs, as files or, for a run, as bytes to take over; the names in
 * `failing` fail, those starting "late" settle last. `holding` counts the conversions held and not yet
 * let go, `most` the largest count seen.
 */
function fakePictures(failing: Set<string>) {
  const held = { holding: 0, most: 0, released: 0 };
  // A "late" conversion settles once every other failing one has failed, so the error order follows
  // failure order, not list order, however the machine schedules the conversions.
  const failures = new Map<string, { promise: Promise<void>; resolve(): void }>();
  for (const name of failing) {
    if (name.startsWith('late')) continue;
    let resolve = () => {};
    const promise = new Promise<void>((done) => (resolve = done));
    failures.set(name, { promise, resolve });
  }
  const convert = async (f: File): Promise<File> => {
    await new Promise((r) => setTimeout(r, 0));
    if (f.name.startsWith('late')) await Promise.all([...failures.values()].map((failure) => failure.promise));
    if (failing.has(f.name)) {
      failures.get(f.name)?.resolve();
      throw new Error('decode failed');
    }
    return file(f.name.replace(/\.hei[cf]$/i, '.png'), 'image/png', 9);
  };
  const hold = (f: File): HeldPicture => {
    if (!isHeic(f)) return { picture: Promise.resolve(heldAsIs(f)), release: () => {} };
    held.holding += 1;
    held.most = Math.max(held.most, held.holding);
    const picture = convert(f).then(heldAsIs);
    picture.catch(() => {});
    let gone = false;
    return {
      picture,
      release: () => {
        if (gone) return;
        gone = true;
        held.holding -= 1;
        held.released += 1;
      },
    };
  };
  // For a run: a conversion's pixels, 9 bytes of them.
  const holdPixels = (f: File): HeldPicture<File | DecodedPicture> => {
    const { picture, release } = hold(f);
    const pixels = async (): Promise<File | DecodedPicture> => {
      const made = (await picture).blob!;
      return made === f ? f : { name: made.name, width: 9, height: 1, pixels: await made.arrayBuffer() };
    };
    return { picture: pixels(), release };
  };
  return { hold, holdPixels, held };
}

/** The engine's side of taking an input over: its name and size, its pixels moved away as a worker takes them. */
function takeOver(input: { file: File | DecodedPicture }): { name: string; size: number } {
  const { file } = input;
  if (file instanceof Blob) return file;
  const taken = { name: file.name, size: file.pixels.byteLength };
  structuredClone(file.pixels, { transfer: [file.pixels] });
  return taken;
}

/** What an engine sees of a source: every input in order, as fast as they come, each done at once. */
async function drain(source: BatchSource, onProgress?: (done: number, total: number, name: string) => void) {
  const taken: { file: { name: string; size: number }; options: ProcessOptions }[] = [];
  for (let input = await source.next(); input; input = await source.next()) {
    taken.push({ file: takeOver(input), options: input.options });
    input.done?.();
    onProgress?.(taken.length, source.total(), input.file.name);
  }
  return taken;
}
const batchWatermark: Watermark = { kind: 'text', text: 'batch', fontSize: 20, color: '#fff', opacity: 0.5, layout: 'tile' };
const placed: Watermark = { kind: 'text', text: 'placed', fontSize: 20, color: '#fff', opacity: 0.5, layout: 'point', x: 0.3, y: 0.7 };
const crop = { x: 0.1, y: 0.1, width: 0.5, height: 0.5 };

/** `refused`: names the engine fails, the first input of each only, as the pipeline reports it. */
function fakeEngine(failing: Set<string>, refused = new Set(['c.jpg'])) {
  const calls: { files: string[]; options: ProcessOptions[]; progress: [number, number, string][] } = {
    files: [],
    options: [],
    progress: [],
  };
  const pictures = fakePictures(failing);
  const engine: RunEngine = {
    holdPicture: pictures.holdPixels,
    async runSource(source, onProgress): Promise<SourceReport> {
      const taken = await drain(source, (done, total, name) => {
        calls.progress.push([done, total, name]);
        onProgress?.(done, total, name);
      });
      const files = taken.map((input) => input.file);
      calls.files = files.map((f) => f.name);
      calls.options = taken.map((input) => input.options);
      const report: SourceReport = { results: [], inputs: [], errors: [] };
      const refusing = new Set(refused);
      files.forEach((f, given) => {
        if (refusing.delete(f.name)) report.errors.push({ name: f.name, message: '无法解码图片:bad' });
        else {
          report.results.push({ name: f.name, sourceName: f.name, originalSize: f.size, blob: new Blob() } as ProcessResult);
          report.inputs.push(given);
        }
      });
      return report;
    },
  };
  return { engine, calls, held: pictures.held };
}

describe('a run', () => {
  test('drops failed HEIC conversions, takes edits from list positions, lists HEIC errors after the runner', async () => {
    const files = [file('a.png'), file('late.heic'), file('b.HEIF', '', 6), file('c.jpg'), file('d.heic'), file('e.heic', '', 7)];
    const edits = new Map<number, FileEdit>([
      [2, { crop }],
      [3, { watermark: placed }],
      [4, { crop }],
    ]);
    const options: ProcessOptions = { ...DEFAULT_OPTIONS, watermark: batchWatermark };
    const { engine, calls, held } = fakeEngine(new Set(['late.heic', 'd.heic']));
    const report = await runFiles(files, options, edits, engine, () => 'heic message', () => {});

    expect(calls.files).toEqual(['a.png', 'b.png', 'c.jpg', 'e.png']);
    expect(calls.options.map((o) => [o.crop ?? null, o.watermark])).toEqual([
      [null, batchWatermark],
      [crop, batchWatermark],
      [null, placed],
      [null, batchWatermark],
    ]);
    // The total shrinks as conversions fail, and ends at the files the engine got.
    const totals = calls.progress.map((p) => p[1]);
    expect(totals.every((t, i) => t <= (totals[i - 1] ?? files.length) && t >= 4)).toBe(true);
    expect(totals.at(-1)).toBe(4);
    // A converted file's result names the size of the file added, not that of its PNG.
    expect(report.results.map((r) => [r.sourceName, r.originalSize])).toEqual([
      ['a.png', 4],
      ['b.png', 6],
      ['e.png', 7],
    ]);
    expect(report.positions).toEqual([0, 2, 5]);
    expect(report.errors).toEqual([
      { name: 'c.jpg', message: '无法解码图片:bad' },
      { name: 'd.heic', message: 'heic message' },
      { name: 'late.heic', message: 'heic message' },
    ]);
    // Every conversion is let go by the end, the failed ones too.
    expect(held).toMatchObject({ holding: 0, released: 4 });
  });

  test('holds only a few conversions ahead of a slow engine and lets each go when the engine is done with it', async () => {
    const files = Array.from({ length: RUN_LOOK_AHEAD * 3 }, (_, i) => file(`IMG_${i}.HEIC`));
    const { holdPixels, held } = fakePictures(new Set());
    const seen: number[] = [];
    const engine: RunEngine = {
      holdPicture: holdPixels,
      async runSource(source) {
        const results: ProcessResult[] = [];
        const inputs: number[] = [];
        for (let input = await source.next(); input; input = await source.next()) {
          inputs.push(inputs.length);
          await new Promise((r) => setTimeout(r, 2));
          seen.push(held.holding);
          const taken = takeOver(input);
          results.push({ name: taken.name, sourceName: taken.name, originalSize: taken.size, blob: new Blob() } as ProcessResult);
          input.done?.();
        }
        return { results, inputs, errors: [] };
      },
    };
    const report = await runFiles(files, DEFAULT_OPTIONS, new Map(), engine, () => '', () => {});
    expect(report.results).toHaveLength(files.length);
    expect(held.most).toBe(RUN_LOOK_AHEAD);
    expect(Math.max(...seen)).toBeLessThanOrEqual(RUN_LOOK_AHEAD);
    expect(held).toMatchObject({ holding: 0, released: files.length });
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
  const labels = (errorName: string) => ({ errorName: () => errorName, heicMessage: () => 'heic message' });

  test('passes the batch output without resize, stitches the pictures that could be made, lists failed conversions', async () => {
    const blob = new Blob(['stitched']);
    const result = { name: 'stitched-2.webp', originalSize: 13, blob } as ProcessResult;
    let seen: { names: string[]; options: unknown } | undefined;
    const stitchImages = async (files: File[], o: unknown) => {
      seen = { names: files.map((f) => f.name), options: o };
      return result;
    };
    const options: ProcessOptions = { output: { format: 'image/webp', quality: 0.5, resize: { mode: 'percent', value: 50 } } };
    const files = [file('a.png'), file('bad.heic'), file('c.heic', '', 6)];
    const report = await stitchFiles(files, options, 'horizontal', { holdPicture: fakePictures(new Set(['bad.heic'])).hold, stitchImages }, labels('Stitch'));
    expect(seen).toEqual({ names: ['a.png', 'c.png'], options: { direction: 'horizontal', gap: 8, background: '#ffffff', output: { format: 'image/webp', quality: 0.5 } } });
    expect(options.output.resize).toBeDefined();
    // The sizes of the files added, not of the PNG a conversion made.
    expect(report).toEqual({
      results: [{ name: 'stitched-2.webp', originalSize: 10, output: expect.objectContaining({ blob, size: blob.size }) }],
      errors: [{ name: 'bad.heic', message: 'heic message' }],
    });
  });

  test.each([
    [new Error('无法解码图片:x'), '无法解码图片:x'],
    ['plain text', 'plain text'],
  ])('failure %# becomes one error under the stitch label', async (thrown, message) => {
    const stitchImages = async () => {
      throw thrown;
    };
    const files = [file('a.png'), file('b.png'), file('bad.heif')];
    const report = await stitchFiles(files, DEFAULT_OPTIONS, 'vertical', { holdPicture: fakePictures(new Set(['bad.heif'])).hold, stitchImages }, labels('拼长图'));
    expect(report).toEqual({ results: [], errors: [{ name: '拼长图', message }, { name: 'bad.heif', message: 'heic message' }] });
  });
});

test('each input has its own result, found by its position: same names, a dropped conversion, a failed file', async () => {
  // IMG_0001.jpg from two folders; the HEIC's result carries its PNG's name.
  const files = [file('IMG_0001.jpg', 'image/jpeg', 5), file('bad.heic'), file('IMG_0001.jpg', 'image/jpeg', 8), file('c.jpg'), file('IMG_0002.HEIC')];
  const { engine } = fakeEngine(new Set(['bad.heic']));
  const report: RunReport = await runFiles(files, DEFAULT_OPTIONS, new Map(), engine, () => '', () => {});
  const shown = files.map((_, i) => resultAt(report, i));
  expect(shown.map((r) => r && [r.sourceName, r.originalSize])).toEqual([['IMG_0001.jpg', 5], undefined, ['IMG_0001.jpg', 8], undefined, ['IMG_0002.png', 4]]);
  expect(resultAt(null, 0)).toBeUndefined();
  expect(resultAt(report, null)).toBeUndefined();
});

test("two inputs of one name and size, the engine failing the first: the result is the second's", async () => {
  // Two phones' IMG_0001.HEIC decode to pixels of one byte count.
  const files = [file('IMG_0001.HEIC', '', 5), file('IMG_0001.HEIC', '', 8)];
  const { engine } = fakeEngine(new Set(), new Set(['IMG_0001.png']));
  const report = await runFiles(files, DEFAULT_OPTIONS, new Map(), engine, () => '', () => {});
  expect(files.map((_, i) => resultAt(report, i)?.originalSize)).toEqual([undefined, 8]);
  expect(report.errors).toEqual([{ name: 'IMG_0001.png', message: '无法解码图片:bad' }]);
});
