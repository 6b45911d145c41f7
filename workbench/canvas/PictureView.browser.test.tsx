import { flushSync } from 'react-dom';
import { expect, test } from 'vitest';
import { near, quadrants, RED, YELLOW } from '../../engine/fixtures/pictures';
import { shownPixels, shownSize } from '../../test-support/shown-picture';
import { framesRendered, until } from '../../test-support/wait';
import { requestSmallPicture } from '../preview/smallPicture';
import { heldAsIs } from '../held';
import { PictureView } from './PictureView';
import { container, containerPerTest, root } from './stage-test-support';
import '../styles.css';

containerPerTest('position:fixed;left:0;top:0;width:1200px;height:900px');

// The copy worker, made to die on its next request as a worker that runs out of memory does.
let dieOnNextRequest: (() => void) | null = null;
const NativeWorker = Worker;
window.Worker = class extends NativeWorker {
  override postMessage(message: unknown, transfer?: Transferable[] | StructuredSerializeOptions): void {
    const die = dieOnNextRequest;
    if (!die) return super.postMessage(message, transfer as Transferable[]);
    dieOnNextRequest = null;
    setTimeout(() => {
      this.dispatchEvent(new ErrorEvent('error', { message: 'out of memory' }));
      die();
    });
  }
};

function workerDiesOnNextRequest(): Promise<void> {
  return new Promise((died) => {
    dieOnNextRequest = died;
  });
}

const view = () => container.querySelector<HTMLCanvasElement>('canvas.picture')!;
const drawnAs = (width: number, height: number) => () => {
  const size = shownSize(view());
  return size.width === width && size.height === height;
};

/** The view in a box of that CSS size, as the compare view lays it out. */
function show(picture: Blob | null, width: number, height: number) {
  flushSync(() =>
    root.render(
      <div className="compare" style={{ position: 'relative', width, height, border: 0, padding: 0, boxSizing: 'content-box' }}>
        <PictureView picture={picture && heldAsIs(picture)} label="picture" />
      </div>,
    ),
  );
}

// A 1000 x 500 picture: its copy fits the box's device pixels, is made again when the box grows past it,
// and is never larger than the picture.
test.each([
  ['a box smaller than the picture', [400, 300], [400, 200]],
  ['a box of the picture’s height', [1100, 500], [1000, 500]],
  ['a box larger than the picture', [1200, 900], [1000, 500]],
])('%s', async (_name, [width, height], [drawnWidth, drawnHeight]) => {
  const ratio = devicePixelRatio;
  const picture = await quadrants(1000, 500);
  show(picture, width / ratio, height / ratio);
  await until(drawnAs(drawnWidth, drawnHeight), `drawn at ${drawnWidth} x ${drawnHeight}`);
  // The quadrants are where the picture has them.
  const pixels = shownPixels(view());
  expect(near(Array.from(pixels.data.subarray(0, 4)) as [number, number, number, number], RED)).toBe(true);
  const last = (pixels.width * pixels.height - 1) * 4;
  expect(near(Array.from(pixels.data.subarray(last, last + 4)) as [number, number, number, number], YELLOW)).toBe(true);
});

test('the copy is made again when the box grows, kept when it shrinks, and let go with the picture', async () => {
  const ratio = devicePixelRatio;
  const picture = await quadrants(1000, 500);
  show(picture, 200 / ratio, 200 / ratio);
  await until(drawnAs(200, 100), 'the small copy');
  show(picture, 600 / ratio, 600 / ratio);
  await until(drawnAs(600, 300), 'a larger copy for the larger box');
  show(picture, 300 / ratio, 300 / ratio);
  // A copy the view asked for on shrinking would be drawn before a picture asked for after it.
  await framesRendered();
  const probe = await quadrants(20, 10);
  await new Promise<void>((done) => requestSmallPicture(probe, 10, 'now', () => done()));
  await framesRendered();
  expect(shownSize(view())).toEqual({ width: 600, height: 300 });
  const canvas = view();
  show(null, 300 / ratio, 300 / ratio);
  expect([canvas.width, canvas.height]).toEqual([0, 0]);
  show(picture, 300 / ratio, 300 / ratio);
  await until(drawnAs(300, 150), 'drawn again');
  flushSync(() => root.render(<div />));
  expect([canvas.width, canvas.height]).toEqual([0, 0]);
});

test('a picture that cannot be decoded shows nothing and is not left busy', async () => {
  show(new Blob(['not a picture'], { type: 'image/png' }), 300, 300);
  await until(() => !view().hasAttribute('aria-busy'), 'settled');
  expect([view().width, view().height]).toEqual([0, 0]);
});

test('a larger copy that fails keeps the picture drawn, and is asked for again when the box changes', async () => {
  const ratio = devicePixelRatio;
  const picture = await quadrants(1000, 500);
  show(picture, 200 / ratio, 200 / ratio);
  await until(drawnAs(200, 100), 'the small copy');
  const died = workerDiesOnNextRequest();
  show(picture, 600 / ratio, 600 / ratio);
  await died;
  await until(() => !view().hasAttribute('aria-busy'), 'settled after the failure');
  expect(shownSize(view())).toEqual({ width: 200, height: 100 });
  show(picture, 500 / ratio, 500 / ratio);
  await until(drawnAs(500, 250), 'the copy asked for again');
});
