// Shared by the canvas editor's browser tests: the real-mouse command, polling, and a fresh
// container with its React root for each test.
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, expect } from 'vitest';
import { i18n } from '../../kit';

declare module 'vitest/browser' {
  interface BrowserCommands {
    pointer(steps: { type: 'move' | 'down' | 'up'; x: number; y: number }[]): Promise<void>;
  }
}

i18n.setLang('en');
export const t = (key: string, values?: Record<string, string | number>) => i18n.t(key, values);
export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export async function until(check: () => boolean, timeout = 20000) {
  const end = performance.now() + timeout;
  while (!check() && performance.now() < end) await sleep(20);
  expect(check()).toBe(true);
}

// Live bindings: each test sees the root and container made for it.
export let root: Root;
export let container: HTMLDivElement;

/** Gives every test of the calling file a fixed container styled by `cssText`, removed afterwards. */
export function containerPerTest(cssText: string): void {
  beforeEach(() => {
    container = document.createElement('div');
    container.style.cssText = cssText;
    document.body.appendChild(container);
    root = createRoot(container);
  });
  afterEach(() => {
    root.unmount();
    container.remove();
  });
}
