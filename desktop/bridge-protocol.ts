// What the page and the shell's injected bridge script agree on: the global bridge object and
// the messages the script exchanges with the native side. The messages and their byte transports
// are described at the top of page-script/bridge-script.ts.

/** The global through which the shell's bridge reaches the page (`window.__MORWICK__`). */
export const BRIDGE_GLOBAL = '__MORWICK__';

export interface InvokeOptions {
  /** Raw request body, for commands that take bytes (a file write). */
  body?: Uint8Array;
  /** Request headers, for commands that read them ("path", "options"). */
  headers?: Record<string, string>;
  /**
   * 'blob': a byte answer arrives as a Blob. The web engine then keeps the bytes in its own
   * storage without copying them through the page, which makes a File of them much cheaper.
   */
  answer?: 'blob';
}

/** What the shell's bridge script defines as `window.__MORWICK__`; nothing more. */
export interface NativeBridge {
  readonly os: string;
  invoke(command: string, args: Record<string, unknown>, options?: InvokeOptions): Promise<unknown>;
  /** Registers a channel callback; answers the id the shell sends its messages to. */
  channel(onMessage: (message: unknown) => void): number;
  /** Drops a channel callback. */
  closeChannel(id: number): void;
}

/** A command argument naming a channel, as the native side reads it. */
export type ChannelArgument = `__CHANNEL__:${number}`;

/** One command call, page to native, as JSON text. */
export interface CallMessage {
  id: number;
  /** The page load's random name; answers carry it back. */
  session: string;
  key: string;
  cmd: string;
  args: unknown;
  headers: Record<string, string>;
  /** Present when the call has a body: the outbox entry the native side takes it from. */
  bodyId?: number;
  bodyLength?: number;
}

/** The answer to one call, native to page. Exactly one of the value fields is present when ok. */
export type AnswerMessage = {
  id: number;
  session?: string;
} & (
  | { ok: false; error: string }
  | { ok: true; value: unknown }
  | { ok: true; base64: string }
  | { ok: true; bytes: string }
);

/** A message for a channel the page registered, native to page. */
export interface ChannelMessage {
  channel: number;
  message: unknown;
}

export type NativeMessage = AnswerMessage | ChannelMessage;
