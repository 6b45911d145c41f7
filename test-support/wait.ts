// Waiting in tests for what a step expects rather than for a fixed time: the machine may be loaded,
// so a wait is long and ends on the event itself. Used by the page's tests, the e2e tests and the benchmarks.

/** How long a wait lasts by default: long enough for a machine whose cores other work keeps busy. */
export const WAIT_MS = 30_000;

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface WaitOptions {
  timeoutMs?: number;
  /** Checked before each probe: once it says no, the wait fails at once (a program that ended). */
  alive?: () => boolean;
  intervalMs?: number;
}

/**
 * Polls `probe` until it yields a truthy value and returns that value; a probe that throws counts as
 * not yet. Fails naming `what` (and the probe's last error) after `timeoutMs` or once `alive` says no.
 */
export async function waitFor<T>(
  probe: () => T | undefined | null | false | Promise<T | undefined | null | false>,
  what: string,
  { timeoutMs = WAIT_MS, alive = () => true, intervalMs = 20 }: WaitOptions = {},
): Promise<T> {
  const deadline = performance.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    if (!alive()) throw new Error(`the program ended while waiting for ${what}`);
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (performance.now() > deadline) {
      const reason = lastError === undefined ? '' : ` (last: ${lastError instanceof Error ? lastError.message : String(lastError)})`;
      throw new Error(`gave up waiting for ${what} after ${timeoutMs} ms${reason}`);
    }
    await sleep(intervalMs);
  }
}

/** Polls `check` until it holds; fails naming `what` after `timeoutMs`. */
export async function until(check: () => boolean | Promise<boolean>, what = 'the condition', timeoutMs = WAIT_MS): Promise<void> {
  await waitFor(check, what, { timeoutMs });
}

/**
 * Resolves once every dialog event queued before the call (a `close`, a `cancel`) has been delivered:
 * a dialog of its own is shown and closed, and its `close` event is queued behind theirs. A check that
 * a dialog was not closed waits for this rather than for a time.
 */
export async function dialogEventsDelivered(): Promise<void> {
  const probe = document.createElement('dialog');
  document.body.append(probe);
  const closed = new Promise<void>((resolve) => probe.addEventListener('close', () => resolve(), { once: true }));
  // Opened by its attribute, so no focus moves to it.
  probe.setAttribute('open', '');
  probe.close();
  await closed;
  probe.remove();
}

/** Resolves after the reactions of promises settled before the call have run: a task queued behind them. */
export const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Resolves once `count` frames have been rendered: what a change sets off through layout, resize
 * observers and the renders they ask for has reached the page by then, however slow the machine.
 */
export async function framesRendered(count = 3): Promise<void> {
  for (let i = 0; i < count; i++) await new Promise<number>((resolve) => requestAnimationFrame(resolve));
}
