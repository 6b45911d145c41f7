// HEIC and HEIF inputs are decoded in decoder workers, never on the page thread: into PNG files, into
// pixels a run hands to the engine, or into small pictures. Conversions queue by what they are for (the
// picture the user looks at, then a run, then the rail), only a few run at once, and a decoder worker
// with nothing left to convert ends so its memory goes back.
import type { DecodedPicture, DecodedPixels, HeicFailure, HeicOutput, HeicRequest, HeicResponse } from './protocol';
import { watchWorkerLife, workerName } from './runner';

/** What a conversion is for, most urgent first. */
export type ConversionPriority = 'view' | 'run' | 'rail';

const RANK: Record<ConversionPriority, number> = { view: 0, run: 1, rail: 2 };

/**
 * Decoder workers at most. Each holds libheif's heap, a phone photo's pixels several times over, and
 * decoding is the slow step of a HEIC run. Measured on 24 phone photos: three ran a fifth faster than
 * two but held about 250 MiB more at the run's peak; two keep a run within a third of its JPEG time.
 */
export const DECODER_WORKERS = 2;
/** How long a decoder worker with nothing to convert stays before it ends. */
export const DECODER_IDLE_MS = 3000;

const HEIC_NAME = /\.(heic|heif)$/i;

export function isHeicFile(file: Blob & { name?: string }): boolean {
  return HEIC_NAME.test(file.name ?? '') || file.type === 'image/heic' || file.type === 'image/heif';
}

/**
 * The decoder could not be loaded or died while converting: nothing is known of the file, so the next
 * need tries it again.
 */
export class DecoderFailure extends Error {
  override name = 'DecoderFailure';
}

/** A decoder that cannot be had at all: its worker does not start, or libheif does not load in it. */
type Unavailable = 'start' | 'load';

/** A queued or running conversion. */
export interface HeicConversion<T = File> {
  picture: Promise<T>;
  /** Moves a waiting conversion up when something more urgent needs it too; a withdrawn one is wanted again. */
  prioritize(priority: ConversionPriority): void;
  /**
   * Takes a conversion that has not started out of the queue (it then never settles); true when it did.
   * One being decoded still settles, but is never decoded again.
   */
  withdraw(): boolean;
}

interface Job {
  file: File;
  output: HeicOutput;
  rank: number;
  serial: number;
  /** libheif refused the picture once already, in another decoder. */
  refused: boolean;
  /** Nothing waits for it any more: a refusal settles it rather than queueing its retry. */
  withdrawn: boolean;
  /** Its file was not in the last list: what its decode finds of the file is not kept. */
  unlisted: boolean;
  resolve(made: Blob | DecodedPixels): void;
  reject(error: Error): void;
}

interface Decoder {
  worker: Worker;
  job: Job | null;
  /** The request of the job it runs. */
  request: number;
  used: boolean;
  /** The job it runs is its first: its heap held no other picture, so a refusal there is the file's own. */
  first: boolean;
  /** It has said something (that it is alive, or an answer): its script runs. */
  answered: boolean;
  idle: ReturnType<typeof setTimeout> | null;
}

export type DecoderFactory = () => Worker;

let spawn: DecoderFactory = createDecoderWorker;
const queue: Job[] = [];
const decoders = new Set<Decoder>();
let serial = 0;
let requestId = 0;

// Files libheif could not read, whoever asked: every later need fails at once while they are listed.
const unreadable = new Map<File, Error>();
// Files libheif refused once, for any output: their next decode is their one retry, alone and in a
// fresh decoder, and decides for every need of the file. A need refused in a used decoder meanwhile
// waits for that retry.
const doubted = new Set<File>();
let log: (failure: DecoderFailure) => void = () => {};
const logged = new Set<Unavailable>();

function createDecoderWorker(): Worker {
  const name = workerName('heic');
  const worker = new Worker(new URL('./heic-worker.ts', import.meta.url), { type: 'module', name });
  watchWorkerLife(worker, name);
  return worker;
}

/**
 * Where a decoder that cannot be had is told: once per kind in the page's life, so that a packaging
 * fault reads as one line, not as one per file.
 */
export function setDecoderLog(to: (failure: DecoderFailure) => void): void {
  log = to;
}

function unavailable(kind: Unavailable, failure: DecoderFailure): DecoderFailure {
  if (!logged.has(kind)) {
    logged.add(kind);
    log(failure);
  }
  return failure;
}

/** Why libheif could not read the file, when it was tried and found unreadable. */
export function unreadableError(file: File): Error | undefined {
  return unreadable.get(file);
}

/** Forgets what was found unreadable of files no longer listed. */
export function keepUnreadable(listed: readonly File[]): void {
  const keep = new Set(listed);
  for (const file of unreadable.keys()) if (!keep.has(file)) unreadable.delete(file);
  for (const file of doubted) if (!keep.has(file)) doubted.delete(file);
  for (const job of pending()) job.unlisted = !keep.has(job.file);
}

