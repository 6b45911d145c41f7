// The programs the desktop program starts for the user (the file manager on the log folder, the
// handler of a link) and its own restart get the environment the user gave it, no more and no
// less: the allocator variables the program sets for the web engine's processes stay with those,
// while the user's own allocator variables take the program's place and reach everything. The
// programs started for the user start as from the user's shell, nothing blocked or ignored, and a
// link reaches its handler only well-formed and encoded.
import { readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { pageInvoke, programPath, startProgram, until } from './desktop-program';
import { shellWord } from '../test-support/shell-word';

const ALLOCATOR = ['MALLOC_MMAP_THRESHOLD_', 'MALLOC_TRIM_THRESHOLD_', 'GLIBC_TUNABLES'];

type Environment = Map<string, string>;

function parseEnvironment(text: string, separator: string): Environment {
  const entries = text.split(separator).filter((e) => e.includes('='));
  return new Map(entries.map((e) => [e.slice(0, e.indexOf('=')), e.slice(e.indexOf('=') + 1)]));
}

function environmentOf(pid: number): Environment {
  try {
    return parseEnvironment(readFileSync(`/proc/${pid}/environ`, 'utf8'), '\0');
  } catch {
    return new Map();
  }
}

const allocatorPart = (env: Environment) => Object.fromEntries(ALLOCATOR.filter((n) => env.has(n)).map((n) => [n, env.get(n)]));

/** The processes that run with `mark` in their environment: the program, its web engine's processes, what it started. */
function marked(mark: string): number[] {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((pid) => environmentOf(pid).get('E2E_MARK') === mark);
}

const commandLine = (pid: number) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return '';
  }
};
const isProgram = (pid: number) => {
  try {
    return readlinkSync(`/proc/${pid}/exe`) === realpathSync(programPath());
  } catch {
    return false;
  }
};
const threads = (pid: number) => {
  try {
    return Number(/^Threads:\s+(\d+)$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
};
const parentOf = (pid: number) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return 0;
  }
};
const descendsFrom = (pid: number, root: number): boolean => pid > 1 && (parentOf(pid) === root || descendsFrom(parentOf(pid), root));
/** The web engine's processes under the program `root` (its zygotes, and the renderer forked from one), once the page has its renderer. */
const engineOf = (root: number, mark: string) =>
  until(
    async () => {
      const engine = marked(mark).filter((pid) => commandLine(pid).includes('QtWebEngineProcess') && descendsFrom(pid, root));
      return engine.some((pid) => parentOf(pid) !== root) && engine;
    },
    'the web engine’s processes',
    30_000,
  );

/** The variables of `env` that have a value, as a started program receives them. */
const given = (env: NodeJS.ProcessEnv): Environment =>
  new Map(Object.entries(env).filter((e): e is [string, string] => e[1] !== undefined));

// The C library's own signals (32 and 33, below SIGRTMIN), which its spawn leaves ignored in the child.
const LIBC_SIGNALS = (1n << 31n) | (1n << 32n);

interface Started {
  environment: Environment;
  argument: string;
  blocked: bigint;
  ignored: bigint;
}

/**
 * A stand-in for xdg-open that records, one folder per start, the environment it was given, its
 * argument and its signal mask and ignored signals. An awk script: a shell clears its mask as it
 * starts, and what the shell it runs then reads of awk's is what awk was started with.
 */
const recorder = (bin: string) => `#!/usr/bin/awk -f
BEGIN {
  while ((getline line < "/proc/self/status") > 0) if (line ~ /^Sig(Blk|Ign):/) signals = signals line "\\n"
  system("d=" ${JSON.stringify(shellWord(bin))} "/started.$PPID; mkdir \\"$d.tmp\\" && cat /proc/$PPID/environ > \\"$d.tmp/environ\\" && cat /proc/$PPID/cmdline > \\"$d.tmp/cmdline\\" && printf '" signals "' > \\"$d.tmp/signals\\" && mv \\"$d.tmp\\" \\"$d\\"")
}
`;

async function readStarted(folder: string): Promise<Started> {
  const environment = parseEnvironment(await readFile(join(folder, 'environ'), 'utf8'), '\0');
  const argument = (await readFile(join(folder, 'cmdline'), 'utf8')).split('\0').slice(3, -1).join('\0');
  const signals = await readFile(join(folder, 'signals'), 'utf8');
  const mask = (name: string) => BigInt('0x' + (new RegExp(`^${name}:\\s*([0-9a-f]+)$`, 'm').exec(signals)?.[1] ?? 'ffffffffffffffff'));
  return { environment, argument, blocked: mask('SigBlk'), ignored: mask('SigIgn') };
}

