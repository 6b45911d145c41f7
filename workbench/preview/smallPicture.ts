// Small decoded copies of input pictures, for the rail and the canvas: made in a worker, at most once per
// file and size, kept with the file and gone with it. The worker lives while it has work or a picture is
// on show, and pictures that can wait leave the machine to a run while one is going. A HEIC or HEIF
// file's small picture is made by the HEIC decoder straight from the decoded pixels.
import type { ImageSize } from '../../engine/records';
import { isHeicFile, requestHeicSmallPicture } from '../../engine/heic';
import type { SmallPictureRequest, SmallPictureResponse } from '../../engine/protocol';
import { createWorker } from '../../engine/runner';

/** Shortest side of a rail thumbnail's picture: twice the 36 px row picture, for dense screens. */
export const THUMB_SHORT_SIDE = 96;
/** Longest side of the canvas's picture of an input too large to show as it is. */
export const DISPLAY_LONG_SIDE = 2048;
/** Above this many pixels an input is shown through a picture decoded at display size. */
export const LARGE_PICTURE_PIXELS = 16_000_000;
/** Pictures of one priority the worker makes at once. */
const MAX_IN_FLIGHT = 2;

/** 'now': a picture the user looks at, made first and also during a run; 'idle': one that waits for runs to end. */
export type SmallPicturePriority = 'now' | 'idle';

// A picture shown large is scaled with care; a row's 96 px picture looks the same scaled cheaply.
const QUALITY: Record<SmallPicturePriority, ResizeQuality> = { now: 'high', idle: 'low' };

/** `picture` is null when it cannot be made; `unreadable` then says the HEIC or HEIF input could not be converted. */
export interface SmallPictureOutcome {
  picture: Blob | null;
  unreadable: boolean;
}

type Listener = (outcome: SmallPictureOutcome) => void;

/** A picture decoded to fit a box, for drawing once, with the picture's own upright size. */
export interface FittedBitmap {
  bitmap: ImageBitmap;
  size: ImageSize;
}

type FittedListener = (fitted: FittedBitmap | null) => void;

interface Job {
  file: Blob;
  width: number;
  priority: SmallPicturePriority;
  listeners: Set<Listener>;
  /** Set for a bitmap fitted to this box: never shared or kept, it goes to `fitted` alone. */
  fit?: ImageSize;
  fitted?: FittedListener | null;
}

const made = new WeakMap<Blob, Map<string, SmallPictureOutcome>>();
const queue: Job[] = [];
const inFlight = new Map<number, Job>();
let worker: Worker | null = null;
let nextId = 0;
let holds = 0;
let keeps = 0;

export function canMakeSmallPictures(): boolean {
  return typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined' && typeof createImageBitmap !== 'undefined';
}

/** Width to ask for so the thumbnail's shorter side is THUMB_SHORT_SIDE; 0 when the picture is small already. */
export function thumbWidth(size: ImageSize | null): number {
  if (!size) return THUMB_SHORT_SIDE * 2;
  if (Math.min(size.width, size.height) <= THUMB_SHORT_SIDE * 2) return 0;
  const width = size.width > size.height ? Math.round((THUMB_SHORT_SIDE * size.width) / size.height) : THUMB_SHORT_SIDE;
  return Math.min(width, size.width);
}

/** Width to ask for so the longer side is DISPLAY_LONG_SIDE; 0 when the picture is cheap to show as it is. */
export function displayWidth(size: ImageSize | null): number {
  if (!size || size.width * size.height <= LARGE_PICTURE_PIXELS) return 0;
  return widthAtDisplaySize(size);
}

/**
 * Width to ask for when showing a HEIC or HEIF input's conversion: an uncompressed PNG many times the
 * photo's size, so it is shown through a copy at most DISPLAY_LONG_SIDE long; 0 when it is smaller.
 */
export function conversionDisplayWidth(size: ImageSize | null): number {
  if (!size || Math.max(size.width, size.height) <= DISPLAY_LONG_SIDE) return 0;
  return widthAtDisplaySize(size);
}

/** The width at which the longer side is DISPLAY_LONG_SIDE. */
function widthAtDisplaySize(size: ImageSize): number {
  return Math.max(1, Math.round((size.width * DISPLAY_LONG_SIDE) / Math.max(size.width, size.height)));
}

const keyOf = (width: number, priority: SmallPicturePriority) => `${width}:${QUALITY[priority]}`;

/**
 * Calls `ready` with the small picture (null when the worker cannot decode the file), at once when it was
 * made before. The returned function withdraws the request; a picture nobody waits for any more is not made.
 */
export function requestSmallPicture(file: Blob, width: number, priority: SmallPicturePriority, ready: Listener): () => void {
  const key = keyOf(width, priority);
  const known = made.get(file)?.get(key);
  if (known) {
    ready(known);
    return () => {};
  }
  let job = [...queue, ...inFlight.values()].find((j) => !j.fit && j.file === file && keyOf(j.width, j.priority) === key);
  if (!job) {
    job = { file, width, priority, listeners: new Set() };
    queue.push(job);
  }
  const own = job;
  const listener: Listener = (outcome) => ready(outcome);
  own.listeners.add(listener);
  pump();
  return () => {
    own.listeners.delete(listener);
    const waiting = queue.indexOf(own);
    if (own.listeners.size === 0 && waiting >= 0) queue.splice(waiting, 1);
    settleIdle();
  };
}

/**
 * Calls `ready` with the picture decoded off the page thread to fit `fit` (device pixels), or null when it
 * cannot be decoded. It is made for the user now, also during a run. The bitmap is the caller's to close.
 * The returned function withdraws the request; a bitmap that arrives after that is closed.
 */
