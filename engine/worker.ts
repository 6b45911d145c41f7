// Worker entry: the engine stages and one message handler.
import { resolveOptions, type ResolvedOptions } from './options';
import { processResolved } from './pipeline';
import type { SmallPictureRequest, SmallPictureResponse, WorkerRequest, WorkerResponse } from './protocol';
import { makeFittedBitmap, makeSmallPicture } from './small-picture';
import { errorText } from './records';
import { holdLifeLock } from './worker-life';

const scope = globalThis as unknown as DedicatedWorkerGlobalScope;

// The first blob that arrived under each picture name of the run. Later requests use it in
// place of their own copy, so the picture cache, which goes by blob, decodes it only once.
// A worker serves a single run, so this lives exactly as long as the run.
const runPictures = new Map<string, Blob>();

function withRunPicture(options: ResolvedOptions, key: string | undefined): ResolvedOptions {
  const wm = options.watermark;
  if (key === undefined || wm.kind !== 'image') return options;
  const first = runPictures.get(key);
  if (!first) {
    runPictures.set(key, wm.image);
    return options;
  }
  return { ...options, watermark: { ...wm, image: first } };
}

export async function handleWorkerMessage(event: MessageEvent<WorkerRequest>): Promise<void> {
  const { id, index, file, options, pictureKey } = event.data;
  let response: WorkerResponse;
  try {
    const resolved = withRunPicture(resolveOptions(options), pictureKey);
    response = { id, ok: true, result: await processResolved(file, resolved, index) };
  } catch (error) {
    response = { id, ok: false, error: errorText(error) };
  }
  try {
    scope.postMessage(response);
  } catch (error) {
    // The answer could not be copied back; say so rather than leave the request waiting.
    scope.postMessage({ id, ok: false, error: errorText(error) } satisfies WorkerResponse);
  }
}

async function handleSmallPictureMessage(request: SmallPictureRequest): Promise<void> {
  try {
    if (request.fit) {
      const { bitmap, size } = await makeFittedBitmap(request.smallPicture, request.fit, request.quality);
      scope.postMessage({ id: request.id, ok: true, bitmap, size } satisfies SmallPictureResponse, [bitmap]);
      return;
    }
    const blob = await makeSmallPicture(request);
    scope.postMessage({ id: request.id, ok: true, blob } satisfies SmallPictureResponse);
  } catch (error) {
    scope.postMessage({ id: request.id, ok: false, error: errorText(error) } satisfies SmallPictureResponse);
  }
}

type Request = WorkerRequest | SmallPictureRequest;

function answer(event: MessageEvent<Request>): Promise<void> {
  const data = event.data;
  if ('smallPicture' in data) return handleSmallPictureMessage(data);
  return handleWorkerMessage(event as MessageEvent<WorkerRequest>);
}

const lifeLock = holdLifeLock(scope);
scope.addEventListener('message', (event: MessageEvent<Request>) => {
  void lifeLock.then(() => answer(event));
});
