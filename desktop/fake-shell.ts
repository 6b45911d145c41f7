// An in-memory stand-in for the shell's folder picker, file system and path join, for tests
// of the page side. It records every command and how many were in flight at once.
import path from 'node:path';

export type FakeTree = { [name: string]: FakeTree | Uint8Array };

export interface FakeShell {
  invoke(command: string, args?: Record<string, unknown>, options?: { body?: Uint8Array; headers?: Record<string, string> }): Promise<unknown>;
  /** Answers for the next folder pickers, in order (null = cancelled). */
  pickerAnswers: (string | null)[];
  pickerOptions: unknown[];
  written: Map<string, Uint8Array>;
  calls: string[];
  maxInFlight: number;
  failOn?: (command: string, path: string) => string | undefined;
  /** Entries listed as something other than a plain file: a symbolic link or a special file (a pipe). */
  kinds: Map<string, 'symlink' | 'special'>;
  /** Messages sent with debug_log. */
  logged: string[];
}

export function fakeShell(root: string, tree: FakeTree): FakeShell {
  let inFlight = 0;
  const lookup = (p: string): FakeTree | Uint8Array | undefined => {
    const rel = path.posix.relative(root, p);
    if (rel.startsWith('..')) return undefined;
    let node: FakeTree | Uint8Array | undefined = tree;
    for (const part of rel.split('/').filter(Boolean)) {
      if (node === undefined || node instanceof Uint8Array) return undefined;
      node = node[part];
    }
    return node;
  };
  const shell: FakeShell = {
    pickerAnswers: [],
    pickerOptions: [],
    written: new Map(),
    calls: [],
    maxInFlight: 0,
    kinds: new Map(),
    logged: [],
    async invoke(command, args = {}, options = {}) {
      inFlight += 1;
      shell.maxInFlight = Math.max(shell.maxInFlight, inFlight);
      try {
        await new Promise((r) => setTimeout(r, 0));
        const target = String(args.path ?? (options.headers?.path !== undefined ? decodeURIComponent(options.headers.path) : ''));
        shell.calls.push(`${command} ${target}`.trim());
        const failure = shell.failOn?.(command, target);
        if (failure !== undefined) throw failure;
        switch (command) {
          case 'plugin:dialog|open':
            shell.pickerOptions.push(args.options);
            return shell.pickerAnswers.shift() ?? null;
          case 'plugin:path|join':
            // like the shell: an absolute part replaces what came before, ".." is resolved
            return path.posix.normalize(
              (args.paths as string[]).reduce((acc, part) => (part.startsWith('/') || acc === '' ? part : `${acc}/${part}`), ''),
            );
          case 'plugin:fs|read_dir': {
            const node = lookup(target);
            if (node === undefined || node instanceof Uint8Array) throw `not a folder: ${target}`;
            return Object.entries(node).map(([name, v]) => {
              const kind = shell.kinds.get(name);
              return {
                name,
                isDirectory: kind === undefined && !(v instanceof Uint8Array),
                isFile: kind === undefined && v instanceof Uint8Array,
                isSymlink: kind === 'symlink',
              };
            });
          }
          case 'plugin:fs|exists': {
            // like the shell: true or false, or asked for the kind, what is there
            const node = shell.written.get(target) ?? lookup(target);
            if (args.kind !== true) return node !== undefined;
            if (node === undefined) return null;
            return node instanceof Uint8Array ? 'file' : 'directory';
          }
          case 'plugin:fs|read_file': {
            const node = lookup(target);
            if (!(node instanceof Uint8Array)) throw `not a file: ${target}`;
            return Array.from(node);
          }
          case 'debug_log':
            shell.logged.push(String(args.msg));
            return null;
          case 'plugin:fs|write_file':
            shell.written.set(target, options.body ?? new Uint8Array());
            return null;
          default:
            throw `unknown command ${command}`;
        }
      } finally {
        inFlight -= 1;
      }
    },
  };
  return shell;
}
