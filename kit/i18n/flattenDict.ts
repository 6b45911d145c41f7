export interface DictTree {
  readonly [key: string]: unknown;
}

function isPlainRecord(value: unknown): value is DictTree {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Turns a nested dictionary into dotted keys; only texts are kept. */
export function flattenDict(
  tree: DictTree,
  prefix = '',
  out: Record<string, string> = {},
): Record<string, string> {
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix === '' ? key : `${prefix}.${key}`;
    if (isPlainRecord(value)) flattenDict(value, path, out);
    else if (typeof value === 'string') out[path] = value;
  }
  return out;
}
