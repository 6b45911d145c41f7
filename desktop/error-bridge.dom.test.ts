import { afterEach, describe, expect, test, vi } from 'vitest';
import { installErrorBridge } from './error-bridge';
import { nextTask } from '../test-support/wait';

type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

function withShell(invoke: Invoke) {
  const spy = vi.fn(invoke);
  (window as unknown as Record<string, unknown>).__MORWICK__ = { os: 'linux', invoke: spy, channel: () => 0, closeChannel: () => {} };
  return spy;
}

function reject(reason: unknown): Event {
  const event = Object.assign(new Event('unhandledrejection', { cancelable: true }), { reason });
  window.dispatchEvent(event);
  return event;
}

const listeners: EventListenerOrEventListenerObject[] = [];
const addEventListener = window.addEventListener.bind(window);
window.addEventListener = ((type: string, listener: EventListenerOrEventListenerObject, options?: unknown) => {
  if (type === 'unhandledrejection') listeners.push(listener);
  addEventListener(type, listener, options as AddEventListenerOptions);
}) as typeof window.addEventListener;

/** The handlers the bridge installed, called as the web view calls them. */
function installed(): { onError: OnErrorEventHandlerNonNull; onRejection: EventListener } {
  expect(window.onerror).toBeTypeOf('function');
  expect(listeners).toHaveLength(1);
  return { onError: window.onerror!, onRejection: listeners[0] as EventListener };
}

afterEach(() => {
  for (const l of listeners.splice(0)) window.removeEventListener('unhandledrejection', l);
  window.onerror = null;
  delete (window as unknown as Record<string, unknown>).__MORWICK__;
});

describe('installErrorBridge', () => {
  test('an uncaught error is logged as ERR with line and column, and default reporting stays', () => {
    const invoke = withShell(async () => null);
    window.onerror = () => true; // replaced
    installErrorBridge();
    const answer = installed().onError('M', 'app://localhost/x.js', 10, 5, new Error('unused'));
    expect(answer).toBeUndefined();
    expect(invoke).toHaveBeenCalledWith('debug_log', { msg: 'ERR: M @10:5' }, undefined);
  });

  test.each([
    ['an Error', new Error('boom'), 'REJ: Error: boom'],
    ['a TypeError', new TypeError('bad'), 'REJ: TypeError: bad'],
    ['no reason', undefined, 'REJ: undefined'],
    ['a number', 42, 'REJ: 42'],
    ['a plain object', { a: 1 }, 'REJ: [object Object]'],
    ['a refusal text', 'refusing to write outside selected dir: /x', 'REJ: refusing to write outside selected dir: /x'],
  ])('a rejection with %s is logged as REJ and left unhandled', (_label, reason, msg) => {
    const invoke = withShell(async () => null);
    installErrorBridge();
    const event = reject(reason);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('debug_log', { msg }, undefined);
    expect(event.defaultPrevented).toBe(false);
  });

  test('a failing debug_log call is swallowed and never logged again', async () => {
    const invoke = withShell(() => Promise.reject(new Error('logging not available')));
    installErrorBridge();
    reject(new Error('first'));
    installed().onError('second', '', 1, 2);
    await nextTask();
    expect(invoke.mock.calls.map((c) => (c[1] as { msg: string }).msg)).toEqual(['REJ: Error: first', 'ERR: second @1:2']);
  });

  // Called directly: the DOM never lets a listener's error out of dispatchEvent.
  test('a call that throws at once is swallowed after it got the line; a reason without text is dropped', () => {
    const invoke = withShell(() => {
      throw new Error('bridge gone');
    });
    installErrorBridge();
    const { onError, onRejection } = installed();
    expect(() => onError('M', '', 1, 1)).not.toThrow();
    expect(() => onRejection(Object.assign(new Event('unhandledrejection'), { reason: new Error('x') }))).not.toThrow();
    expect(invoke.mock.calls.map((c) => (c[1] as { msg: string }).msg)).toEqual(['ERR: M @1:1', 'REJ: Error: x']);
    expect(() => onRejection(Object.assign(new Event('unhandledrejection'), { reason: Object.create(null) }))).not.toThrow();
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  test('in a plain browser nothing is installed and nothing is called', () => {
    installErrorBridge();
    expect(window.onerror).toBeNull();
    expect(listeners).toHaveLength(0);
    const invoke = withShell(async () => null);
    reject(new Error('late'));
    expect(invoke).not.toHaveBeenCalled();
  });
});
