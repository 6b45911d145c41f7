import { pageStorage, readStored, writeStored, type KeyValueStore } from '../storage';

export type ThemePref = 'system' | 'light' | 'dark';

export const THEME_PREFS: readonly ThemePref[] = ['system', 'light', 'dark'];

export const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

export const KIT_THEME_KEY = 'qzk.theme';

/** The parts of a MediaQueryList the controller uses; either listener style may be missing. */
export interface MediaQuerySource {
  readonly matches: boolean;
  addEventListener?(type: 'change', listener: () => void): void;
  removeEventListener?(type: 'change', listener: () => void): void;
  addListener?(listener: () => void): void;
  removeListener?(listener: () => void): void;
}

export interface ThemeControllerOptions {
  storageKey?: string;
  /** Present but empty: nothing is read or kept. */
  storage?: KeyValueStore | null;
  /** Present but empty: there is no media matching, so "system" means dark. */
  matchMedia?: ((query: string) => MediaQuerySource | null | undefined) | null;
  /** Present but empty: there is no root element to mark. */
  document?: Document | null;
}

export interface ThemeController {
  getPref(): ThemePref;
  setPref(pref: string): void;
  subscribe(listener: () => void): () => void;
  isDark(): boolean;
  apply(): void;
  /** Applies the mark and follows the system; returns the function that stops following. */
  init(): () => void;
}

const LIGHT_CLASS = 'light';

export function isThemePref(value: unknown): value is ThemePref {
  return typeof value === 'string' && (THEME_PREFS as readonly string[]).includes(value);
}

function pageMatchMedia(): ThemeControllerOptions['matchMedia'] {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return undefined;
  return (query) => window.matchMedia(query);
}

function pageDocument(): Document | undefined {
  return typeof document === 'undefined' ? undefined : document;
}

export function createThemeController(options: ThemeControllerOptions = {}): ThemeController {
  const storageKey = options.storageKey ?? KIT_THEME_KEY;
  const storage = 'storage' in options ? options.storage : pageStorage();
  const matchMedia = 'matchMedia' in options ? options.matchMedia : pageMatchMedia();
  const doc = 'document' in options ? options.document : pageDocument();
  const listeners = new Set<() => void>();
  const stored = readStored(storage, storageKey);
  let pref: ThemePref = isThemePref(stored) ? stored : 'system';
  let stopFollowing: (() => void) | null = null;

  const query = (): MediaQuerySource | null => {
    if (!matchMedia) return null;
    try {
      return matchMedia(DARK_SCHEME_QUERY) ?? null;
    } catch {
      return null;
    }
  };
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  const isDark = () => pref === 'dark' || (pref === 'system' && (query()?.matches ?? true));
  const apply = () => {
    doc?.documentElement?.classList.toggle(LIGHT_CLASS, !isDark());
  };

  return {
    getPref: () => pref,
    setPref(next) {
      if (!isThemePref(next)) return;
      pref = next;
      notify();
      writeStored(storage, storageKey, next);
      apply();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    isDark,
    apply,
    init() {
      apply();
      if (stopFollowing) return stopFollowing;
      const media = query();
      if (!media) return () => {};
      const onChange = () => {
        if (pref !== 'system') return;
        apply();
        notify();
      };
      let detach: () => void;
      if (typeof media.addEventListener === 'function') {
        media.addEventListener('change', onChange);
        detach = () => media.removeEventListener?.('change', onChange);
      } else if (typeof media.addListener === 'function') {
        media.addListener(onChange);
        detach = () => media.removeListener?.(onChange);
      } else {
        return () => {};
      }
      const stop = () => {
        detach();
        if (stopFollowing === stop) stopFollowing = null;
      };
      stopFollowing = stop;
      return stop;
    },
  };
}
