import { describe, expect, test, vi } from 'vitest';
import { createThemeController, DARK_SCHEME_QUERY, type MediaQuerySource, type ThemeControllerOptions } from './createThemeController';
import type { KeyValueStore } from '../storage';

/** A system colour scheme that a test can flip, counting attached change listeners. */
function fakeSystem(dark: boolean) {
  const listeners = new Set<() => void>();
  const media: MediaQuerySource = {
    get matches() {
      return dark;
    },
    addEventListener: (_type, listener) => void listeners.add(listener),
    removeEventListener: (_type, listener) => void listeners.delete(listener),
  };
  const matchMedia = vi.fn((query: string) => (query === DARK_SCHEME_QUERY ? media : null));
  return {
    matchMedia,
    listeners,
    set(next: boolean) {
      dark = next;
      for (const listener of [...listeners]) listener();
    },
  };
}

/** Just the root element's class list, which is all the controller touches. */
function fakeDocument(...classes: string[]) {
  const list = new Set(classes);
  const classList = {
    toggle: (name: string, force?: boolean) => {
      const on = force ?? !list.has(name);
      if (on) list.add(name);
      else list.delete(name);
      return on;
    },
    contains: (name: string) => list.has(name),
  };
  return { doc: { documentElement: { classList } } as unknown as Document, list };
}

function store(initial: Record<string, string> = {}): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (key) => data.get(key) ?? null, setItem: (key, value) => void data.set(key, value) };
}

const KEY = 'app:theme';

function controller(stored: string | undefined, systemDark: boolean, extra: ThemeControllerOptions = {}) {
  const system = fakeSystem(systemDark);
  const { doc, list } = fakeDocument('other');
  const storage = store(stored === undefined ? {} : { [KEY]: stored });
  const theme = createThemeController({ storageKey: KEY, storage, matchMedia: system.matchMedia, document: doc, ...extra });
  return { theme, system, list, storage };
}

describe('resolution', () => {
  test.each<[string | undefined, boolean, string, boolean]>([
    ['light', true, 'light', false],
    ['dark', false, 'dark', true],
    ['system', false, 'system', false],
    ['system', true, 'system', true],
    [undefined, false, 'system', false],
    ['Dark', false, 'system', false],
    ['auto', true, 'system', true],
    ['', false, 'system', false],
  ])('stored %j with a dark system %s: preference %s, dark %s', (stored, systemDark, pref, dark) => {
    const { theme, list } = controller(stored, systemDark);
    expect(theme.getPref()).toBe(pref);
    expect(theme.isDark()).toBe(dark);
    expect(list.has('light')).toBe(false);
    theme.init();
    expect(list.has('light')).toBe(!dark);
    expect(list.has('other')).toBe(true);
  });

  test.each<[string, ThemeControllerOptions]>([
    ['no media matching', { matchMedia: null }],
    ['media matching that gives nothing', { matchMedia: () => null }],
    ['media matching that throws', { matchMedia: () => { throw new Error('nope'); } }],
  ])('under "system" with %s the page is dark and init is harmless', (_name, extra) => {
    const { theme, list } = controller('system', false, extra);
    expect(theme.isDark()).toBe(true);
    const stop = theme.init();
    expect(list.has('light')).toBe(false);
    expect(stop).not.toThrow();
    theme.setPref('light');
    expect(list.has('light')).toBe(true);
  });

  test('storage that throws: starts as system, choices work but are not kept', () => {
    const throwing: KeyValueStore = {
      getItem: () => { throw new Error('SecurityError'); },
      setItem: () => { throw new Error('QuotaExceededError'); },
    };
    const { theme, list } = controller(undefined, false, { storage: throwing });
    expect(theme.getPref()).toBe('system');
    theme.init();
    expect(() => theme.setPref('dark')).not.toThrow();
    expect(theme.getPref()).toBe('dark');
    expect(list.has('light')).toBe(false);
  });

  test('no document: preference is still kept, stored and reported', () => {
    const { theme, storage } = controller('dark', false, { document: null });
    theme.init();
    theme.setPref('light');
    expect(theme.getPref()).toBe('light');
    expect(storage.data.get(KEY)).toBe('light');
    expect(theme.isDark()).toBe(false);
  });

  test('without a key the kit default key is used', () => {
    const storage = store({ 'qzk.theme': 'light' });
    expect(createThemeController({ storage, matchMedia: null, document: null }).getPref()).toBe('light');
  });
});

describe('setPref', () => {
  test('notifies in order (also unchanged) before storing, then marks', () => {
    const { theme, list, storage } = controller('system', true);
    const calls: string[] = [];
    theme.subscribe(() => calls.push(`a:${theme.getPref()}:${storage.data.get(KEY)}:${list.has('light')}`));
    const stop = theme.subscribe(() => calls.push('b'));
    theme.setPref('light');
    theme.setPref('light');
    stop();
    theme.setPref('dark');
    expect(calls).toEqual(['a:light:system:false', 'b', 'a:light:light:true', 'b', 'a:dark:light:true']);
    expect(storage.data.get(KEY)).toBe('dark');
    expect(list.has('light')).toBe(false);
  });

  test.each(['blue', 'Dark', '', 'auto'])('%j changes nothing and notifies nobody', (pref) => {
    const { theme, list, storage } = controller('light', true);
    theme.init();
    const listener = vi.fn();
    theme.subscribe(listener);
    theme.setPref(pref);
    expect(theme.getPref()).toBe('light');
    expect(listener).not.toHaveBeenCalled();
    expect(storage.data.get(KEY)).toBe('light');
    expect(list.has('light')).toBe(true);
  });
});

describe('following the system', () => {
  test('under "system" a change re-marks and notifies once; under a fixed choice it is ignored', () => {
    const { theme, system, list } = controller('system', false);
    theme.init();
    const listener = vi.fn();
    theme.subscribe(listener);
    expect(list.has('light')).toBe(true);
    system.set(true);
    expect(list.has('light')).toBe(false);
    expect(listener).toHaveBeenCalledTimes(1);

    theme.setPref('dark');
    listener.mockClear();
    system.set(false);
    expect(list.has('light')).toBe(false);
    expect(listener).not.toHaveBeenCalled();

    theme.setPref('system');
    expect(list.has('light')).toBe(true);
  });

  test('a second init adds no listener; stop detaches; init again attaches anew', () => {
    const { theme, system } = controller('system', true);
    const first = theme.init();
    const second = theme.init();
    expect(second).toBe(first);
    expect(system.listeners.size).toBe(1);
    second();
    expect(system.listeners.size).toBe(0);
    theme.init();
    expect(system.listeners.size).toBe(1);
  });

  test('the older addListener form is followed too', () => {
    let dark = true;
    const listeners = new Set<() => void>();
    const legacy: MediaQuerySource = {
      get matches() {
        return dark;
      },
      addListener: (l) => void listeners.add(l),
      removeListener: (l) => void listeners.delete(l),
    };
    const { theme, list } = controller('system', true, { matchMedia: () => legacy });
    const stop = theme.init();
    dark = false;
    for (const l of [...listeners]) l();
    expect(list.has('light')).toBe(true);
    stop();
    expect(listeners.size).toBe(0);
  });
});
