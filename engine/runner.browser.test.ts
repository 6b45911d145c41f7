import { afterEach, describe, expect, test, vi } from 'vitest';
import { checkerboard, quadrants, readPixels, solid } from './fixtures/pictures';
import type { DecodedPicture, WorkerRequest, WorkerResponse } from './protocol';
import type { ProcessOptions, ProcessResult, SourceReport } from './records';
import { canUseWorkers, runBatch, runInWorker, runPool, runSequential, watchWorkerLife, type WorkerFactory } from './runner';
import { until } from '../test-support/wait';

const png: ProcessOptions = { output: { format: 'image/png' } };
const notImage = () => new File(['plain words, no pixels'], 'b.txt', { type: 'text/plain' });

afterEach(() => {
  vi.unstubAllGlobals();
});

/** Progress calls as [done, total, name]. */
function recorder() {
  const calls: [number, number, string][] = [];
  return { calls, onProgress: (done: number, total: number, name: string) => void calls.push([done, total, name]) };
}

async function threeWithBadMiddle(): Promise<File[]> {
  return [await quadrants(8, 6, 'a.png'), notImage(), await solid(5, 9, '#123456', 'c.jpg', 'image/jpeg')];
}

function summary(report: SourceReport) {
  return {
    inputs: report.inputs,
    results: report.results.map((r) => [r.name, r.sourceName, r.width, r.height, r.format, r.blob.type]),
    errors: report.errors.map((e) => [e.name, e.message.slice(0, '无法解码图片:'.length)]),
  };
}

describe('runBatch on real workers', () => {
  test('a file that is not an image becomes an error while the others are processed', async () => {
    expect(canUseWorkers()).toBe(true);
    const { calls, onProgress } = recorder();
    const report = await runBatch(await threeWithBadMiddle(), png, onProgress);
    expect(summary(report)).toEqual({
      inputs: [0, 2],
      results: [
        ['a.png', 'a.png', 8, 6, 'image/png', 'image/png'],
        ['c.png', 'c.jpg', 5, 9, 'image/png', 'image/png'],
      ],
      errors: [['b.txt', '无法解码图片:']],
    });
    expect(report.errors[0].message.length).toBeGreaterThan('无法解码图片:'.length);
    expect(calls.map(([done, total]) => [done, total])).toEqual([[1, 3], [2, 3], [3, 3]]);
    expect(calls.map(([, , name]) => name).sort()).toEqual(['a.png', 'b.txt', 'c.jpg']);
    expect((await readPixels(report.results[0].blob)).at(1, 1)).toEqual([255, 0, 0, 255]);
  });

  test('a list of options shorter than the files gives the rest its last element', async () => {
    const files = [await quadrants(4, 4, 'x.png'), await quadrants(4, 4, 'y.png'), await quadrants(4, 4, 'z.png')];
    const report = await runBatch(files, [{ output: { format: 'image/jpeg' } }, { output: { format: 'image/webp' } }]);
    expect(report.results.map((r) => r.name)).toEqual(['x.jpg', 'y.webp', 'z.webp']);
  });

  test('sequence numbers follow the input positions, a failed file keeping its number', async () => {
    const options: ProcessOptions = { output: { format: 'image/webp' }, rename: { mode: 'sequence', prefix: 'img_' } };
    const report = await runBatch(await threeWithBadMiddle(), options);
    expect(report.results.map((r) => [r.name, r.sourceName])).toEqual([['img_001.webp', 'a.png'], ['img_003.webp', 'c.jpg']]);
  });

  test('a picture larger than a canvas allows fails alone', async () => {
    const files = [await quadrants(4, 4, 'ok.png'), await quadrants(4, 4, 'huge.png')];
    const options: ProcessOptions[] = [png, { output: { format: 'image/png', resize: { mode: 'width', value: 300000 } } }];
    const report = await runBatch(files, options);
    expect(report.results.map((r) => r.name)).toEqual(['ok.png']);
    expect(report.errors).toHaveLength(1);
    expect(report.errors[0].name).toBe('huge.png');
    expect(report.errors[0].message).not.toBe('');
  });

  test('an empty list starts nothing and reports nothing', async () => {
    const spawn = vi.fn<WorkerFactory>();
    const { calls, onProgress } = recorder();
    expect(await runPool([], png, onProgress, 4, spawn)).toEqual({ results: [], inputs: [], errors: [] });
    expect(await runBatch([], png, onProgress)).toEqual({ results: [], inputs: [], errors: [] });
    expect(spawn).not.toHaveBeenCalled();
    expect(calls).toEqual([]);
  });

  test('without offscreen canvases the page thread gives the same report, in input order', async () => {
    const files = await threeWithBadMiddle();
    const pooled = await runBatch(files, png);
    vi.stubGlobal('OffscreenCanvas', undefined);
    expect(canUseWorkers()).toBe(false);
    const { calls, onProgress } = recorder();
    const sequential = await runBatch(files, png, onProgress);
    expect(summary(sequential)).toEqual(summary(pooled));
    expect(calls).toEqual([[1, 3, 'a.png'], [2, 3, 'b.txt'], [3, 3, 'c.jpg']]);
    vi.unstubAllGlobals();
    const [p, s] = [await readPixels(pooled.results[1].blob), await readPixels(sequential.results[1].blob)];
    expect(Array.from(s.data)).toEqual(Array.from(p.data));
  });

  test('runSequential turns a thrown non-error value into its text', async () => {
    const report = await runSequential([await quadrants(2, 2, 'q.png')], [] as ProcessOptions[]);
    expect(report.results).toEqual([]);
    expect(report.errors).toHaveLength(1);
    expect(report.errors[0].name).toBe('q.png');
  });
});

