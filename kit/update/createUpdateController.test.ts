import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { clampPercent, createUpdateController, type UpdateAdapter, type UpdateOffer } from './createUpdateController';

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** An adapter whose checks and downloads settle when the test says so. */
function fakeAdapter() {
  const checks: Deferred<UpdateOffer | null>[] = [];
  const downloads: { done: Deferred<void>; onPercent: (p: number) => void }[] = [];
  const adapter: UpdateAdapter & { relaunches: number } = {
    relaunches: 0,
    check: vi.fn(() => {
      const d = deferred<UpdateOffer | null>();
      checks.push(d);
      return d.promise;
    }),
    downloadAndInstall: vi.fn((onPercent: (p: number) => void) => {
      const done = deferred<void>();
      downloads.push({ done, onPercent });
      return done.promise;
    }),
    relaunch: () => {
      adapter.relaunches += 1;
    },
  };
  return { adapter, checks, downloads };
}

const flush = () => vi.advanceTimersByTimeAsync(0);
const offer = { version: '0.5.0', notes: 'Faster WebP\nFixes' };

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test.each([
  [Number.NaN, 0],
  [-5, 0],
  [42.9, 42],
  [99.99, 99],
  [100, 99],
  [250, 99],
  [Number.POSITIVE_INFINITY, 0],
  ['40' as unknown as number, 0],
])('clampPercent(%s) is %s', (value, expected) => {
  expect(clampPercent(value)).toBe(expected);
});

describe('checks', () => {
  test('concurrent checks share one call and one outcome; a found version opens the offer', async () => {
    const { adapter, checks } = fakeAdapter();
    const controller = createUpdateController(adapter);
    const first = controller.checkNow();
    const second = controller.checkNow();
    expect(adapter.check).toHaveBeenCalledTimes(1);
    checks[0].resolve({ version: '0.5.0', notes: undefined as unknown as string });
    expect(await first).toBe('available');
    expect(await second).toBe('available');
    expect(controller.getSnapshot()).toEqual({ phase: 'offered', version: '0.5.0', notes: '', percent: 0 });
  });

  test('a failed or empty check changes nothing; outside "idle" the adapter is not asked', async () => {
    const { adapter, checks } = fakeAdapter();
    const controller = createUpdateController(adapter);
    const before = controller.getSnapshot();
    const failed = controller.checkNow();
    checks[0].reject(new Error('offline'));
    expect(await failed).toBe('error');
    const empty = controller.checkNow();
    checks[1].resolve(null);
    expect(await empty).toBe('up-to-date');
    expect(controller.getSnapshot()).toBe(before);

    const found = controller.checkNow();
    checks[2].resolve(offer);
    await found;
    expect(await controller.checkNow()).toBe('available');
    expect(adapter.check).toHaveBeenCalledTimes(3);
  });

  test('a check that throws at once answers "error", and the next check asks the adapter again', async () => {
    const { adapter, checks } = fakeAdapter();
    vi.mocked(adapter.check).mockImplementationOnce(() => {
      throw new Error('no bridge');
    });
    const controller = createUpdateController(adapter);
    expect(await controller.checkNow()).toBe('error');
    const found = controller.checkNow();
    expect(adapter.check).toHaveBeenCalledTimes(2);
    checks[0].resolve(offer);
    expect(await found).toBe('available');
    expect(controller.getSnapshot().phase).toBe('offered');
  });

  test('the snapshot keeps its identity until a change, and listeners hear every change in order', async () => {
    const { adapter, checks } = fakeAdapter();
    const controller = createUpdateController(adapter);
    const heard: string[] = [];
    controller.subscribe(() => heard.push(`a:${controller.getSnapshot().phase}`));
    const off = controller.subscribe(() => heard.push(`b:${controller.getSnapshot().phase}`));
    const a = controller.getSnapshot();
    expect(controller.getSnapshot()).toBe(a);
    const found = controller.checkNow();
    checks[0].resolve(offer);
    await found;
    expect(controller.getSnapshot()).not.toBe(a);
    off();
    controller.dismiss();
    expect(heard).toEqual(['a:offered', 'b:offered', 'a:idle']);
    expect(controller.getSnapshot()).toEqual({ phase: 'idle', version: null, notes: '', percent: 0 });
  });
});

