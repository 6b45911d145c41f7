// The page's half of the desktop bridge: calls native commands through the object the shell
// injects at document creation. Absent in a plain browser and in workers.
import { BRIDGE_GLOBAL, type ChannelArgument, type InvokeOptions, type NativeBridge } from './bridge-protocol';

export type { InvokeOptions, NativeBridge } from './bridge-protocol';

function bridge(): NativeBridge | undefined {
  if (typeof window === 'undefined') return undefined;
  const candidate = (window as unknown as Record<string, unknown>)[BRIDGE_GLOBAL];
  return candidate && typeof candidate === 'object' ? (candidate as NativeBridge) : undefined;
}

/** True when the page runs inside the desktop shell (the bridge object is present). */
export function hasBridge(): boolean {
  return bridge() !== undefined;
}

/**
 * Calls a native command. Resolves with the command's answer (a Uint8Array when it answers
 * bytes, a Blob when asked for one); rejects with the shell's error text.
 */
export function invoke(
  command: string,
  args: Record<string, unknown> = {},
  options?: InvokeOptions,
): Promise<unknown> {
  const native = bridge();
  if (!native) return Promise.reject(new Error(`desktop bridge unavailable: ${command}`));
  return native.invoke(command, args, options);
}

/**
 * A message channel passed as a command argument: the native side sends messages to it
 * while the command runs (download progress).
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;

  constructor(onmessage: (message: T) => void = () => {}) {
    const native = bridge();
    if (!native) throw new Error('desktop bridge unavailable: channel');
    this.onmessage = onmessage;
    this.id = native.channel((message) => this.onmessage(message as T));
  }

  close(): void {
    bridge()?.closeChannel(this.id);
  }

  toJSON(): ChannelArgument {
    return `__CHANNEL__:${this.id}`;
  }
}
