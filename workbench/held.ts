// Outputs and pictures as the page passes them around. Records, props, state and closures keep a handle,
// never the blob, so whatever React, a kept callback or a suspended call still holds of a handle holds no
// bytes once the handle's owner lets go.
import { collectSoon } from './collection';

/** A blob as far as its holder may still reach it. */
export interface Held<T extends Blob = Blob> {
  /** The blob, or null once its owner let go. */
  readonly blob: T | null;
  /** Its size in bytes, known after the bytes are gone. */
  readonly size: number;
}

/** A blob with one owner, who lets go of it once: a run's output, a live render, a conversion. */
export class Owned<T extends Blob = Blob> implements Held<T> {
  #blob: T | null;
  readonly size: number;

  constructor(blob: T) {
    this.#blob = blob;
    this.size = blob.size;
  }

  get blob(): T | null {
    return this.#blob;
  }

  release(): void {
    if (this.#blob === null) return;
    this.#blob = null;
    collectSoon();
  }
}

const lasting = new WeakMap<Blob, Held>();

/**
 * The one handle of a blob that lives as long as the blob does, for what has an owner of its own: a file
 * the user added, a small copy kept with its file. The same blob always gets the same handle.
 */
export function heldAsIs<T extends Blob>(blob: T): Held<T> {
  let held = lasting.get(blob);
  if (!held) {
    held = Object.freeze({ blob, size: blob.size });
    lasting.set(blob, held);
  }
  return held as Held<T>;
}
