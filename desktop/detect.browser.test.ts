import { afterEach, expect, test } from 'vitest';
import { isDesktop } from './detect';

const global = window as unknown as { __MORWICK__?: unknown };

afterEach(() => {
  delete global.__MORWICK__;
});

test('follows the bridge object on every call', () => {
  expect(isDesktop()).toBe(false);
  global.__MORWICK__ = Object.freeze({ invoke: () => Promise.resolve(null) });
  expect(isDesktop()).toBe(true);
  delete global.__MORWICK__;
  expect(isDesktop()).toBe(false);
});

test('is false inside a worker, even one carrying the bridge name', async () => {
  const worker = new Worker(new URL('./detect-probe.worker.ts', import.meta.url), { type: 'module' });
  const answer = await new Promise((resolve) => (worker.onmessage = (e) => resolve(e.data)));
  worker.terminate();
  expect(answer).toBe(false);
});
