import { expect, test } from 'vitest';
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

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

test('while held, pictures that can wait are not made and no worker is kept for them; shown ones are', async () => {
  const [waiting, shown] = [await picture('red'), await picture('blue')];
  const made: string[] = [];
  const release = holdSmallPictures();
  requestSmallPicture(waiting, 40, 'idle', ({ picture: p }) => made.push(`idle ${p?.type}`));
  await new Promise<void>((done) =>
    requestSmallPicture(shown, 40, 'now', ({ picture: p }) => {
      made.push(`now ${p?.type}`);
      done();
    }),
  );
  await sleep(300);
  expect(made).toEqual(['now image/webp']);
  expect(workers).toBe(0);

  release();
  await expect.poll(() => made, { timeout: 10000 }).toEqual(['now image/webp', 'idle image/webp']);
  await expect.poll(() => workers).toBe(0);
});
