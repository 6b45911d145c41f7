// Shared by the canvas editor's browser tests: the real-mouse command and a fresh container with
// its React root for each test.
import type { Root } from 'react-dom/client';
import { beforeEach } from 'vitest';
import { i18n } from '../../kit';
import { mountRoot } from '../../test-support/mount';

declare module 'vitest/browser' {
  interface BrowserCommands {
    pointer(steps: { type: 'move' | 'down' | 'up'; x: number; y: number }[]): Promise<void>;
  }
}

i18n.setLang('en');
export const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);

// Live bindings: each test sees the root and container made for it.
export let root: Root;
export let container: HTMLDivElement;

/** Gives every test of the calling file a fixed container styled by `cssText`, removed afterwards. */
export function containerPerTest(cssText: string): void {
  beforeEach(() => {
    ({ root, container } = mountRoot({ style: cssText }));
  });
}
