// Messages between the batch runner on the page and its workers; plain data only.
import type { ProcessOptions, ProcessResult } from './records';

export interface WorkerRequest {
  id: number;
  index: number;
  file: File;
  options: ProcessOptions;
}

export interface WorkerResponse {
  id: number;
  ok: boolean;
  result?: ProcessResult;
  error?: string;
}

/** Sent once by a worker that holds its life lock; carries no id, so no request takes it as an answer. */
export interface WorkerAlive {
  alive: true;
}

export type ProgressCallback = (done: number, total: number, name: string) => void;
