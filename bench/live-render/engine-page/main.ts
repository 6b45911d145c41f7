// processImage alone in one worker, for the reference time of a live render on the same file and options.
import { createWorker, runInWorker } from '../../../engine/runner';
import type { ProcessOptions } from '../../../engine/records';

let nextId = 1;

async function timeProcessImage(options: ProcessOptions): Promise<number> {
  const file = (document.getElementById('files') as HTMLInputElement).files![0];
  const worker = createWorker();
  try {
    const start = performance.now();
    const response = await runInWorker(worker, file, options, 0, nextId++);
    const ms = performance.now() - start;
    if (!response.ok) throw new Error(response.error);
    return ms;
  } finally {
    worker.terminate();
  }
}

(window as unknown as { timeProcessImage: typeof timeProcessImage }).timeProcessImage = timeProcessImage;
document.title = 'ready';