/** A stand-in worker whose answers the test releases one by one. */
class HeldWorker extends EventTarget {
  readonly requests: WorkerRequest[] = [];
  inFlight = 0;
  maxInFlight = 0;
  terminated = false;
  postMessage(request: WorkerRequest): void {
    this.requests.push(request);
    this.inFlight += 1;
    this.maxInFlight = Math.max(this.maxInFlight, this.inFlight);
  }
  answer(index: number): void {
    const request = this.requests.find((r) => r.index === index)!;
    this.inFlight -= 1;
    const result = { name: request.file.name, sourceName: request.file.name } as ProcessResult;
    // A stray answer to another id comes first and must be ignored.
    this.dispatchEvent(new MessageEvent('message', { data: { id: request.id + 1000, ok: false, error: 'stray' } }));
    this.dispatchEvent(new MessageEvent('message', { data: { id: request.id, ok: true, result } satisfies WorkerResponse }));
  }
  terminate(): void {
    this.terminated = true;
  }
}

/** Answers every request at once. */
class EchoWorker extends HeldWorker {
  override postMessage(request: WorkerRequest): void {
    super.postMessage(request);
    queueMicrotask(() => this.answer(request.index));
  }
}

const named = (names: string[]) => names.map((n) => new File(['x'], n));

describe('runPool scheduling', () => {
  test('progress follows completion order while results keep input order', async () => {
    const workers: HeldWorker[] = [];
    const spawn = () => {
      const w = new HeldWorker();
      workers.push(w);
      return w as unknown as Worker;
    };
    const { calls, onProgress } = recorder();
    const run = runPool(named(['1.png', '2.png', '3.png']), png, onProgress, 4, spawn);
    await until(() => workers.flatMap((w) => w.requests).length >= 3, 'the three requests');
    expect(workers.flatMap((w) => w.requests)).toHaveLength(3);
    const holder = (i: number) => workers.find((w) => w.requests.some((r) => r.index === i))!;
    for (const i of [2, 0, 1]) {
      holder(i).answer(i);
      await Promise.resolve();
    }
    const report = await run;
    expect(calls).toEqual([[1, 3, '3.png'], [2, 3, '1.png'], [3, 3, '2.png']]);
    expect(report.results.map((r) => r.name)).toEqual(['1.png', '2.png', '3.png']);
    expect(workers.every((w) => w.terminated)).toBe(true);
  });

  test.each([
    [10, 4, 4],
    [3, 4, 3],
    [1, 4, 1],
    [5, 1, 1],
  ])('%d files with a pool of %d start %d workers, one request in flight each', async (files, size, expected) => {
    const workers: EchoWorker[] = [];
    const spawn = () => {
      const w = new EchoWorker();
      workers.push(w);
      return w as unknown as Worker;
    };
    const names = Array.from({ length: files }, (_, i) => `f${i}.png`);
    const report = await runPool(named(names), png, undefined, size, spawn);
    expect(workers).toHaveLength(expected);
    expect(workers.every((w) => w.maxInFlight === 1 && w.terminated)).toBe(true);
    expect(workers.flatMap((w) => w.requests.map((r) => r.id)).sort((a, b) => a - b)).toEqual(names.map((_, i) => i));
    expect(report.results.map((r) => r.name)).toEqual(names);
  });
});

describe('watermark pictures on the pool', () => {
  test('a tiled picture watermark is decoded once per worker over a run of 6 files', async () => {
    const logo = new Blob([await (await solid(8, 8, '#ff0000')).arrayBuffer()], { type: 'image/png' });
    const files = await Promise.all(Array.from({ length: 6 }, (_, i) => solid(40, 30, '#000000', `p${i}.png`)));
    const batch: ProcessOptions = {
      output: { format: 'image/png' },
      watermark: { kind: 'image', image: logo, layout: 'tile', opacity: 1, scale: 0.25, margin: 4 },
    };
    // The workbench hands each file its own copy of the batch record.
    const options = files.map(() => ({ ...batch }));
    const decodes: number[] = [];
    const spawn = () => {
      const slot = decodes.push(0) - 1;
      const name = `counting-${slot}-${Math.random()}`;
      const worker = new Worker(new URL('./fixtures/counting-worker.ts', import.meta.url), { type: 'module', name });
      watchWorkerLife(worker, name);
      worker.addEventListener('message', (event) => {
        if ((event.data as { pictureDecode?: boolean } | null)?.pictureDecode) decodes[slot] += 1;
      });
      return worker;
    };
    const report = await runPool(files, options, undefined, 3, spawn);
    expect(report.errors).toEqual([]);
    expect(report.results.map((r) => r.sourceName)).toEqual(files.map((f) => f.name));
    expect(decodes).toEqual([1, 1, 1]);
    for (const result of report.results) {
      const pixels = await readPixels(result.blob);
      expect(pixels.at(0, 0)).toEqual([0, 0, 0, 255]);
      expect(Array.from({ length: 40 }, (_, x) => pixels.at(x, 15)[0]).some((red) => red === 255)).toBe(true);
    }
  });
});

