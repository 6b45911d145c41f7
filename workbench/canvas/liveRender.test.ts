import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { ProcessOptions, Watermark } from '../../engine/records';
import type { FileEdit } from '../edits';
import { DEFAULT_OPTIONS } from '../options';
import { createLiveRenderer, liveRenderKey, liveRenderOptions, type RenderJob, type RenderOutcome } from './liveRender';

const logo = (bytes: string, lastModified = 1000) => new File([bytes], 'logo.png', { type: 'image/png', lastModified });
const withLogo = (image: Blob | null): ProcessOptions => ({ ...DEFAULT_OPTIONS, watermark: { kind: 'image', image, scale: 0.2, opacity: 0.5 } });

/** The key of the record a render in the compare view uses. */
const keyOf = (options: ProcessOptions, edit: FileEdit | undefined) => liveRenderKey(liveRenderOptions(options, edit, false));

describe('change key', () => {
  const sameLogo = logo('abcd');
  test.each([
    ['brightness changed', DEFAULT_OPTIONS, undefined, { ...DEFAULT_OPTIONS, adjust: { brightness: 120 } }, undefined, true],
    ['same values in a new record', DEFAULT_OPTIONS, undefined, { ...DEFAULT_OPTIONS, output: { ...DEFAULT_OPTIONS.output } }, undefined, false],
    ['same logo object', withLogo(sameLogo), undefined, withLogo(sameLogo), undefined, false],
    ['another logo of equal size and time', withLogo(logo('abcd')), undefined, withLogo(logo('wxyz')), undefined, true],
    ['a logo against none', withLogo(null), undefined, withLogo(logo('abcd')), undefined, true],
    ['crop added', DEFAULT_OPTIONS, undefined, DEFAULT_OPTIONS, { crop: { x: 0, y: 0, width: 0.5, height: 0.5 } }, true],
    ['placed watermark moved', DEFAULT_OPTIONS, { watermark: { kind: 'text', text: 'a', fontSize: 9, color: '#fff', opacity: 1, x: 0.2 } },
      DEFAULT_OPTIONS, { watermark: { kind: 'text', text: 'a', fontSize: 9, color: '#fff', opacity: 1, x: 0.3 } }, true],
    ['region added', DEFAULT_OPTIONS, { mosaic: { mode: 'pixelate', regions: [] } },
      DEFAULT_OPTIONS, { mosaic: { mode: 'pixelate', regions: [{ x: 0, y: 0, width: 0.1, height: 0.1 }] } }, true],
  ] as [string, ProcessOptions, FileEdit | undefined, ProcessOptions, FileEdit | undefined, boolean][])('%s', (_name, a, editA, b, editB, changed) => {
    expect(keyOf(a, editA) !== keyOf(b, editB)).toBe(changed);
  });

  test('a Blob that is no File counts as time 0 and still has its own identity', () => {
    const one = new Blob(['ab']);
    expect(keyOf(withLogo(one), undefined)).toMatch(/"blob:2:0:\d+"/);
    expect(keyOf(withLogo(one), undefined)).not.toBe(keyOf(withLogo(new Blob(['ab'])), undefined));
  });
});

describe('render record', () => {
  const batchMark: Watermark = { kind: 'text', text: 'batch', fontSize: 9, color: '#fff', opacity: 1 };
  const placed: Watermark = { kind: 'text', text: 'placed', fontSize: 9, color: '#fff', opacity: 1, layout: 'point' };
  const batch: ProcessOptions = { ...DEFAULT_OPTIONS, watermark: batchMark };
  const crop = { x: 0.1, y: 0.1, width: 0.5, height: 0.5 };

  // The run draws a file's placed watermark in place of the batch one; the stage shows it as its handle.
  test.each<[string, FileEdit | undefined, boolean, Watermark | undefined]>([
    ['compare view, placed watermark', { crop, watermark: placed }, false, placed],
    ['stage, placed watermark', { crop, watermark: placed }, true, undefined],
    ['compare view, no placed watermark', { crop }, false, batchMark],
    ['stage, no placed watermark', { crop }, true, batchMark],
  ])('%s', (_name, edit, placedAsHandle, drawn) => {
    const record = liveRenderOptions(batch, edit, placedAsHandle);
    expect(record.watermark).toBe(drawn);
    expect(record.crop).toBe(crop);
  });

  test('moving the placed watermark re-renders the compare view, not the stage', () => {
    const moved = { ...placed, x: 0.3 };
    expect(keyOf(batch, { watermark: placed })).not.toBe(keyOf(batch, { watermark: moved }));
    expect(liveRenderKey(liveRenderOptions(batch, { watermark: placed }, true))).toBe(liveRenderKey(liveRenderOptions(batch, { watermark: moved }, true)));
  });
});

