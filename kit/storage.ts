/** The part of the Web Storage interface the kit's controllers use. */
export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The page's local storage, or nothing when it is missing or access itself throws (storage disabled). */
export function pageStorage(): KeyValueStore | undefined {
  try {
    const store = (globalThis as { localStorage?: KeyValueStore }).localStorage;
    return store ?? undefined;
  } catch {
    return undefined;
  }
}

/** Reads a stored text; a missing store or a read that throws gives null. */
export function readStored(store: KeyValueStore | null | undefined, key: string): string | null {
  if (!store) return null;
  try {
    const value = store.getItem(key);
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

/** Stores a text; a missing store or a write that throws (full, disabled) is ignored. */
export function writeStored(store: KeyValueStore | null | undefined, key: string, value: string): void {
  if (!store) return;
  try {
    store.setItem(key, value);
  } catch {
    // The choice then lasts only until the page closes.
  }
}
