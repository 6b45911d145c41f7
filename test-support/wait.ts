// Waiting in tests for what a step expects rather than for a fixed time: the machine may be loaded.
import { expect } from 'vitest';

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Polls `check` until it holds or `timeoutMs` has passed, then asserts it, naming `what` on failure. */
export async function until(check: () => boolean, what?: string, timeoutMs = 20_000): Promise<void> {
  const end = performance.now() + timeoutMs;
  while (!check() && performance.now() < end) await sleep(20);
  expect(check(), what).toBe(true);
}
