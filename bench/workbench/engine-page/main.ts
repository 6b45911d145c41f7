// The engine alone, for the reference time: the same runner the workbench calls, without the page around it.
import { runBatch } from '../../../engine';
import type { ProcessOptions } from '../../../engine/records';

async function timeRunBatch(urls: string[], options: ProcessOptions[]): Promise<number> {
  const files = await Promise.all(
    urls.map(async (url) => {
      const blob = await (await fetch(url)).blob();
      return new File([blob], url.slice(url.lastIndexOf('/') + 1), { type: 'image/jpeg' });
    }),
  );
  const start = performance.now();
  const report = await runBatch(files, options, () => {});
  const ms = performance.now() - start;
  if (report.errors.length > 0) throw new Error(report.errors[0].message);
  return ms;
}

(window as unknown as { timeRunBatch: typeof timeRunBatch }).timeRunBatch = timeRunBatch;
document.title = 'ready';