// Addresses the page hands over: the handler gets the encoded form, characters a link's href may
// keep (a stray "%", "<", "|") encoded too; one that is no address is refused with the parser's
// complaint, and nothing is started.
const ADDRESSES = [
  { url: 'https://example.com/a?b=1', handed: 'https://example.com/a?b=1' },
  { url: 'https://example.com/ä?q=ü', handed: 'https://example.com/%C3%A4?q=%C3%BC' },
  { url: 'https://example.com/%zz', handed: 'https://example.com/%25zz' },
  { url: 'https://example.com/<b>?q=a|b', handed: 'https://example.com/%3Cb%3E?q=a%7Cb' },
  { url: 'https://[::1/', refused: "malformed url (Expected ']' to match '[' in hostname)" },
];

const cases = [
  { name: 'no allocator variable of the user', user: {} as Record<string, string>, engineHasOwn: true },
  { name: 'the user sets the trim threshold', user: { MALLOC_TRIM_THRESHOLD_: '4096' }, engineHasOwn: false },
  { name: 'the user sets glibc tunables', user: { GLIBC_TUNABLES: 'glibc.malloc.arena_max=4' }, engineHasOwn: false },
];

test.each(cases)('$name: started programs see the user’s environment, the web engine the program’s setting', async ({ user, engineHasOwn }) => {
  const sandbox = await mkdtemp(join(tmpdir(), 'zentrova-started-'));
  const bin = join(sandbox, 'bin');
  await mkdir(bin);
  await writeFile(join(bin, 'xdg-open'), recorder(bin));
  await chmod(join(bin, 'xdg-open'), 0o755);
  const mark = `${process.pid}-${Date.now()}`;
  const app = await startProgram({
    home: sandbox,
    env: { PATH: `${bin}:${process.env.PATH ?? '/usr/bin:/bin'}`, E2E_MARK: mark, ...user },
    ready: () => document.readyState === 'complete' && '__MORWICK__' in window,
  });
  const users = given(app.env);
  const expectEngine = (env: Environment) => {
    if (engineHasOwn) {
      expect(Number(env.get('MALLOC_MMAP_THRESHOLD_'))).toBeGreaterThan(0);
      expect(env.has('GLIBC_TUNABLES')).toBe(false);
    } else {
      expect(allocatorPart(env)).toEqual(user);
    }
  };
  let restarted: number | undefined;
  try {
    for (const pid of await engineOf(app.child.pid!, mark)) expectEngine(environmentOf(pid));

    expect(await pageInvoke(app.page, 'open_log_dir')).toEqual({ ok: true });
    for (const address of ADDRESSES) {
      const answer = await pageInvoke(app.page, 'plugin:opener|open_url', { url: address.url });
      expect(answer, address.url).toEqual(address.refused ? { error: `Failed to open url ${address.url}: ${address.refused}` } : { ok: null });
    }
    const handed = ADDRESSES.flatMap((a) => (a.handed ? [a.handed] : []));
    const started = async () => (await readdir(bin)).filter((n) => /^started\.\d+$/.test(n));
    await until(async () => (await started()).length === 1 + handed.length, 'the started programs', 15_000);
    const seen = await Promise.all((await started()).map((n) => readStarted(join(bin, n))));
    expect(seen.map((s) => s.argument).sort()).toEqual([join(sandbox, 'data', 'com.morwick.app', 'logs'), ...handed].sort());
    for (const s of seen) {
      expect(s.environment).toEqual(users);
      expect(s.blocked).toBe(0n);
      expect(s.ignored & ~LIBC_SIGNALS).toBe(0n);
    }

    // Restart: the next start is given the user's environment and sets its own again.
    await app.page.evaluate(() => {
      const native = (window as unknown as { __MORWICK__: { invoke(c: string, a: unknown): Promise<unknown> } }).__MORWICK__;
      setTimeout(() => void native.invoke('plugin:process|restart', {}), 50);
    });
    expect(await app.exited).toEqual({ code: 0, signal: null });
    restarted = await until(async () => marked(mark).find((pid) => pid !== app.child.pid && isProgram(pid) && threads(pid) > 1), 'the restarted program', 30_000);
    expect(environmentOf(restarted)).toEqual(users);
    for (const pid of await engineOf(restarted, mark)) expectEngine(environmentOf(pid));
  } finally {
    if (restarted) {
      process.kill(restarted, 'SIGTERM');
      const gone = restarted;
      await until(async () => !isProgram(gone), 'the restarted program to end', 15_000).catch(() => process.kill(gone, 'SIGKILL'));
    }
    await app.stop('SIGKILL');
    // A started program may still be writing its record.
    await rm(sandbox, { recursive: true, force: true, maxRetries: 5 });
  }
}, 120_000);
