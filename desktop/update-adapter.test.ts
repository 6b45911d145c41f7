import { afterEach, beforeEach, expect, test, vi } from 'vitest';

type Listener = (message: unknown) => void;

/** The shell's bridge object: answers the updater's commands from the test's script. */
function installBridge(answers: { check?: unknown[]; events?: unknown[]; download?: () => Promise<unknown> }) {
  const channels = new Map<number, Listener>();
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  let next = 1;
  const bridge = {
    os: 'linux',
    channel(listener: Listener) {
      channels.set(next, listener);
      return next++;
    },
    closeChannel: (id: number) => channels.delete(id),
    async invoke(command: string, args: Record<string, unknown>) {
      const wire = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
      calls.push({ command, args: wire });
      if (command === 'plugin:updater|check') return answers.check?.shift() ?? null;
      if (command === 'plugin:updater|download_and_install') {
        const id = Number(String(wire.onEvent).replace('__CHANNEL__:', ''));
        for (const message of answers.events ?? []) channels.get(id)?.(message);
        return answers.download ? answers.download() : null;
      }
      return null;
    },
  };
  (globalThis as Record<string, unknown>).window = { __MORWICK__: bridge };
  return { calls, channels };
}

const handle = (rid: number, version: string, body?: string | null) => ({
  rid,
  currentVersion: '0.4.7',
  version,
  date: '2026-12-01T00:00:00Z',
  body,
  rawJson: {},
});

let adapterModule: typeof import('./update-adapter');

beforeEach(async () => {
  vi.resetModules();
  adapterModule = await import('./update-adapter');
});

afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
});

test('in a plain browser the check finds nothing and asks nothing', async () => {
  expect(await adapterModule.updateAdapter.check()).toBeNull();
});

test('without a pending offer the download is rejected with the fixed text', async () => {
  const { calls } = installBridge({});
  await expect(adapterModule.updateAdapter.downloadAndInstall(() => {})).rejects.toThrow(
    'update: downloadAndInstall called without a pending offer',
  );
  expect(calls).toEqual([]);
});

test.each([
  ['50 bytes in 20, 20 and 10', 50, [40, 80, 100]],
  ['no announced length', undefined, []],
  ['a length of null', null, []],
])('progress with %s', async (_name, contentLength, percents) => {
  const events = [
    { event: 'Started', data: contentLength === undefined ? {} : { contentLength } },
    ...[20, 20, 10].map((chunkLength) => ({ event: 'Progress', data: { chunkLength } })),
    { event: 'Finished' },
  ];
  const { calls, channels } = installBridge({ check: [handle(4, '0.5.0', 'notes')], events });
  const { updateAdapter } = adapterModule;
  expect(await updateAdapter.check()).toEqual({ version: '0.5.0', notes: 'notes' });
  const seen: number[] = [];
  await updateAdapter.downloadAndInstall((p) => seen.push(p));
  expect(seen).toEqual(percents);
  expect(calls[1]).toEqual({ command: 'plugin:updater|download_and_install', args: { onEvent: '__CHANNEL__:1', rid: 4 } });
  expect(channels.size).toBe(0);
});

test('a later check that finds nothing keeps the earlier handle; missing notes are empty', async () => {
  const { calls } = installBridge({ check: [handle(9, '0.5.0', null), null] });
  const { updateAdapter } = adapterModule;
  expect(await updateAdapter.check()).toEqual({ version: '0.5.0', notes: '' });
  expect(await updateAdapter.check()).toBeNull();
  await updateAdapter.downloadAndInstall(() => {});
  expect(calls.map((c) => c.command)).toEqual(['plugin:updater|check', 'plugin:updater|check', 'plugin:updater|download_and_install']);
  expect(calls[0].args).toEqual({});
  expect(calls[2].args.rid).toBe(9);
});

test("the updater's error rejects the download; relaunch asks the process facility without waiting", async () => {
  const { calls } = installBridge({
    check: [handle(2, '0.5.0')],
    download: () => Promise.reject('update: signature verification failed'),
  });
  const { updateAdapter } = adapterModule;
  await updateAdapter.check();
  await expect(updateAdapter.downloadAndInstall(() => {})).rejects.toBe('update: signature verification failed');
  expect(updateAdapter.relaunch()).toBeUndefined();
  expect(calls.at(-1)).toEqual({ command: 'plugin:process|restart', args: {} });
});
