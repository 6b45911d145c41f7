// Memory of a process and everything it started, summed from /proc.
import { readdirSync, readFileSync } from 'node:fs';

// USER_HZ, the unit of /proc's CPU times on every Linux build.
const CLOCK_TICKS = 100;

/** The process and all its descendants that are alive now. */
function processTree(root: number): number[] {
  const parent = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // ended meanwhile
    }
  }
  const inTree = (pid: number): boolean => {
    for (let p: number | undefined = pid; p; p = parent.get(p)) if (p === root) return true;
    return false;
  };
  return [...parent.keys()].filter(inTree);
}

/** The first number after each of `fields` in one of each process's /proc files, summed over the fields and the processes, in MiB. */
function sumOver(pids: number[], file: 'status' | 'smaps_rollup', ...fields: RegExp[]): number {
  let kib = 0;
  for (const pid of pids) {
    try {
      const text = readFileSync(`/proc/${pid}/${file}`, 'utf8');
      for (const field of fields) kib += Number(field.exec(text)?.[1] ?? 0);
    } catch {
      // ended meanwhile
    }
  }
  return kib / 1024;
}

const PSS = /^Pss:\s+(\d+)/m;
export const treeRssMiB = (root: number): number => sumOver(processTree(root), 'status', /VmRSS:\s+(\d+)/);
export const treePssMiB = (root: number): number => sumOver(processTree(root), 'smaps_rollup', PSS);
/** What a process of the tree is: the program itself, or the web engine's `--type` of process; null once it has ended. */
function kindOf(root: number, pid: number): string | null {
  if (pid === root) return 'program';
  try {
    return /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] ?? 'other';
  } catch {
    return null;
  }
}

/** Pss in MiB of the tree's processes by kind (`kindOf`). */
export function treePssByKind(root: number): Record<string, number> {
  const byKind: Record<string, number> = {};
  for (const pid of processTree(root)) {
    const kind = kindOf(root, pid);
    if (kind !== null) byKind[kind] = (byKind[kind] ?? 0) + sumOver([pid], 'smaps_rollup', PSS);
  }
  return byKind;
}

/** The pids of the tree's processes of one kind (`kindOf`). */
export function treePidsOfKind(root: number, kind: string): number[] {
  return processTree(root).filter((pid) => kindOf(root, pid) === kind);
}

/**
 * Pss in MiB of one process by kind of mapping: the main heap ("[heap]"), shared memory (memfd and
 * /dev/shm, which the web engine hands between its processes), other anonymous memory (thread
 * arenas, the engine's own allocators, script heaps) and files.
 */
export function pssByMapping(pid: number): Record<'heap' | 'shared' | 'anonymous' | 'files', number> {
  const out = { heap: 0, shared: 0, anonymous: 0, files: 0 };
  let kind: keyof typeof out = 'anonymous';
  let smaps = '';
  try {
    smaps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return out;
  }
  for (const line of smaps.split('\n')) {
    const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (mapping) {
      const name = mapping[1];
      if (name === '[heap]') kind = 'heap';
      else if (name.startsWith('/memfd:') || name.startsWith('/dev/shm/') || name.startsWith('/SYSV')) kind = 'shared';
      else if (name === '' || name.startsWith('[')) kind = 'anonymous';
      else kind = 'files';
      continue;
    }
    const pss = /^Pss:\s+(\d+)/.exec(line);
    if (pss) out[kind] += Number(pss[1]) / 1024;
  }
  return out;
}

/**
 * Anonymous memory in MiB of Pss: every anonymous page, also those inside file mappings (a library's
 * written data, private copies), and shared memory (memfd, /dev/shm, which the web engine hands between
 * its processes; Pss counts it once across the processes that map it), without file pages, whose share
 * moves with other programs that map the same libraries.
 */
const ANONYMOUS = [/^Pss_Anon:\s+(\d+)/m, /^Pss_Shmem:\s+(\d+)/m];
/** The anonymous memory (`ANONYMOUS`) of the process and all it started. */
export const treeAnonymousMiB = (root: number): number => sumOver(processTree(root), 'smaps_rollup', ...ANONYMOUS);
/** The anonymous memory (`ANONYMOUS`) of the process alone, without what it started. */
export const processAnonymousMiB = (pid: number): number => sumOver([pid], 'smaps_rollup', ...ANONYMOUS);

/** The process's own share, without what it started. */
export const processPssMiB = (pid: number): number => sumOver([pid], 'smaps_rollup', PSS);

/** CPU seconds, user and system, of a /proc stat line; with `children` those of its ended children too. */
function statCpuSeconds(stat: string, children: boolean): number {
  // Fields after the command, from the state on: utime, stime, cutime and cstime are the 12th to 15th.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return fields.slice(11, children ? 15 : 13).reduce((sum, field) => sum + Number(field), 0) / CLOCK_TICKS;
}

/** The kinds of thread a run's CPU time is told apart by. */
export const THREAD_KINDS = ['raster', 'workers', 'page main', 'program main', 'rest'] as const;
export type ThreadKind = (typeof THREAD_KINDS)[number];
export type ThreadCpu = Record<ThreadKind, number>;

function threadKind(root: number, pid: number, tid: number, name: string, renderer: boolean): ThreadKind {
  if (name.startsWith('CompositorTileW')) return 'raster';
  if (name.startsWith('DedicatedWorker')) return 'workers';
  if (tid === pid && renderer) return 'page main';
  if (tid === root) return 'program main';
  return 'rest';
}

/** A snapshot of the tree's CPU seconds: its total (as treeCpuSeconds) and each live thread's, with its kind. */
export interface CpuSnapshot {
  total: number;
  threads: Map<number, { kind: ThreadKind; seconds: number }>;
}

export function treeCpuSnapshot(root: number): CpuSnapshot {
  const threads = new Map<number, { kind: ThreadKind; seconds: number }>();
  let total = 0;
  for (const pid of processTree(root)) {
    try {
      total += statCpuSeconds(readFileSync(`/proc/${pid}/stat`, 'utf8'), true);
      const renderer = readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const tid = Number(task);
        const stat = readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        threads.set(tid, { kind: threadKind(root, pid, tid, name, renderer), seconds: statCpuSeconds(stat, false) });
      }
    } catch {
      // ended meanwhile
    }
  }
  return { total, threads };
}

/** `later` with the threads of `earlier` that have ended since, as last seen: sampled often, a run's short-lived threads keep their kind. */
export function mergeSnapshots(earlier: CpuSnapshot, later: CpuSnapshot): CpuSnapshot {
  return { total: later.total, threads: new Map([...earlier.threads, ...later.threads]) };
}

/** The CPU seconds between two snapshots by thread kind; what threads that ended unseen used counts as rest. */
export function cpuByKind(before: CpuSnapshot, after: CpuSnapshot): ThreadCpu {
  const byKind = Object.fromEntries(THREAD_KINDS.map((kind) => [kind, 0])) as ThreadCpu;
  for (const [tid, thread] of after.threads) byKind[thread.kind] += thread.seconds - (before.threads.get(tid)?.seconds ?? 0);
  const named = THREAD_KINDS.reduce((sum, kind) => sum + byKind[kind], 0);
  byKind.rest += after.total - before.total - named;
  return byKind;
}
