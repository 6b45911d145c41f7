// The real program's restart: the next process gets exactly the argument bytes this one was
// started with, Qt's own options and bytes that are not UTF-8 included.
import { readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
import { expect, test } from 'vitest';
import { programPath, startProgram, until } from './desktop-program';

/** A process's command line as the kernel holds it; undefined once it is gone (or only a zombie). */
function commandLine(pid: number): Buffer | undefined {
  try {
    const line = readFileSync(`/proc/${pid}/cmdline`);
    return line.length > 0 ? line : undefined;
  } catch {
    return undefined;
  }
}

function workingDirectory(pid: number): string | undefined {
  try {
    return readlinkSync(`/proc/${pid}/cwd`);
  } catch {
    return undefined;
  }
}

function threads(pid: number): number {
  try {
    return Number(/^Threads:\s+(\d+)$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/** The program's processes running in `folder` (the restarted one keeps its working directory). */
function startedIn(folder: string): number[] {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((pid) => workingDirectory(pid) === folder && commandLine(pid)?.subarray(0, programPath().length).toString() === programPath());
}

test('restart starts the program again with the very same argument bytes', async () => {
  const given = ['-reverse', '--keep', 'two words', 'tail'];
  // A byte that is not UTF-8 cannot pass through node's spawn; the shell adds it.
  const app = await startProgram({
    program: '/bin/sh',
    args: ['-c', 'exec "$0" "$@" "$(printf \'\\377\')"', programPath(), ...given],
  });
  const expected = Buffer.concat([
    ...[programPath(), ...given].map((a) => Buffer.from(`${a}\0`)),
    Buffer.from([0xff, 0]),
  ]);
  const home = realpathSync(app.home);
  let next = 0;
  try {
    expect(commandLine(app.child.pid!)).toEqual(expected);
    // Asked after the evaluation has answered: the program ends right away.
    await app.page.evaluate(() => {
      const native = (window as unknown as { __MORWICK__: { invoke(c: string, a: unknown): Promise<unknown> } }).__MORWICK__;
      setTimeout(() => void native.invoke('plugin:process|restart', {}), 50);
    });
    expect(await app.exited).toEqual({ code: 0, signal: null });
    next = await until(async () => startedIn(home).find((pid) => pid !== app.child.pid), 'the restarted program', 15_000);
    // Until it execs, the waiting child (one thread) still shows this process's command line.
    await until(async () => threads(next) > 1, 'the restarted program to run', 30_000);
    expect(commandLine(next)).toEqual(expected);
  } finally {
    for (const pid of next ? [next] : startedIn(home)) {
      process.kill(pid, 'SIGTERM');
      await until(async () => commandLine(pid) === undefined, 'the restarted program to end', 15_000).catch(() => process.kill(pid, 'SIGKILL'));
    }
    await app.stop('SIGKILL');
  }
}, 90_000);