export function requestFittedBitmap(picture: Blob, fit: ImageSize, ready: FittedListener): () => void {
  const job: Job = { file: picture, width: 0, priority: 'now', listeners: new Set(), fit, fitted: ready };
  queue.push(job);
  pump();
  return () => {
    job.fitted = null;
    const waiting = queue.indexOf(job);
    if (waiting >= 0) queue.splice(waiting, 1);
    settleIdle();
  };
}

/**
 * Holds back the pictures that can wait until every hold is released; those already being made finish.
 * Returns the release.
 */
export function holdSmallPictures(): () => void {
  holds += 1;
  settleIdle();
  return once(() => {
    holds -= 1;
    pump();
  });
}

/**
 * Keeps the worker, started now if it is not running, until every keep is released: a picture looked at
 * then never waits for a worker to start. Returns the release.
 */
export function keepSmallPictureWorker(): () => void {
  keeps += 1;
  ensureWorker();
  return once(() => {
    keeps -= 1;
    settleIdle();
  });
}

/** `release`, to be called at most once however often the returned function is. */
function once(release: () => void): () => void {
  let released = false;
  return () => {
    if (released) return;
    released = true;
    release();
  };
}

// A bitmap to draw is always the worker's: it is asked for of a picture already made for showing.
const byDecoder = (job: Job): job is Job & { file: File } => !job.fit && job.file instanceof File && isHeicFile(job.file);

function inFlightFor(decoder: boolean, priority: SmallPicturePriority): number {
  let count = 0;
  for (const job of inFlight.values()) if (byDecoder(job) === decoder && job.priority === priority) count++;
  return count;
}

/**
 * The worker makes a few pictures of each priority at once, so a shown picture never waits behind rail
 * pictures. The decoder queues by need on its own, behind a run's conversions: a picture shown now goes
 * to it at once, and rail pictures waiting there take places of their own, never the worker's.
 */
function canStart(job: Job): boolean {
  const decoder = byDecoder(job);
  if (decoder && job.priority === 'now') return true;
  return inFlightFor(decoder, job.priority) < MAX_IN_FLIGHT;
}

function nextJob(): number {
  const now = queue.findIndex((job) => job.priority === 'now' && canStart(job));
  if (now >= 0 || holds > 0) return now;
  return queue.findIndex(canStart);
}

function pump(): void {
  for (let next = nextJob(); next >= 0; next = nextJob()) {
    const [job] = queue.splice(next, 1);
    const id = nextId++;
    inFlight.set(id, job);
    if (byDecoder(job)) void fromDecoder(id, job, job.file);
    else post(id, job, job.file);
  }
}

function post(id: number, job: Job, picture: Blob): void {
  const request: SmallPictureRequest = { id, smallPicture: picture, width: job.width, quality: QUALITY[job.priority] };
  if (job.fit) request.fit = job.fit;
  ensureWorker().postMessage(request);
}

async function fromDecoder(id: number, job: Job, file: File): Promise<void> {
  const priority = job.priority === 'now' ? 'view' : 'rail';
  try {
    finish(id, { picture: await requestHeicSmallPicture(file, job.width, QUALITY[job.priority], priority).picture, unreadable: false });
  } catch {
    // Not kept: the decoder's queue remembers a file it cannot read, and one that died says nothing of it.
    finish(id, { picture: null, unreadable: true }, false);
  }
}

function ensureWorker(): Worker {
  if (!worker) {
    const fresh = createWorker();
    fresh.onmessage = (event: MessageEvent<SmallPictureResponse | null>) => {
      const reply = event.data;
      // The engine's worker also says when it holds its life lock; that message has no id.
      if (typeof reply?.id !== 'number') return;
      if (reply.ok && 'bitmap' in reply) finishFitted(reply.id, { bitmap: reply.bitmap, size: reply.size });
      else finish(reply.id, { picture: reply.ok ? reply.blob : null, unreadable: false });
    };
    // A worker ended here reports its end later; only the current one's failure fails its jobs.
    fresh.onerror = () => {
      if (worker === fresh) failAll();
    };
    worker = fresh;
  }
  return worker;
}

function finishFitted(id: number, fitted: FittedBitmap): void {
  const job = inFlight.get(id);
  if (!job?.fitted) fitted.bitmap.close();
  if (!job) return;
  inFlight.delete(id);
  job.fitted?.(fitted);
  pump();
  settleIdle();
}

function finish(id: number, outcome: SmallPictureOutcome, keep = true): void {
  const job = inFlight.get(id);
  if (!job) return;
  inFlight.delete(id);
  if (job.fit) {
    job.fitted?.(null);
    pump();
    settleIdle();
    return;
  }
  if (keep) {
    let sizes = made.get(job.file);
    if (!sizes) made.set(job.file, (sizes = new Map()));
    sizes.set(keyOf(job.width, job.priority), outcome);
  }
  for (const listener of job.listeners) listener(outcome);
  pump();
  settleIdle();
}

// The decoder's pictures are not the worker's: they go on.
function failAll(): void {
  const jobs: Job[] = [];
  for (const [id, job] of inFlight) {
    if (byDecoder(job)) continue;
    inFlight.delete(id);
    jobs.push(job);
  }
  worker?.terminate();
  worker = null;
  for (const job of jobs) {
    job.fitted?.(null);
    for (const listener of job.listeners) listener({ picture: null, unreadable: false });
  }
  pump();
}

// A worker with nothing to do, or only pictures that wait for a run, gives its memory back, unless it is kept.
function settleIdle(): void {
  const waiting = queue.some((job) => !byDecoder(job) && (holds === 0 || job.priority === 'now'));
  const working = [...inFlight.values()].some((job) => !byDecoder(job));
  if (worker && keeps === 0 && !working && !waiting) {
    worker.terminate();
    worker = null;
  }
}
