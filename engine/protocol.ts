// Messages between the batch runner on the page and its workers; plain data only.
import type { ImageSize, ProcessOptions, ProcessResult } from './records';

/**
 * A picture already decoded, as straight-alpha RGBA rows with no gaps, under the name its file would
 * have. Its pixels are handed over to the worker that processes it rather than copied, so nothing of it
 * is left once that worker is done, and no file is made of it anywhere.
 */
export interface DecodedPicture extends DecodedPixels {
  name: string;
}

/** Straight-alpha RGBA rows with no gaps; plain data, so the pixels move without a copy (an ImageData is copied). */
export interface DecodedPixels {
  width: number;
  height: number;
  pixels: ArrayBuffer;
}

export interface WorkerRequest {
  id: number;
  index: number;
  file: File | DecodedPicture;
  options: ProcessOptions;
  /**
   * Names the watermark picture within one run. Every request brings its own copy of the
   * picture's blob, so the worker goes by this name to decode each picture once per run.
   */
  pictureKey?: string;
}

export type WorkerResponse = { id: number; ok: true; result: ProcessResult } | { id: number; ok: false; error: string };

/**
 * A picture for showing in a list or on the canvas: decoded `width` wide (0 keeps its own size), sent back
 * encoded. With `fit`, it is decoded to fit that box instead (never larger than itself) and sent back as
 * the decoded bitmap, handed over rather than copied, for drawing once.
 */
export interface SmallPictureRequest {
  id: number;
  smallPicture: Blob;
  width: number;
  quality: ResizeQuality;
  fit?: ImageSize;
}

/** `size`: the picture's own upright size, of which the bitmap is a copy. */
export type SmallPictureResponse =
  | { id: number; ok: true; blob: Blob }
  | { id: number; ok: true; bitmap: ImageBitmap; size: ImageSize }
  | { id: number; ok: false; error: string };

/** Sent once by a worker that holds its life lock; carries no id, so no request takes it as an answer. */
export interface WorkerAlive {
  alive: true;
}

export type ProgressCallback = (done: number, total: number, name: string) => void;

/**
 * What the decoder worker makes of a HEIC or HEIF picture: a PNG file, its decoded pixels, or a small
 * picture for showing, made as `SmallPictureRequest` makes one (never wider than the picture).
 */
export type HeicOutput = { kind: 'png' } | { kind: 'pixels' } | { kind: 'small'; width: number; quality: ResizeQuality };

export interface HeicRequest {
  id: number;
  heic: Blob;
  output: HeicOutput;
}

/**
 * Why a conversion failed: libheif's answer for this picture ('picture'), the decoder died on the way
 * ('decoder': an abort, out of memory), or libheif could not be loaded at all ('load'). The last two say
 * nothing about the picture, and the worker is unusable after them.
 */
export type HeicFailure = 'picture' | 'decoder' | 'load';

/** Pixels come handed over; a PNG file or a small picture comes as a blob. */
export type HeicResponse =
  | { id: number; ok: true; made: Blob | DecodedPixels }
  | { id: number; ok: false; error: string; failure: HeicFailure };
