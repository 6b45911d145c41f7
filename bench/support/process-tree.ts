// Memory of a process and everything it started, summed from /proc.
import { readdirSync, readFileSync } from 'node:fs';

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

/** The first number after `field` in one of each process's /proc files, summed over the tree, in MiB. */
function sumOverTree(root: number, file: 'status' | 'smaps_rollup', field: RegExp): number {
  let kib = 0;
  for (const pid of processTree(root)) {
    try {
      const match = field.exec(readFileSync(`/proc/${pid}/${file}`, 'utf8'));
      kib += match ? Number(match[1]) : 0;
    } catch {
      // ended meanwhile
    }
  }
  return kib / 1024;
}

export const treeRssMiB = (root: number): number => sumOverTree(root, 'status', /VmRSS:\s+(\d+)/);
export const treePssMiB = (root: number): number => sumOverTree(root, 'smaps_rollup', /^Pss:\s+(\d+)/m);
