// Runs a list of files through the pipeline on a small pool of workers, or on the page thread.
import { processImage } from './pipeline';
import type { DecodedPicture, ProgressCallback, WorkerAlive, WorkerRequest, WorkerResponse } from './protocol';
import { MESSAGES, errorText, type BatchError, type ImageWatermark, type ProcessOptions, type ProcessResult, type SourceReport } from './records';

export type OptionsInput = ProcessOptions | ProcessOptions[];
export type WorkerFactory = () => Worker;

/** One input as the run takes it; `done` is called once the run is finished with it. */
export interface BatchInput {
  /** Decoded pixels are handed over to the worker that processes them. */
  file: File | DecodedPicture;
  options: ProcessOptions;
  done?(): void;
}

/**
 * A run's inputs, handed out one at a time in their order. A source may drop inputs on the way
 * (a picture that could not be made), so the total it tells may shrink while the run goes.
 */
export interface BatchSource {
  total(): number;
  /** The next input, or null when there are none left. Calls may overlap; they are answered in order. */
  next(): Promise<BatchInput | null>;
}

/** The files with their options, as a source that drops nothing. */
export function listSource(files: readonly File[], options: OptionsInput): BatchSource {
  let at = 0;
  return {
    total: () => files.length,
    next: async () => (at < files.length ? { file: files[at], options: optionsForIndex(options, at++) } : null),
  };
}

export async function runBatch(files: File[], options: OptionsInput, onProgress?: ProgressCallback): Promise<SourceReport> {
  return runSource(listSource(files, options), onProgress);
}

export async function runSource(source: BatchSource, onProgress?: ProgressCallback): Promise<SourceReport> {
  if (canUseWorkers()) return runSourcePool(source, onProgress, poolSize());
  return runSourceSequential(source, onProgress);
}

export function canUseWorkers(): boolean {
  return typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined' && typeof createImageBitmap !== 'undefined';
}

export function poolSize(threads: number | undefined = globalThis.navigator?.hardwareConcurrency): number {
  const t = typeof threads === 'number' && threads > 0 ? threads : 2;
  return Math.min(4, Math.max(1, t));
}

export function optionsForIndex(options: OptionsInput, i: number): ProcessOptions {
  if (!Array.isArray(options)) return options;
  return options[i] ?? options[options.length - 1];
}

export async function runSequential(files: File[], options: OptionsInput, onProgress?: ProgressCallback): Promise<SourceReport> {
  return runSourceSequential(listSource(files, options), onProgress);
}

async function runSourceSequential(source: BatchSource, onProgress?: ProgressCallback): Promise<SourceReport> {
  const results: ProcessResult[] = [];
  const inputs: number[] = [];
  const errors: BatchError[] = [];
  for (let i = 0, input = await source.next(); input; i++, input = await source.next()) {
    const { file } = input;
    try {
      results.push(await processImage(file, input.options, i));
      inputs.push(i);
    } catch (error) {
      errors.push({ name: file.name, message: errorText(error) });
    } finally {
      input.done?.();
    }
    onProgress?.(i + 1, source.total(), file.name);
  }
  return { results, inputs, errors };
}

export function createWorker(): Worker {
  const name = workerName('engine');
  const worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module', name });
  watchWorkerLife(worker, name);
  return worker;
}

/**
 * A name no other worker of the origin has, in this document or another: it doubles as the worker's
 * life lock, which every document of the origin shares, so a name met twice would hold up the second
 * worker until the first ends. Random, since documents share no counter and can start workers in the
 * same millisecond; `getRandomValues` also works outside a secure context.
 */
export function workerName(kind: 'engine' | 'heic'): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return `zentrova-${kind}-${Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')}`;
}

/**
 * A worker that ends without an error event (it closed itself, or its thread went away) would
 * leave its request waiting forever. Once the worker reports that it holds the lock named after
 * it, the page waits for that lock; getting it means the worker is gone.
 */
export function watchWorkerLife(worker: Worker, lockName: string): void {
  const locks = globalThis.navigator?.locks as LockManager | undefined;
  if (!locks) return;
  const onAlive = (event: MessageEvent) => {
    if ((event.data as Partial<WorkerAlive> | null)?.alive !== true) return;
    worker.removeEventListener('message', onAlive);
    void locks.request(lockName, () => {
      worker.dispatchEvent(new ErrorEvent('error'));
    });
  };
  worker.addEventListener('message', onAlive);
}

interface Outcome {
  response: WorkerResponse;
  /** The worker itself failed, so it cannot be trusted with another file. */
  broken: boolean;
}

function workerFailure(id: number, message: string | undefined): WorkerResponse {
  return { id, ok: false, error: MESSAGES.workerFailed + (message ? message : MESSAGES.unknownError) };
}

