import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { mountRoot, type MountedRoot } from '../test-support/mount';
import { nextTask, until } from '../test-support/wait';
import { TitleBar } from './TitleBar';

// The shell's window and event commands, answered when the test says so.
interface Call {
  command: string;
  args: Record<string, unknown>;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

let calls: Call[];
let channels: Map<number, (message: unknown) => void>;
let nextChannel: number;

const fakeBridge = {
  os: 'linux',
  invoke(command: string, args: Record<string, unknown> = {}) {
    return new Promise((resolve, reject) => calls.push({ command, args: JSON.parse(JSON.stringify(args)), resolve, reject }));
  },
  channel(onMessage: (message: unknown) => void) {
    const id = nextChannel++;
    channels.set(id, onMessage);
    return id;
  },
  closeChannel(id: number) {
    channels.delete(id);
  },
};

/** The two questions the title bar asks on showing. */
const asked = () => until(() => pending('plugin:window|is_maximized').length === 1 && pending('plugin:event|listen').length === 1, 'the first questions');
const pending = (command: string) => calls.filter((c) => c.command === command);
const middleButton = () => view.container.querySelectorAll('button')[1];
const rootMaximized = () => document.documentElement.classList.contains('maximized');

let view: MountedRoot;

function mount() {
  view = mountRoot({ commit: 'sync' });
  view.render(<TitleBar title="Zentrova" lang="en" onMinimize={() => {}} onClose={() => {}} />);
}

beforeEach(() => {
  calls = [];
  channels = new Map();
  nextChannel = 1;
  (window as unknown as { __MORWICK__: unknown }).__MORWICK__ = fakeBridge;
});

afterEach(() => {
  // Before the bridge goes: the title bar removes its listener through it.
  view.unmount();
  delete (window as unknown as { __MORWICK__?: unknown }).__MORWICK__;
  document.documentElement.classList.remove('maximized');
});

describe('TitleBar', () => {
  test('asks once on showing, listens for resizes, follows them, and removes its listener when it goes', async () => {
    mount();
    await until(() => calls.length >= 2);
    expect(calls.map((c) => [c.command, c.args])).toEqual([
      ['plugin:window|is_maximized', { label: 'main' }],
      ['plugin:event|listen', { event: 'morwick://resize', target: { kind: 'Window', label: 'main' }, handler: '__CHANNEL__:1' }],
    ]);
    expect(middleButton().getAttribute('aria-label')).toBe('Maximize');
    expect(rootMaximized()).toBe(false);

    // The window starts maximised.
    pending('plugin:window|is_maximized')[0].resolve(true);
    pending('plugin:event|listen')[0].resolve(41);
    await until(() => rootMaximized());
    expect(middleButton().getAttribute('aria-label')).toBe('Restore');
    expect(middleButton().title).toBe('Restore');

    // Restored by other means: the resize event brings a fresh answer.
    channels.get(1)!({ event: 'morwick://resize', id: 41, payload: { width: 1100, height: 780 } });
    await until(() => pending('plugin:window|is_maximized').length === 2);
    pending('plugin:window|is_maximized')[1].resolve(false);
    await until(() => !rootMaximized());
    expect(middleButton().getAttribute('aria-label')).toBe('Maximize');

    channels.get(1)!({ event: 'morwick://resize', id: 41, payload: { width: 1280, height: 800 } });
    await until(() => pending('plugin:window|is_maximized').length === 3);
    pending('plugin:window|is_maximized')[2].resolve(true);
    await until(() => rootMaximized());

    view.unmount();
    await until(() => pending('plugin:event|unlisten').length === 1);
    expect(rootMaximized()).toBe(false);
    expect(pending('plugin:event|unlisten').map((c) => c.args)).toEqual([{ event: 'morwick://resize', eventId: 41 }]);
    expect(channels.size).toBe(0);
  });

  test('the maximize button only asks for the toggle; the state follows the resize event', async () => {
    mount();
    await asked();
    pending('plugin:window|is_maximized')[0].resolve(false);
    pending('plugin:event|listen')[0].resolve(3);
    await nextTask();
    middleButton().click();
    await until(() => pending('plugin:window|toggle_maximize').length === 1, 'the toggle asked');
    await nextTask();
    expect(pending('plugin:window|toggle_maximize').map((c) => c.args)).toEqual([{ label: 'main' }]);
    expect(middleButton().getAttribute('aria-label')).toBe('Maximize');
    expect(pending('plugin:window|is_maximized')).toHaveLength(1);
  });

  test('an answer that arrives after the title bar has gone is dropped', async () => {
    mount();
    await asked();
    pending('plugin:event|listen')[0].resolve(5);
    await nextTask();
    view.unmount();
    await until(() => pending('plugin:event|unlisten').length === 1, 'the listener removed');
    pending('plugin:window|is_maximized')[0].resolve(true);
    await nextTask();
    expect(rootMaximized()).toBe(false);
  });

  test('a registration confirmed after the title bar has gone is removed at once', async () => {
    mount();
    await asked();
    view.unmount();
    await nextTask();
    expect(pending('plugin:event|unlisten')).toHaveLength(0);
    pending('plugin:event|listen')[0].resolve(9);
    await until(() => pending('plugin:event|unlisten').length === 1, 'the listener removed');
    expect(pending('plugin:event|unlisten').map((c) => c.args)).toEqual([{ event: 'morwick://resize', eventId: 9 }]);
    expect(channels.size).toBe(0);
  });

  test('a failed first query or registration leaves the state and the buttons working', async () => {
    mount();
    await asked();
    pending('plugin:window|is_maximized')[0].reject('no window');
    pending('plugin:event|listen')[0].reject('Command plugin:event|listen not allowed by ACL');
    await until(() => channels.size === 0, 'the channel closed');
    expect(middleButton().getAttribute('aria-label')).toBe('Maximize');
    middleButton().click();
    await until(() => pending('plugin:window|toggle_maximize').length === 1, 'the toggle asked');
  });
});
