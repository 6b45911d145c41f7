// The live render's bookkeeping, kept free of React so its timing can be tested with fake timers.
import type { FractionRect, ProcessOptions, TransformOptions } from '../../engine/records';
import type { FileEdit } from '../edits';
import type { Owned } from '../held';
import { optionsForFile } from '../options';

export const LIVE_RENDER_DELAY_MS = 250;

const blobIds = new WeakMap<Blob, number>();
let nextBlobId = 1;

function blobIdentity(blob: Blob): number {
  let id = blobIds.get(blob);
  if (id === undefined) {
    id = nextBlobId++;
    blobIds.set(blob, id);
  }
  return id;
}

/**
 * The text that decides whether a render's record changed. Plain JSON writes every Blob as "{}", so each
 * Blob gets its own identity: two logos of the same size and time stamp are still two different logos.
 */
export function liveRenderKey(record: ProcessOptions): string {
  return JSON.stringify(record, (_key, value: unknown) => {
    if (value instanceof Blob) {
      const modified = value instanceof File ? value.lastModified : 0;
      return `blob:${value.size}:${modified}:${blobIdentity(value)}`;
    }
    return value;
  });
}

/**
 * The record a live render uses: what a run gives the file, so the preview shows what the run writes.
 * Where the placed watermark is shown as its handle (`placedAsHandle`), the render draws none for it.
 */
export function liveRenderOptions(options: ProcessOptions, edit: FileEdit | undefined, placedAsHandle: boolean): ProcessOptions {
  const record = optionsForFile(options, edit);
  if (placedAsHandle && edit?.watermark) delete record.watermark;
  return record;
}

/** What one render is asked to do, and what its picture is tagged with once shown. */
export interface RenderJob {
  file: File;
  options: ProcessOptions;
}

export type RenderOutcome =
  | { ok: true; blob: Blob; width: number; height: number }
  | { ok: false; message: string | null; unreadableInput?: boolean };
// A null message: the render gave neither a result nor an error. `unreadableInput`: the HEIC or HEIF
// input could not be converted, said in the language shown at the time.

/** An accepted render (its output and size), the file it belongs to and the crop and transform it was made with. */
export interface LiveRender {
  output: Owned;
  width: number;
  height: number;
  file: File;
  crop: FractionRect | null;
  transform: TransformOptions | null;
}

export interface LiveRendererHooks {
  render(job: RenderJob): Promise<RenderOutcome>;
  onAccepted(job: RenderJob, outcome: RenderOutcome): void;
  onRendering(rendering: boolean): void;
  delayMs?: number;
}

export interface LiveRenderer {
  /** A change: every earlier render becomes stale, and this one starts after the quiet delay. */
  request(job: RenderJob): void;
  /** No file: drops the pending render and makes the one in flight stale. */
  clear(): void;
  /** The editor went away: nothing that settles later is accepted. */
  dispose(): void;
}

/**
 * One timer at most, one render in flight at most plus one due. Renders are never cancelled: a newer
 * request only makes older ones stale through the generation, so only the newest outcome is accepted.
 */
export function createLiveRenderer(hooks: LiveRendererHooks): LiveRenderer {
  const delay = hooks.delayMs ?? LIVE_RENDER_DELAY_MS;
  let generation = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let inFlight = false;
  let due: { job: RenderJob; generation: number } | null = null;
  let disposed = false;

  const cancelTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  const start = (job: RenderJob, gen: number) => {
    inFlight = true;
    let outcome: Promise<RenderOutcome>;
    try {
      outcome = hooks.render(job);
    } catch (error) {
      outcome = Promise.reject(error);
    }
    outcome
      .catch((error: unknown): RenderOutcome => ({ ok: false, message: failureText(error) }))
      .then((settled) => {
        inFlight = false;
        if (disposed) return;
        if (gen === generation) {
          hooks.onAccepted(job, settled);
          hooks.onRendering(false);
        }
        const next = due;
        due = null;
        if (next && next.generation === generation) start(next.job, next.generation);
      });
  };

  return {
    request(job) {
      if (disposed) return;
      generation += 1;
      const gen = generation;
      cancelTimer();
      due = null;
      hooks.onRendering(true);
      timer = setTimeout(() => {
        timer = null;
        if (inFlight) due = { job, generation: gen };
        else start(job, gen);
      }, delay);
    },
    clear() {
      generation += 1;
      cancelTimer();
      due = null;
      if (!disposed) hooks.onRendering(false);
    },
    dispose() {
      disposed = true;
      generation += 1;
      cancelTimer();
      due = null;
    },
  };
}

function failureText(error: unknown): string {
  if (typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string') {
    const message = (error as { message: string }).message;
    if (message) return message;
  }
  return String(error);
}
