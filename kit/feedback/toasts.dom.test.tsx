import { act, StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { mountRoot, type MountedRoot } from '../../test-support/mount';
import { ToastStack } from './ToastStack';
import { TOAST_DURATION_MS, useToasts, type ToastsApi } from './useToasts';

let view: MountedRoot;
let api: ToastsApi;
const apis: ToastsApi[] = [];

function Host({ durationMs }: { durationMs?: number }) {
  api = useToasts();
  apis.push(api);
  return <ToastStack items={api.toasts} onExpire={api.remove} durationMs={durationMs} />;
}

function mount(durationMs?: number) {
  view.render(
    <StrictMode>
      <Host durationMs={durationMs} />
    </StrictMode>,
  );
}

const shown = () => [...view.container.querySelectorAll('.qzk-toast')].map((el) => `${el.className}|${el.textContent}`);
const ids = () => api.toasts.map((toast) => toast.id);
const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  view = mountRoot({ commit: 'act' });
  apis.length = 0;
});

afterEach(() => {
  view.unmount();
  vi.useRealTimers();
});

describe('toast stack', () => {
  test('renders nothing when empty, then one polite status region with one element per toast', () => {
    mount();
    expect(view.container.innerHTML).toBe('');
    act(() => {
      api.push('info', 'first');
      api.push('ok', 'second');
      api.push('error', 'third');
    });
    const stack = view.container.querySelector('.qzk-toast-stack');
    expect(stack?.getAttribute('role')).toBe('status');
    expect(stack?.getAttribute('aria-live')).toBe('polite');
    expect(shown()).toEqual([
      'qzk-toast qzk-toast-info|first',
      'qzk-toast qzk-toast-ok|second',
      'qzk-toast qzk-toast-error|third',
    ]);
  });

  test('a burst of three leaves one at a time, each a full duration after the one before', () => {
    mount();
    act(() => {
      api.push('info', 'a');
      api.push('info', 'b');
      api.push('info', 'c');
    });
    advance(TOAST_DURATION_MS - 1);
    expect(ids()).toEqual([1, 2, 3]);
    advance(1);
    expect(ids()).toEqual([2, 3]);
    advance(TOAST_DURATION_MS - 1);
    expect(ids()).toEqual([2, 3]);
    advance(1);
    expect(ids()).toEqual([3]);
    advance(TOAST_DURATION_MS);
    expect(ids()).toEqual([]);
    expect(view.container.innerHTML).toBe('');
  });

  test('a toast pushed during a countdown does not change it; removing the oldest by hand restarts in full', () => {
    mount();
    act(() => api.push('info', 'a'));
    advance(3000);
    act(() => api.push('ok', 'b'));
    advance(500);
    expect(ids()).toEqual([2]);
    advance(1000);
    act(() => api.push('ok', 'c'));
    act(() => api.remove(2));
    advance(TOAST_DURATION_MS - 1);
    expect(ids()).toEqual([3]);
    advance(1);
    expect(ids()).toEqual([]);
  });

  test('ids keep growing, unknown ids change nothing, and push and remove stay the same functions', () => {
    mount();
    act(() => {
      api.push('info', 'a');
      api.push('info', 'b');
      api.push('info', 'c');
    });
    const before = api.toasts;
    act(() => api.remove(99));
    expect(api.toasts).toBe(before);
    for (let i = 0; i < 3; i++) advance(TOAST_DURATION_MS);
    expect(ids()).toEqual([]);
    act(() => api.push('error', 'd'));
    expect(ids()).toEqual([4]);
    expect(new Set(apis.map((a) => a.push)).size).toBe(1);
    expect(new Set(apis.map((a) => a.remove)).size).toBe(1);
  });

  test('a changed duration restarts the oldest toast with the new one; the newest onExpire is called', () => {
    const expired: string[] = [];
    const items = [{ id: 7, kind: 'info' as const, text: 'x' }];
    const render = (durationMs: number, tag: string) =>
      view.render(<ToastStack items={items} durationMs={durationMs} onExpire={(id) => expired.push(`${tag}:${id}`)} />);
    render(1000, 'old');
    advance(900);
    render(2000, 'new');
    advance(1900);
    expect(expired).toEqual([]);
    advance(100);
    expect(expired).toEqual(['new:7']);
  });
});
