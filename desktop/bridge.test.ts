import { afterEach, describe, expect, test, vi } from 'vitest';
import { Channel, hasBridge, invoke } from './bridge';

afterEach(() => vi.unstubAllGlobals());

describe('desktop bridge', () => {
  test('without the shell there is no bridge and calls fail', async () => {
    expect(hasBridge()).toBe(false);
    await expect(invoke('plugin:app|version')).rejects.toThrow('desktop bridge unavailable: plugin:app|version');
    vi.stubGlobal('window', {});
    expect(hasBridge()).toBe(false);
  });

  test('passes the call to the shell object and hands back its answer or its error text', async () => {
    const calls: unknown[] = [];
    const native = {
      os: 'linux',
      invoke: (cmd: string, args: unknown, options: unknown) => {
        calls.push([cmd, args, options]);
        return cmd === 'bad' ? Promise.reject('Command bad not found') : Promise.resolve(new Uint8Array([1, 2]));
      },
      channel: () => 7,
      closeChannel: () => {},
    };
    vi.stubGlobal('window', { __MORWICK__: native });
    expect(hasBridge()).toBe(true);
    const body = new Uint8Array([9]);
    await expect(invoke('plugin:fs|write_file', undefined, { body, headers: { path: '%2Ftmp%2Fa' } })).resolves.toEqual(
      new Uint8Array([1, 2]),
    );
    await expect(invoke('bad')).rejects.toBe('Command bad not found');
    expect(calls).toEqual([
      ['plugin:fs|write_file', {}, { body, headers: { path: '%2Ftmp%2Fa' } }],
      ['bad', {}, undefined],
    ]);
    // The form the native side reads a channel argument in.
    expect(JSON.stringify({ onEvent: new Channel() })).toBe('{"onEvent":"__CHANNEL__:7"}');
  });
});
