import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { DECODER_WORKERS } from '../../engine/heic';
import { FakeDecoder } from '../../engine/fixtures/fake-decoder';
import type { SmallPictureRequest } from '../../engine/protocol';
import { displayWidth, thumbWidth } from './smallPicture';

test.each([
  [null, 192],
  [{ width: 150, height: 100 }, 0],
  [{ width: 2560, height: 1600 }, 154],
  [{ width: 1600, height: 2560 }, 96],
  [{ width: 20000, height: 14000 }, 137],
])('thumbnail width for %o is %i', (size, width) => {
  expect(thumbWidth(size)).toBe(width);
});

test.each([
  [null, 0],
  [{ width: 4000, height: 4000 }, 0],
  [{ width: 20000, height: 14000 }, 2048],
  [{ width: 14000, height: 20000 }, 1434],
])('display width for %o is %i', (size, width) => {
  expect(displayWidth(size)).toBe(width);
});

describe('the selected picture during a run', () => {
  const posted: string[] = [];
  beforeEach(() => {
    vi.resetModules();
    FakeDecoder.made = [];
    posted.length = 0;
    // The small-picture worker, recording what it is asked to make.
    vi.stubGlobal(
      'Worker',
      class extends EventTarget {
        postMessage(request: SmallPictureRequest) {
          posted.push((request.smallPicture as File).name);
        }
        terminate() {}
      },
    );
  });
  afterEach(() => vi.unstubAllGlobals());

  // Both decoders convert for the run with more waiting, and two rail pictures wait behind them.
  test.each(['view.heic', 'view.jpg'])('(%s) has its display copy started at the first free place, though rail pictures wait behind the run', async (name) => {
    const heic = await import('../../engine/heic');
    heic.setDecoderFactory(() => new FakeDecoder() as unknown as Worker);
    const { requestSmallPicture } = await import('./smallPicture');
    const file = (n: string) => new File([new Uint8Array(4)], n);
    for (let i = 0; i < DECODER_WORKERS + 2; i++) heic.requestHeicPixels(file(`run${i}.heic`), 'run');
    requestSmallPicture(file('rail-a.heic'), 192, 'idle', () => {});
    requestSmallPicture(file('rail-b.heic'), 192, 'idle', () => {});
    requestSmallPicture(file(name), 2048, 'now', () => {});
    FakeDecoder.busy()[0].answer('png');
    const asked = [...FakeDecoder.made.flatMap((d) => d.asked.map((a) => a.name)), ...posted];
    expect(asked).toContain(name);
  });
});

describe('the copy worker', () => {
  const workers: FakeWorker[] = [];
  class FakeWorker extends EventTarget {
    posted: SmallPictureRequest[] = [];
    ended = false;
    onmessage: ((event: { data: unknown }) => void) | null = null;
    constructor() {
      super();
      workers.push(this);
    }
    postMessage(request: SmallPictureRequest) {
      this.posted.push(request);
    }
    terminate() {
      this.ended = true;
    }
    /** Answers the request for `name` with a picture. */
    answer(name: string) {
      const request = this.posted.find((r) => (r.smallPicture as File).name === name)!;
      const reply = request.fit ? { id: request.id, ok: true, bitmap: { close() {} }, size: request.fit } : { id: request.id, ok: true, blob: new Blob() };
      this.onmessage?.({ data: reply });
    }
  }
  const file = (n: string) => new File([new Uint8Array(4)], n);
  const asked = () => workers.flatMap((w) => w.posted.map((r) => (r.smallPicture as File).name));

  beforeEach(() => {
    vi.resetModules();
    workers.length = 0;
    vi.stubGlobal('Worker', FakeWorker);
  });
  afterEach(() => vi.unstubAllGlobals());

  test('a shown picture is asked for at once while rail pictures fill their places', async () => {
    const { requestFittedBitmap, requestSmallPicture } = await import('./smallPicture');
    for (const name of ['rail-a.jpg', 'rail-b.jpg', 'rail-c.jpg']) requestSmallPicture(file(name), 192, 'idle', () => {});
    requestFittedBitmap(file('shown.jpg'), { width: 800, height: 600 }, () => {});
    requestSmallPicture(file('shown-large.jpg'), 2048, 'now', () => {});
    expect(asked()).toEqual(['rail-a.jpg', 'rail-b.jpg', 'shown.jpg', 'shown-large.jpg']);
  });

  test.each([
    ['kept while a picture is on show', true, false],
    ['ended when nothing keeps it', false, true],
  ])('with nothing left to make, the worker is %s', async (_label, keep, ended) => {
    const { keepSmallPictureWorker, requestFittedBitmap } = await import('./smallPicture');
    const release = keep ? keepSmallPictureWorker() : () => {};
    let drawn = 0;
    requestFittedBitmap(file('shown.jpg'), { width: 800, height: 600 }, () => drawn++);
    workers[0].answer('shown.jpg');
    expect(drawn).toBe(1);
    expect(workers.map((w) => w.ended)).toEqual([ended]);
    // The next picture looked at goes to the same worker, already started.
    requestFittedBitmap(file('next.jpg'), { width: 800, height: 600 }, () => {});
    expect(workers.length).toBe(keep ? 1 : 2);
    release();
  });

  test('a kept worker is started before the first picture is asked for, and ends once let go with nothing to make', async () => {
    const { keepSmallPictureWorker } = await import('./smallPicture');
    const release = keepSmallPictureWorker();
    expect(workers.length).toBe(1);
    release();
    expect(workers[0].ended).toBe(true);
  });
});