describe('schedule', () => {
  const schedule = { checkSchedule: { initialDelayMs: 10_000, intervalMs: 14_400_000 } };

  test('no check before 10 s, one at 10 s, the next 4 hours later; a second start adds no timer', async () => {
    const { adapter, checks } = fakeAdapter();
    const controller = createUpdateController(adapter, schedule);
    controller.startSchedule();
    controller.startSchedule();
    await vi.advanceTimersByTimeAsync(9_999);
    expect(adapter.check).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(adapter.check).toHaveBeenCalledTimes(1);
    checks[0].resolve(null);
    await vi.advanceTimersByTimeAsync(14_400_000 - 1);
    expect(adapter.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(adapter.check).toHaveBeenCalledTimes(2);
    controller.dispose();
  });

  test('dispose before 10 s means no check at all; without a schedule nothing starts', async () => {
    const { adapter } = fakeAdapter();
    const scheduled = createUpdateController(adapter, schedule);
    scheduled.startSchedule();
    await vi.advanceTimersByTimeAsync(5_000);
    scheduled.dispose();
    createUpdateController(adapter).startSchedule();
    await vi.advanceTimersByTimeAsync(30_000_000);
    expect(adapter.check).not.toHaveBeenCalled();
  });

  test('a scheduled check while the dialog is open asks nothing', async () => {
    const { adapter, checks } = fakeAdapter();
    const controller = createUpdateController(adapter, schedule);
    controller.startSchedule();
    await vi.advanceTimersByTimeAsync(10_000);
    checks[0].resolve(offer);
    await flush();
    expect(controller.getSnapshot().phase).toBe('offered');
    await vi.advanceTimersByTimeAsync(14_400_000);
    expect(adapter.check).toHaveBeenCalledTimes(1);
    controller.dispose();
  });
});

describe('downloads', () => {
  async function offered(adapter: UpdateAdapter, checks: Deferred<UpdateOffer | null>[], options = {}) {
    const controller = createUpdateController(adapter, options);
    const found = controller.checkNow();
    checks[checks.length - 1].resolve(offer);
    await found;
    return controller;
  }

  test('percentages are clamped while downloading; success gives "ready" at 100 and restart asks the adapter', async () => {
    const { adapter, checks, downloads } = fakeAdapter();
    const controller = await offered(adapter, checks);
    controller.installAndRelaunch();
    controller.accept();
    controller.accept();
    expect(adapter.downloadAndInstall).toHaveBeenCalledTimes(1);
    expect(controller.getSnapshot()).toMatchObject({ phase: 'downloading', version: '0.5.0', notes: offer.notes, percent: 0 });
    downloads[0].onPercent(42.9);
    expect(controller.getSnapshot().percent).toBe(42);
    downloads[0].onPercent(180);
    expect(controller.getSnapshot().percent).toBe(99);
    controller.dismiss();
    controller.retry();
    expect(controller.getSnapshot().phase).toBe('downloading');
    downloads[0].done.resolve();
    await flush();
    expect(controller.getSnapshot()).toMatchObject({ phase: 'ready', percent: 100 });
    downloads[0].onPercent(10);
    expect(controller.getSnapshot().percent).toBe(100);
    expect(adapter.relaunches).toBe(0);
    controller.installAndRelaunch();
    expect(adapter.relaunches).toBe(1);
    expect(controller.getSnapshot().phase).toBe('ready');
  });

  test('a failure keeps the percent and offers retry of the same offer; dismiss returns to idle', async () => {
    const { adapter, checks, downloads } = fakeAdapter();
    const controller = await offered(adapter, checks);
    controller.accept();
    downloads[0].onPercent(30);
    downloads[0].done.reject(new Error('signature mismatch'));
    await flush();
    expect(controller.getSnapshot()).toMatchObject({ phase: 'error', percent: 30, version: '0.5.0' });
    controller.accept();
    expect(adapter.downloadAndInstall).toHaveBeenCalledTimes(1);
    controller.retry();
    expect(controller.getSnapshot()).toMatchObject({ phase: 'downloading', percent: 0 });
    expect(adapter.downloadAndInstall).toHaveBeenCalledTimes(2);
    downloads[1].done.reject(new Error('again'));
    await flush();
    controller.dismiss();
    expect(controller.getSnapshot()).toEqual({ phase: 'idle', version: null, notes: '', percent: 0 });
    controller.retry();
    expect(adapter.downloadAndInstall).toHaveBeenCalledTimes(2);
  });

  test('"Later" in "ready" closes the dialog without restarting', async () => {
    const { adapter, checks, downloads } = fakeAdapter();
    const controller = await offered(adapter, checks);
    controller.accept();
    downloads[0].done.resolve();
    await flush();
    controller.dismiss();
    expect(controller.getSnapshot().phase).toBe('idle');
    expect(adapter.relaunches).toBe(0);
  });

  test('two controllers over one adapter share one download; the joiner stays at 0 until both are ready', async () => {
    const { adapter, checks, downloads } = fakeAdapter();
    const one = await offered(adapter, checks);
    const two = await offered(adapter, checks);
    one.accept();
    two.accept();
    expect(adapter.downloadAndInstall).toHaveBeenCalledTimes(1);
    downloads[0].onPercent(60);
    expect(one.getSnapshot().percent).toBe(60);
    expect(two.getSnapshot().percent).toBe(0);
    downloads[0].done.resolve();
    await flush();
    expect([one.getSnapshot().phase, two.getSnapshot().phase]).toEqual(['ready', 'ready']);

    // Settled downloads leave the table: the next start runs a download of its own.
    const three = await offered(adapter, checks);
    three.accept();
    expect(adapter.downloadAndInstall).toHaveBeenCalledTimes(2);
  });

  test('without deduplication every start asks the adapter', async () => {
    const { adapter, checks } = fakeAdapter();
    const one = await offered(adapter, checks, { dedupeDownloads: false });
    const two = await offered(adapter, checks, { dedupeDownloads: false });
    one.accept();
    two.accept();
    expect(adapter.downloadAndInstall).toHaveBeenCalledTimes(2);
  });

  test('a download that throws at once still ends in "error"', async () => {
    const { adapter, checks } = fakeAdapter();
    adapter.downloadAndInstall = () => {
      throw new Error('no bridge');
    };
    const controller = await offered(adapter, checks);
    controller.accept();
    await flush();
    expect(controller.getSnapshot().phase).toBe('error');
  });
});
