// Decoder worker: HEIC and HEIF pictures become PNG files, decoded pixels or small pictures for showing
// here, off the page thread, one at a time.
// libheif is loaded on the first request. After the decoder dies (an abort, out of memory) the worker
// is unusable: it says so in its answer and the page ends it.
import type { LibHeif } from 'libheif-js/libheif-wasm/libheif-bundle.mjs';
import { decodeHeic, loadLibheif, UnreadablePicture } from './heic-decode';
import type { HeicFailure, HeicRequest, HeicResponse } from './protocol';
import { errorText } from './records';
import { holdLifeLock } from './worker-life';

const scope = globalThis as unknown as DedicatedWorkerGlobalScope;

let decoder: Promise<LibHeif> | null = null;

async function convert({ id, heic, output }: HeicRequest): Promise<{ response: HeicResponse; transfer: Transferable[] }> {
  const failed = (error: unknown, failure: HeicFailure) => ({ response: { id, ok: false as const, error: errorText(error), failure }, transfer: [] });
  let libheif: LibHeif;
  try {
    decoder ??= loadLibheif();
    libheif = await decoder;
  } catch (error) {
    decoder = null;
    return failed(error, 'load');
  }
  try {
    const made = await decodeHeic(libheif, heic, output);
    return { response: { id, ok: true, made }, transfer: made instanceof Blob ? [] : [made.pixels] };
  } catch (error) {
    return failed(error, error instanceof UnreadablePicture ? 'picture' : 'decoder');
  }
}

const lifeLock = holdLifeLock(scope);
scope.addEventListener('message', (event: MessageEvent<HeicRequest>) => {
  void lifeLock.then(async () => {
    const { response, transfer } = await convert(event.data);
    scope.postMessage(response, transfer);
  });
});