describe('workers that fail as a whole', () => {
  const scriptWorker = (code: string, name?: string) =>
    new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })), { type: 'module', name });

  test.each<[string, WorkerFactory, RegExp]>([
    ['a script that throws on start', () => scriptWorker('throw new Error("boom at start")'), /^Worker 处理失败:.*boom at start/],
    ['a script that cannot be loaded', () => new Worker('/no/such/worker-script.js', { type: 'module' }), /^Worker 处理失败:/],
    [
      'a worker that cannot be made',
      () => {
        throw new DOMException('workers are switched off', 'SecurityError');
      },
      /^Worker 处理失败:workers are switched off$/,
    ],
  ])('%s: every file gets an error entry and the run ends', async (_label, spawn, message) => {
    const { calls, onProgress } = recorder();
    const report = await runPool(named(['a.png', 'b.png', 'c.png', 'd.png', 'e.png']), png, onProgress, 2, spawn);
    expect(report.results).toEqual([]);
    expect(report.errors.map((e) => e.name)).toEqual(['a.png', 'b.png', 'c.png', 'd.png', 'e.png']);
    for (const e of report.errors) expect(e.message).toMatch(message);
    expect(calls.map(([done]) => done)).toEqual([1, 2, 3, 4, 5]);
  });

  test('an error event without a message reads 未知错误', async () => {
    const worker = new HeldWorker();
    const pending = runInWorker(worker as unknown as Worker, new File(['x'], 'a.png'), png, 0, 7);
    worker.dispatchEvent(new Event('error'));
    expect(await pending).toEqual({ id: 7, ok: false, error: 'Worker 处理失败:未知错误' });
  });

  test('a worker that quietly closes itself mid-request ends that request', async () => {
    // Like the engine worker: it takes requests only once it holds its life lock.
    const code = `
      const held = new Promise((ok) => navigator.locks.request(self.name, () => { postMessage({ alive: true }); ok(); return new Promise(() => {}); }));
      addEventListener('message', () => held.then(() => close()));`;
    let made = 0;
    const spawn = () => {
      const name = `closing-${made++}-${Math.random()}`;
      const w = scriptWorker(code, name);
      watchWorkerLife(w, name);
      return w;
    };
    const report = await runPool(named(['a.png', 'b.png', 'c.png']), png, undefined, 1, spawn);
    expect(report.errors).toEqual(['a.png', 'b.png', 'c.png'].map((name) => ({ name, message: 'Worker 处理失败:未知错误' })));
    expect(made).toBe(3);
  });

  test('a request that cannot be copied into the worker ends with the platform error', async () => {
    // A file-like value that structured cloning refuses.
    const worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' });
    try {
      const response = await runInWorker(worker, { name: 'x', size: 1, fn: () => 0 } as unknown as File, png, 0, 3);
      expect(response.ok).toBe(false);
      expect(response.id).toBe(3);
      expect((response as Extract<WorkerResponse, { ok: false }>).error).toMatch(/clone/i);
    } finally {
      worker.terminate();
    }
  });
});

describe('decoded pixels as an input', () => {
  async function decoded(file: File, name: string): Promise<DecodedPicture> {
    const pixels = await readPixels(file);
    return { name, width: pixels.width, height: pixels.height, pixels: new Uint8ClampedArray(pixels.data).buffer };
  }

  test.each<[string, ProcessOptions]>([
    ['as they are', png],
    ['cropped, turned and flipped', { crop: { x: 0.25, y: 0, width: 0.5, height: 1 }, transform: { rotate: 90, flipH: true }, output: { format: 'image/png' } }],
    ['resized into WebP', { output: { format: 'image/webp', quality: 1, resize: { mode: 'percent', value: 50 } } }],
  ])('give the output their file gives (%s); the pixels move to the worker', async (_label, options) => {
    const file = await checkerboard(64, 40, 'photo.png');
    const picture = await decoded(file, 'photo.png');
    const report = await runBatch([file, picture as unknown as File], options);
    expect(report.errors).toEqual([]);
    const [fromFile, fromPixels] = report.results;
    expect([fromPixels.name, fromPixels.sourceName, fromPixels.width, fromPixels.height]).toEqual([fromFile.name, 'photo.png', fromFile.width, fromFile.height]);
    expect(fromPixels.originalSize).toBe(64 * 40 * 4);
    expect(Array.from((await readPixels(fromPixels.blob)).data)).toEqual(Array.from((await readPixels(fromFile.blob)).data));
    expect(picture.pixels.byteLength).toBe(0);
  });
});