describe('generation and debounce', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const job = (name: string): RenderJob => ({ file: new File([name], name), options: DEFAULT_OPTIONS });

  function harness() {
    const started: { job: RenderJob; settle(outcome?: RenderOutcome): void; fail(error: unknown): void }[] = [];
    const accepted: string[] = [];
    const flags: boolean[] = [];
    const renderer = createLiveRenderer({
      render: (j) =>
        new Promise<RenderOutcome>((resolve, reject) => {
          started.push({ job: j, settle: (o) => resolve(o ?? { ok: true, blob: new Blob([j.file.name]), width: 1, height: 1 }), fail: reject });
        }),
      onAccepted: (j, outcome) => accepted.push(outcome.ok ? j.file.name : `error:${outcome.message}`),
      onRendering: (flag) => flags.push(flag),
    });
    return { renderer, started, accepted, flags };
  }

  test('two changes 100 ms apart render once, 250 ms after the second', async () => {
    const h = harness();
    h.renderer.request(job('a'));
    await vi.advanceTimersByTimeAsync(100);
    h.renderer.request(job('b'));
    await vi.advanceTimersByTimeAsync(249);
    expect(h.started).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.started.map((s) => s.job.file.name)).toEqual(['b']);
    expect(vi.getTimerCount()).toBe(0);
  });

  test('only the newest outcome is accepted, whatever order renders finish in', async () => {
    const h = harness();
    h.renderer.request(job('a'));
    await vi.advanceTimersByTimeAsync(250);
    h.renderer.request(job('b'));
    await vi.advanceTimersByTimeAsync(250);
    // "a" is in flight, so "b" waits as the one due render instead of piling up a second worker.
    expect(h.started).toHaveLength(1);
    h.started[0].settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.accepted).toEqual([]);
    expect(h.started.map((s) => s.job.file.name)).toEqual(['a', 'b']);
    expect(h.flags.at(-1)).toBe(true);
    h.started[1].settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.accepted).toEqual(['b']);
    expect(h.flags.at(-1)).toBe(false);
  });

  test('many changes during a slow render start exactly one more render', async () => {
    const h = harness();
    h.renderer.request(job('first'));
    await vi.advanceTimersByTimeAsync(250);
    for (let i = 0; i < 20; i++) {
      h.renderer.request(job(`change${i}`));
      await vi.advanceTimersByTimeAsync(300);
    }
    expect(h.started).toHaveLength(1);
    h.started[0].settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.started.map((s) => s.job.file.name)).toEqual(['first', 'change19']);
  });

  test('a change after the due render was marked replaces it instead of starting it', async () => {
    const h = harness();
    h.renderer.request(job('a'));
    await vi.advanceTimersByTimeAsync(250);
    h.renderer.request(job('b'));
    await vi.advanceTimersByTimeAsync(250);
    h.renderer.request(job('c'));
    h.started[0].settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.started).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(250);
    expect(h.started.map((s) => s.job.file.name)).toEqual(['a', 'c']);
  });

  test.each([
    ['clear', (r: ReturnType<typeof harness>) => r.renderer.clear()],
    ['dispose', (r: ReturnType<typeof harness>) => r.renderer.dispose()],
  ])('%s makes the render in flight stale and the pending one never start', async (_name, end) => {
    const h = harness();
    h.renderer.request(job('a'));
    await vi.advanceTimersByTimeAsync(250);
    h.renderer.request(job('b'));
    end(h);
    h.started[0].settle();
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.accepted).toEqual([]);
    expect(h.started).toHaveLength(1);
  });

  test.each([
    ['report without result or error', (s: { settle(o?: RenderOutcome): void; fail(e: unknown): void }) => s.settle({ ok: false, message: null }), 'error:null'],
    ['engine message', (s: { settle(o?: RenderOutcome): void; fail(e: unknown): void }) => s.settle({ ok: false, message: '无法解码图片:x' }), 'error:无法解码图片:x'],
    ['thrown error', (s: { settle(o?: RenderOutcome): void; fail(e: unknown): void }) => s.fail(new Error('boom')), 'error:boom'],
    ['thrown text', (s: { settle(o?: RenderOutcome): void; fail(e: unknown): void }) => s.fail('plain'), 'error:plain'],
  ])('failure: %s', async (_name, end, expected) => {
    const h = harness();
    h.renderer.request(job('a'));
    await vi.advanceTimersByTimeAsync(250);
    end(h.started[0]);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.accepted).toEqual([expected]);
    expect(h.flags.at(-1)).toBe(false);
  });
});
