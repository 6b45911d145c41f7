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
