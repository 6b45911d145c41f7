// The engine alone, for the reference time: the same runner the workbench calls, on the same chosen files,
// without the page around it.
import { runBatch } from '../../../engine/runner';
import type { ProcessOptions } from '../../../engine/records';

async function timeRunBatch(options: ProcessOptions): Promise<number> {
  const files = Array.from((document.getElementById('files') as HTMLInputElement).files ?? []);
  const start = performance.now();
  const report = await runBatch(files, files.map(() => options), () => {});
  const ms = performance.now() - start;
  if (report.errors.length > 0) throw new Error(report.errors[0].message);
  return ms;
}

(window as unknown as { timeRunBatch: typeof timeRunBatch }).timeRunBatch = timeRunBatch;
document.title = 'ready';
