// Pictures for showing: decoded and shrunk in a worker of their own, so that even a picture of
// hundreds of megapixels never holds up the page thread.
import type { PreviewResponse } from './protocol';
import { MESSAGES } from './records';
import { createWorker, type WorkerFactory } from './runner';

/**
 * The picture upright, at most `maxEdge` pixels on its longer side (never enlarged). Fails with
 * "无法解码图片:" and the reason for what cannot be decoded. One worker per call, ended after it.
 */
export async function decodePreview(blob: Blob, maxEdge: number, spawn: WorkerFactory = createWorker): Promise<ImageBitmap> {
  const worker = spawn();
  try {
    return await new Promise<ImageBitmap>((resolve, reject) => {
      worker.addEventListener('message', (event: MessageEvent) => {
        const data = event.data as PreviewResponse | null;
        if (data?.id !== 0) return;
        if (data.ok) resolve(data.bitmap);
        else reject(new Error(data.error));
      });
      worker.addEventListener('messageerror', () => reject(new Error(MESSAGES.workerFailed + MESSAGES.unknownError)));
      worker.addEventListener('error', (event: ErrorEvent) => {
        event.preventDefault();
        reject(new Error(MESSAGES.workerFailed + (event.message || MESSAGES.unknownError)));
      });
      worker.postMessage({ id: 0, preview: blob, maxEdge });
    });
  } finally {
    worker.terminate();
  }
}
