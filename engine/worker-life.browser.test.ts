import { afterEach, expect, test, vi } from 'vitest';
import heicUrl from './fixtures/quadrants.heic?url';
import { solid } from './fixtures/pictures';
import * as heic from './heic';
import * as runner from './runner';

// The engine's workers hold a lock named after themselves, and locks are shared by every document of
// the origin: two tabs of the web build, or test files running side by side.

const frames: HTMLIFrameElement[] = [];

afterEach(() => {
  vi.restoreAllMocks();
  for (const frame of frames.splice(0)) frame.remove();
});

// Both documents read the same clock, so workers they start together start in the same millisecond.
const NOW = Date.UTC(2026, 0, 1);

/** A second document of this origin, with its own copy of a page module. */
function secondDocument(): <T>(module: string) => Promise<T> {
  const frame = document.createElement('iframe');
  document.body.append(frame);
  frames.push(frame);
  const inner = frame.contentWindow as Window & typeof globalThis;
  inner.Date.now = () => NOW;
  // The frame's own import, so the module is loaded into the frame's module map.
  const load = new inner.Function('url', 'return import(url)') as (url: string) => Promise<unknown>;
  return <T>(module: string) => load(new URL(module, import.meta.url).href) as Promise<T>;
}

const heicFile = async (name: string) => new File([await (await fetch(heicUrl)).arrayBuffer()], name);

test('engine workers that two documents start at once both answer', async () => {
  vi.spyOn(Date, 'now').mockReturnValue(NOW);
  const other = await secondDocument()<typeof runner>('./runner.ts');
  const file = await solid(4, 3, '#336699', 'a.png');
  const workers = [runner.createWorker(), other.createWorker()];
  try {
    const answers = await Promise.all([
      runner.runInWorker(workers[0], file, { output: { format: 'image/png' } }, 0, 0),
      other.runInWorker(workers[1], file, { output: { format: 'image/png' } }, 0, 0),
    ]);
    expect(answers.map((answer) => answer.ok)).toEqual([true, true]);
  } finally {
    for (const worker of workers) worker.terminate();
  }
}, 30_000);

test('a HEIC decoder another document starts while this one decodes answers', async () => {
  vi.spyOn(Date, 'now').mockReturnValue(NOW);
  const other = await secondDocument()<typeof heic>('./heic.ts');
  const [here, there] = await Promise.all([heicFile('here.heic'), heicFile('there.heic')]);
  let answered = false;
  // This document keeps its decoder busy until the other's has answered.
  const busy = (async () => {
    while (!answered) await heic.convertHeicToPng(here);
  })();
  const png = await other.convertHeicToPng(there).finally(() => (answered = true));
  await busy;
  expect(png.name).toBe('there.png');
}, 30_000);
