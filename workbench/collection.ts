// The program's web engine offers the page its collector (`gc`); a plain browser does not. The bytes of
// a dropped output live in the program's own process, out of sight of the page's collector, which on an
// idle page may not run for minutes, so the page asks for a collection when it lets go of bytes.

type Collect = () => void;

let due = false;

/** Collects once, after the task that let go of bytes and the render it started are done. */
export function collectSoon(): void {
  const collect = (globalThis as { gc?: unknown }).gc;
  if (typeof collect !== 'function' || due) return;
  due = true;
  setTimeout(() => {
    due = false;
    (collect as Collect)();
  }, 0);
}
