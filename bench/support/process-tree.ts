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

/** The first number after `field` in one of each process's /proc files, summed over the processes, in MiB. */
function sumOver(pids: number[], file: 'status' | 'smaps_rollup', field: RegExp): number {
  let kib = 0;
  for (const pid of pids) {
    try {
      const match = field.exec(readFileSync(`/proc/${pid}/${file}`, 'utf8'));
      kib += match ? Number(match[1]) : 0;
    } catch {
      // ended meanwhile
    }
  }
  return kib / 1024;
}

const PSS = /^Pss:\s+(\d+)/m;
export const treeRssMiB = (root: number): number => sumOver(processTree(root), 'status', /VmRSS:\s+(\d+)/);
export const treePssMiB = (root: number): number => sumOver(processTree(root), 'smaps_rollup', PSS);
/** The process's own share, without what it started. */
export const processPssMiB = (pid: number): number => sumOver([pid], 'smaps_rollup', PSS);

/** CPU time, user and system, that the tree's live processes and their ended children have used so far, in seconds. */
export function treeCpuSeconds(root: number): number {
  let ticks = 0;
  for (const pid of processTree(root)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      // Fields after the command, from the state on: utime, stime, cutime and cstime are the 12th to 15th.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += fields.slice(11, 15).reduce((sum, field) => sum + Number(field), 0);
    } catch {
      // ended meanwhile
    }
  }
  return ticks / CLOCK_TICKS;
}
