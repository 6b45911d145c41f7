// A worker's side of the life watch (`watchWorkerLife` on the page): the worker holds a lock named
// after itself for its whole life, so the page learns from the lock's release that it is gone.
import type { WorkerAlive } from './protocol';

/**
 * Takes the life lock and says so; resolves once it is held (or when there are no locks), so a worker
 * that answers only after it never dies on a request the page cannot notice.
 */
export function holdLifeLock(scope: DedicatedWorkerGlobalScope): Promise<void> {
  const locks = scope.navigator.locks as LockManager | undefined;
  if (!locks || !scope.name) return Promise.resolve();
  return new Promise<void>((held) => {
    locks
      .request(scope.name, () => {
        scope.postMessage({ alive: true } satisfies WorkerAlive);
        held();
        return new Promise<never>(() => {});
      })
      .catch(() => held());
  });
}
