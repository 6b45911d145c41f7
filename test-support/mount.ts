// Mounts React components on the test page (happy-dom or headless Chromium) and drives their
// controls as a user's input would. Shared by the tests of every area; never part of the page.
import { act, createElement, StrictMode, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { onTestFinished } from 'vitest';

/**
 * How a render reaches the page: inside `act` (happy-dom tests, which read the page right after),
 * committed at once with `flushSync`, or left to React's scheduler for a browser test that waits
 * for what it expects.
 */
export type Commit = 'act' | 'sync' | 'scheduled';

export interface MountedRoot {
  /** The element the root renders into, appended to the page's body. */
  container: HTMLDivElement;
  root: Root;
  render(ui: ReactNode): void;
  /** Unmounts the root and removes the container; once done, a further call does nothing. */
  unmount(): void;
}

/**
 * A React root on a fresh element of the page, inside StrictMode when `strict`. Made inside a test or
 * a `beforeEach`, it is unmounted when that test ends; made in `beforeAll`, it lasts until the caller
 * unmounts it.
 */
export function mountRoot({ commit = 'scheduled', style, strict = false }: { commit?: Commit; style?: string; strict?: boolean } = {}): MountedRoot {
  // React warns about every update outside `act` once this is set, so only `act` mounts set it.
  if (commit === 'act') (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  const container = document.createElement('div');
  if (style) container.style.cssText = style;
  document.body.append(container);
  const root = createRoot(container);
  const apply = (update: () => void) => (commit === 'act' ? act(update) : commit === 'sync' ? flushSync(update) : update());
  let mounted = true;
  const unmount = () => {
    if (!mounted) return;
    mounted = false;
    if (commit === 'act') act(() => root.unmount());
    else root.unmount();
    container.remove();
  };
  whenTestEnds(unmount);
  // Under StrictMode, as the page mounts in development: every effect runs, is cleaned up and runs again.
  const wrap = (ui: ReactNode) => (strict ? createElement(StrictMode, null, ui) : ui);
  return { container, root, render: (ui) => apply(() => root.render(wrap(ui))), unmount };
}

function whenTestEnds(cleanup: () => void): void {
  try {
    onTestFinished(cleanup);
  } catch {
    // Outside a test (in beforeAll): the caller unmounts.
  }
}

/** Mounts `ui` rendered inside `act`, so the page can be read right after. */
export function render(ui: ReactNode): MountedRoot {
  const view = mountRoot({ commit: 'act' });
  view.render(ui);
  return view;
}

/** Types a value into an input or picks an option of a select, firing the events React listens to. */
export function enter(element: Element | null, value: string): void {
  if (!element) throw new Error('no such control');
  const proto = element instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(element, value);
    element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
  });
}

export function click(element: Element | null): void {
  if (!element) throw new Error('no such control');
  act(() => (element as HTMLElement).click());
}

export function buttonByText(container: Element, text: string): HTMLButtonElement | null {
  return ([...container.querySelectorAll('button')] as HTMLButtonElement[]).find((b) => b.textContent === text) ?? null;
}