/** Jobs queued or being decoded. */
function pending(): Job[] {
  const running = [...decoders].flatMap((decoder) => (decoder.job ? [decoder.job] : []));
  return [...queue, ...running];
}

/** Replaces how decoder workers are made, for tests; returns the way back. */
export function setDecoderFactory(factory: DecoderFactory): () => void {
  spawn = factory;
  return () => {
    spawn = createDecoderWorker;
  };
}

export function pngName(name: string): string {
  return name.replace(HEIC_NAME, '.png');
}

/** Queues the conversion of one HEIC or HEIF file into a PNG file. */
export function requestHeicConversion(file: File, priority: ConversionPriority = 'run'): HeicConversion {
  return enqueue(file, { kind: 'png' }, priority, (png) => new File([png as Blob], pngName(file.name), { type: 'image/png' }));
}

/**
 * Queues the decoding of one HEIC or HEIF file into its pixels, under its PNG name, for one reader to
 * take over: no file is made, so nothing of it is left once that reader is done.
 */
export function requestHeicPixels(file: File, priority: ConversionPriority): HeicConversion<DecodedPicture> {
  return enqueue(file, { kind: 'pixels' }, priority, (made) => ({ ...(made as DecodedPixels), name: pngName(file.name) }));
}

/**
 * Queues a small picture of one HEIC or HEIF file, `width` wide or as wide as the picture when that is
 * less, made straight from the decoded pixels: no PNG of the whole picture is made for it.
 */
export function requestHeicSmallPicture(file: File, width: number, quality: ResizeQuality, priority: ConversionPriority): HeicConversion<Blob> {
  return enqueue(file, { kind: 'small', width, quality }, priority, (small) => small as Blob);
}

function enqueue<T>(file: File, output: HeicOutput, priority: ConversionPriority, made: (made: Blob | DecodedPixels) => T): HeicConversion<T> {
  const known = unreadableError(file);
  if (known) return failed(known);
  let job!: Job;
  const picture = new Promise<T>((resolve, reject) => {
    job = { file, output, rank: RANK[priority], serial: serial++, refused: false, withdrawn: false, unlisted: false, resolve: (blob) => resolve(made(blob)), reject };
  });
  queue.push(job);
  pump();
  return {
    picture,
    prioritize(next) {
      job.withdrawn = false;
      job.rank = Math.min(job.rank, RANK[next]);
      pump();
    },
    withdraw() {
      const at = queue.indexOf(job);
      if (at < 0) {
        job.withdrawn = true;
        return false;
      }
      queue.splice(at, 1);
      settleIdle();
      return true;
    },
  };
}

function failed<T>(error: Error): HeicConversion<T> {
  const picture = Promise.reject(error);
  // Each reader handles the failure; the promise itself must not count as unhandled.
  picture.catch(() => {});
  return { picture, prioritize() {}, withdraw: () => false };
}

export function convertHeicToPng(file: File, priority: ConversionPriority = 'run'): Promise<File> {
  return requestHeicConversion(file, priority).picture;
}

function decoding(file: File): boolean {
  for (const decoder of decoders) if (decoder.job?.file === file) return true;
  return false;
}

/** A doubted file waits while it is being decoded: that decode may read it, or be its retry. */
function mayStart(job: Job): boolean {
  return !doubted.has(job.file) || !decoding(job.file);
}

/** The most urgent job that may start now, or -1. */
function nextAt(): number {
  let best = -1;
  for (let i = 0; i < queue.length; i++) {
    const a = queue[i];
    if (!mayStart(a)) continue;
    const b = queue[best];
    if (!b || a.rank < b.rank || (a.rank === b.rank && a.serial < b.serial)) best = i;
  }
  return best;
}

function pump(): void {
  for (let at = nextAt(); at >= 0; at = nextAt()) {
    const job = queue[at];
    const decoder = freeDecoder(job.refused || doubted.has(job.file));
    if (!decoder) return;
    queue.splice(at, 1);
    start(decoder, job);
  }
}

/** A free decoder, made when there is room; `fresh`: one that has converted nothing yet, so its heap is small. */
function freeDecoder(fresh: boolean): Decoder | null {
  for (const decoder of decoders) if (!decoder.job && !(fresh && decoder.used)) return decoder;
  // Room for a fresh one is made by ending a spent one that idles.
  const spent = fresh && decoders.size >= DECODER_WORKERS ? [...decoders].find((decoder) => !decoder.job) : undefined;
  if (spent) end(spent);
  if (decoders.size >= DECODER_WORKERS) return null;
  let worker: Worker;
  try {
    worker = spawn();
  } catch (error) {
    failQueued(unavailable('start', new DecoderFailure(error instanceof Error ? error.message : String(error))));
    return null;
  }
  const decoder: Decoder = { worker, job: null, request: -1, used: false, first: false, answered: false, idle: null };
  decoders.add(decoder);
  watch(decoder);
  return decoder;
}

