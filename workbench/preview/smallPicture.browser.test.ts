import { expect, test } from 'vitest';
import { until } from '../../test-support/wait';
import { holdSmallPictures, requestSmallPicture } from './smallPicture';

let workers = 0;
const NativeWorker = Worker;
window.Worker = class extends NativeWorker {
  constructor(url: string | URL, options?: WorkerOptions) {
    super(url, options);
    workers += 1;
  }
  terminate() {
    workers -= 1;
    super.terminate();
  }
};

async function picture(colour: string): Promise<Blob> {
  const canvas = new OffscreenCanvas(400, 300);
  const c = canvas.getContext('2d')!;
  c.fillStyle = colour;
  c.fillRect(0, 0, 400, 300);
  return canvas.convertToBlob({ type: 'image/png' });
}

test('while held, pictures that can wait are not made and no worker is kept for them; shown ones are', async () => {
  const [waiting, shown, later] = [await picture('red'), await picture('blue'), await picture('lime')];
  const made: string[] = [];
  const release = holdSmallPictures();
  requestSmallPicture(waiting, 40, 'idle', ({ picture: p }) => made.push(`idle ${p?.type}`));
  const makeNow = (blob: Blob) =>
    new Promise<void>((done) =>
      requestSmallPicture(blob, 40, 'now', ({ picture: p }) => {
        made.push(`now ${p?.type}`);
        done();
      }),
    );
  await makeNow(shown);
  await until(() => workers === 0, 'the worker ended while held');
  // A picture that can wait and was let through would be made before one asked for later.
  await makeNow(later);
  expect(made).toEqual(['now image/webp', 'now image/webp']);

  release();
  await until(() => made.length === 3, 'the picture that waited made');
  expect(made).toEqual(['now image/webp', 'now image/webp', 'idle image/webp']);
  await until(() => workers === 0, 'the worker ended once idle');
});