// Decoded pixels move to the worker; a file is shared as it is.
function handedOver(picture: File | DecodedPicture): Transferable[] {
  return !(picture instanceof Blob) && picture.pixels instanceof ArrayBuffer ? [picture.pixels] : [];
}

function askWorker(worker: Worker, request: WorkerRequest): Promise<Outcome> {
  return new Promise<Outcome>((resolve) => {
    const settle = (outcome: Outcome) => {
      worker.removeEventListener('message', onMessage);
      worker.removeEventListener('messageerror', onMessageError);
      worker.removeEventListener('error', onError);
      resolve(outcome);
    };
    const onMessage = (event: MessageEvent) => {
      const data = event.data as WorkerResponse | null;
      if (data?.id === request.id) settle({ response: data, broken: false });
    };
    // With one request in flight, an answer that cannot be read on this side is this request's.
    const onMessageError = () => settle({ response: workerFailure(request.id, undefined), broken: false });
    const onError = (event: Event) => {
      event.preventDefault();
      settle({ response: workerFailure(request.id, (event as ErrorEvent).message), broken: true });
    };
    worker.addEventListener('message', onMessage);
    worker.addEventListener('messageerror', onMessageError);
    worker.addEventListener('error', onError);
    try {
      worker.postMessage(request, handedOver(request.file));
    } catch (error) {
      // The request itself could not be copied into the worker.
      settle({ response: { id: request.id, ok: false, error: errorText(error) }, broken: false });
    }
  });
}

export async function runInWorker(worker: Worker, file: File, options: ProcessOptions, index: number, id: number): Promise<WorkerResponse> {
  return (await askWorker(worker, { id, index, file, options })).response;
}

/** Names each distinct watermark picture of one run, in the order the run meets them. */
export function pictureNamer(): (options: ProcessOptions) => string | undefined {
  const names = new Map<Blob, string>();
  return (options) => {
    const wm = options.watermark;
    const image = wm?.kind === 'image' ? (wm as ImageWatermark).image : null;
    if (!image) return undefined;
    let name = names.get(image);
    if (name === undefined) {
      name = String(names.size);
      names.set(image, name);
    }
    return name;
  };
}

export async function runPool(
  files: File[],
  options: OptionsInput,
  onProgress: ProgressCallback | undefined,
  size: number,
  spawn: WorkerFactory = createWorker,
): Promise<SourceReport> {
  return runSourcePool(listSource(files, options), onProgress, size, spawn);
}

export async function runSourcePool(
  source: BatchSource,
  onProgress: ProgressCallback | undefined,
  size: number,
  spawn: WorkerFactory = createWorker,
): Promise<SourceReport> {
  const slots: (ProcessResult | undefined)[] = [];
  const failures: { index: number; error: BatchError }[] = [];
  let handedOut = 0;
  let finished = 0;
  let nextId = 0;
  const pictureKey = pictureNamer();

  const start = (): Worker | Error => {
    try {
      return spawn();
    } catch (error) {
      return error instanceof Error ? error : new Error(errorText(error));
    }
  };
  const pool: (Worker | Error)[] = [];
  for (let k = 0; k < Math.min(size, source.total()); k++) pool.push(start());

  const loop = async (slot: number) => {
    for (;;) {
      const input = await source.next();
      if (!input) return;
      // Answers come in order, so positions are given in the order inputs arrive.
      const i = handedOut++;
      const { file } = input;
      const id = nextId++;
      let current = pool[slot];
      if (current instanceof Error) current = pool[slot] = start();
      let outcome: Outcome;
      if (current instanceof Error) {
        outcome = { response: workerFailure(id, current.message), broken: true };
      } else {
        const request: WorkerRequest = { id, index: i, file, options: input.options };
        const key = pictureKey(input.options);
        if (key !== undefined) request.pictureKey = key;
        outcome = await askWorker(current, request);
        if (outcome.broken) {
          // Replace the worker for the next file rather than post into a dead one.
          current.terminate();
          pool[slot] = new Error(MESSAGES.unknownError);
        }
      }
      input.done?.();
      const { response } = outcome;
      if (response.ok) slots[i] = response.result;
      else failures.push({ index: i, error: { name: file.name, message: response.error } });
      finished += 1;
      onProgress?.(finished, source.total(), file.name);
    }
  };

  try {
    await Promise.all(pool.map((_, slot) => loop(slot)));
  } finally {
    for (const w of pool) if (!(w instanceof Error)) w.terminate();
  }
  failures.sort((a, b) => a.index - b.index);
  const results: ProcessResult[] = [];
  const inputs: number[] = [];
  slots.forEach((result, i) => {
    if (!result) return;
    results.push(result);
    inputs.push(i);
  });
  return { results, inputs, errors: failures.map((f) => f.error) };
}