// Without a way to start a decoder nothing queued can be converted.
function failQueued(failure: DecoderFailure): void {
  for (const job of queue.splice(0)) job.reject(failure);
}

/**
 * Listens to the decoder for its whole life: a worker that dies, or whose answer cannot be read, is
 * ended at once, with or without a job, so nothing is ever posted to it again.
 */
function watch(decoder: Decoder): void {
  const { worker } = decoder;
  worker.addEventListener('message', (event: MessageEvent<HeicResponse | null>) => {
    decoder.answered = true;
    const reply = event.data;
    if (!decoder.job || reply?.id !== decoder.request) return;
    if (reply.ok) settle(decoder, { made: reply.made });
    else settle(decoder, { error: reply.error, failure: reply.failure });
  });
  const onDeath = (event: Event) => {
    event.preventDefault();
    if (!decoders.has(decoder)) return;
    const reason = (event as Partial<ErrorEvent>).message;
    // Dead before it said anything: its script did not run (not found, or failed to load).
    if (!decoder.answered && event.type === 'error') notStarted(decoder, reason || 'the HEIC decoder did not start');
    else if (decoder.job) settle(decoder, { error: reason || 'the HEIC decoder stopped', failure: 'decoder' });
    else end(decoder);
  };
  worker.addEventListener('error', onDeath);
  worker.addEventListener('messageerror', onDeath);
}

function notStarted(decoder: Decoder, message: string): void {
  const job = decoder.job;
  decoder.job = null;
  end(decoder);
  const failure = unavailable('start', new DecoderFailure(message));
  job?.reject(failure);
  failQueued(failure);
  settleIdle();
}

function start(decoder: Decoder, job: Job): void {
  if (decoder.idle) clearTimeout(decoder.idle);
  decoder.idle = null;
  decoder.job = job;
  decoder.first = !decoder.used;
  decoder.used = true;
  decoder.request = requestId++;
  try {
    decoder.worker.postMessage({ id: decoder.request, heic: job.file, output: job.output } satisfies HeicRequest);
  } catch (error) {
    settle(decoder, { error: error instanceof Error ? error.message : String(error), failure: 'decoder' });
  }
}

function settle(decoder: Decoder, outcome: { made: Blob | DecodedPixels } | { error: string; failure: HeicFailure }): void {
  const job = decoder.job!;
  decoder.job = null;
  if ('made' in outcome) {
    // Read once, it was not the file that failed before.
    doubted.delete(job.file);
    job.resolve(outcome.made);
  } else if (outcome.failure === 'picture') refuse(decoder, job, new Error(outcome.error));
  else {
    // A worker whose decoder failed is not trusted with another picture.
    end(decoder);
    const failure = new DecoderFailure(outcome.error);
    job.reject(outcome.failure === 'load' ? unavailable('load', failure) : failure);
  }
  pump();
  settleIdle();
}

/**
 * libheif's refusal may be its heap failing to grow (it says so as it says any other error): the
 * file gets one more try in a fresh decoder before it counts as unreadable, and then every need of it
 * fails at once. Only a refusal in a fresh decoder of a doubted file is final; a decode that ran in a
 * used one, even while the file was doubted, proves nothing and its need waits for the retry. A need
 * nothing waits for, or of a file no longer listed, gets no retry: it fails with the refusal.
 */
function refuse(decoder: Decoder, job: Job, error: Error): void {
  if (decoder.first && doubted.has(job.file)) {
    job.reject(error);
    markUnreadable(job.file, error, !job.unlisted);
    return;
  }
  end(decoder);
  // Still a doubt for the file's other needs, while it is listed.
  if (!job.unlisted) doubted.add(job.file);
  if (job.withdrawn || job.unlisted) {
    job.reject(error);
    return;
  }
  job.refused = true;
  queue.push(job);
}

/** Fails every need of the file; `remember`: later needs fail at once too. */
function markUnreadable(file: File, error: Error, remember: boolean): void {
  doubted.delete(file);
  if (remember) unreadable.set(file, error);
  for (let i = queue.length - 1; i >= 0; i--) if (queue[i].file === file) queue.splice(i, 1)[0].reject(error);
  for (const decoder of decoders) {
    const job = decoder.job;
    if (job?.file !== file) continue;
    // Its answer would be the same refusal.
    decoder.job = null;
    end(decoder);
    job.reject(error);
  }
}

function end(decoder: Decoder): void {
  if (decoder.idle) clearTimeout(decoder.idle);
  decoder.worker.terminate();
  decoders.delete(decoder);
}

// Decoders with nothing to do end after a short spell; libheif's heap only ever grows.
function settleIdle(): void {
  for (const decoder of decoders) {
    if (decoder.job || decoder.idle || queue.length > 0) continue;
    decoder.idle = setTimeout(() => {
      decoder.idle = null;
      if (!decoder.job) end(decoder);
    }, DECODER_IDLE_MS);
  }
}

/** Decoder workers alive now, for tests and benchmarks. */
export function liveDecoders(): number {
  return decoders.size;
}
