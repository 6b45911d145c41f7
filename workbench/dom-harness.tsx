// Renders components into happy-dom and drives their controls as a user's input would.
import { act, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export function render(ui: ReactNode): { container: HTMLElement; rerender(ui: ReactNode): void; unmount(): void } {
  const container = document.createElement('div');
  document.body.appendChild(container);
  const root = createRoot(container);
  act(() => root.render(ui));
  return {
    container,
    rerender: (next) => act(() => root.render(next)),
    unmount: () => {
      act(() => root.unmount());
      container.remove();
    },
  };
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
