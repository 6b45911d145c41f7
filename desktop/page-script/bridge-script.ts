/**
 * The page side of the command bridge: the script the shell injects into every document at its
 * creation, before any page script. It defines `window.__MORWICK__` (see NativeBridge) and the
 * body take function, and puts the native message box and the link opener in place.
 *
 * Messages, as JSON text over Qt's web channel (object "morwick": method `post`, signal `message`):
 *   page to native, CallMessage: {id, session, key, cmd, args, headers, bodyId?, bodyLength?}.
 *     `key` is this start's invoke key; `session` names this page load (32 random hex digits).
 *     A channel argument is sent as the text "__CHANNEL__:<id>".
 *   native to page, AnswerMessage: {id, session, ok: false, error} or {id, session, ok: true, and
 *     one of value | base64 | bytes}. An answer naming another session (a reloaded page's) is
 *     dropped.
 *   native to page, ChannelMessage: {channel, message} for a channel the page registered.
 *
 * Bytes move in three ways:
 *   inline Base64   a byte answer of up to 64 KiB travels inside its answer as `base64`;
 *   token XHR       a larger one is kept by the native side under a one-time token, sent as
 *                   `bytes`; the page GETs REPLY_PATH + token from its own origin, as an
 *                   ArrayBuffer or, when the caller asked for a Blob, as the engine's Blob (the
 *                   bytes then never pass through the page's memory);
 *   pulled slices   a call's body stays in the page's outbox under the call's id, announced by
 *                   `bodyId` and `bodyLength`; once the call has passed the shell's checks the
 *                   native side runs TAKE(id, offset, length) in the page for slices of it (each
 *                   a view of the body, copied once on the way out) until it has all of it. The
 *                   body leaves the outbox with the call's answer.
 *
 * The key is never exposed: everything it passes through was taken before page scripts ran, and
 * the records holding it have no prototype (see intrinsics.ts). The bridge object offers only
 * `invoke`, `channel` and `closeChannel`.
 */
import {
  BRIDGE_GLOBAL,
  type AnswerMessage,
  type CallMessage,
  type InvokeOptions,
  type NativeBridge,
  type NativeMessage,
} from '../bridge-protocol';
import {
  bare,
  blobOf,
  bytesOfBase64,
  defineProperty,
  freeze,
  fromJson,
  getBytes,
  isSafeInteger,
  PromiseCtor,
  randomHex,
  slice,
  StringCtor,
  table,
  toBytes,
  toJson,
} from './intrinsics';
import { installLinkOpener } from './link-opener';
import { installNativeDialogs } from './native-dialogs';
import { openWebChannel, type ChannelTransport, type WebChannelLink } from './web-channel';

// Filled in by the shell when it renders the script, each as a JSON string; the take function's
// name is filled in where the function is defined below.
const OS = '@OS@';
const KEY = '@KEY@';
const REPLY_PATH = '@REPLY_PATH@';

const FAILED_ANSWER = 'failed to read the command answer';
const NO_CHANNEL = 'the shell\'s web channel is missing';

interface PendingCall {
  resolve(value: unknown): void;
  reject(reason: unknown): void;
  asBlob: boolean;
}

type Exact<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;

function install(): void {
  const session = randomHex();
  const pending = table<PendingCall>();
  // Bodies of calls not answered yet, by call id.
  const outbox = table<Uint8Array>();
  const channels = table<(message: unknown) => void>();
  let nextId = 1;
  let nextChannel = 1;

  function onMessage(text: string): void {
    let message: NativeMessage;
    try {
      message = fromJson(text) as NativeMessage;
    } catch {
      return;
    }
    if ('channel' in message) {
      const listener = channels[message.channel];
      if (listener) listener(message.message);
      return;
    }
    if (message.session !== undefined && message.session !== session) return;
    answer(message);
  }

  function answer(message: AnswerMessage): void {
    delete outbox[message.id];
    const waiter = pending[message.id];
    if (!waiter) return;
    delete pending[message.id];
    if (!message.ok) waiter.reject(message.error);
    else if ('bytes' in message) getBytes(REPLY_PATH + message.bytes, waiter.asBlob, FAILED_ANSWER).then(waiter.resolve, waiter.reject);
    else if ('base64' in message) {
      const bytes = bytesOfBase64(message.base64);
      waiter.resolve(waiter.asBlob ? blobOf(bytes) : bytes);
    } else waiter.resolve(message.value);
  }

  function send(cmd: string, args: unknown, headers: Record<string, string>, body: Uint8Array | null, asBlob: boolean): Promise<unknown> {
    return new PromiseCtor((resolve, reject) => {
      if (!link) {
        reject(NO_CHANNEL);
        return;
      }
      const id = nextId++;
      const call: CallMessage = bare({ id, session, key: KEY, cmd, args, headers });
      if (body) {
        call.bodyId = id;
        call.bodyLength = body.length;
        outbox[id] = body;
      }
      pending[id] = { resolve, reject, asBlob };
      link.call(toJson(call));
    });
  }

  // Called by the native side only: the `length` bytes at `offset` of the body of call `id`, as
  // a view; null for anything else.
  function take(id: number, offset: number, length: number): Uint8Array | null {
    const body = outbox[id];
    if (!body || !isSafeInteger(offset) || !isSafeInteger(length)) return null;
    if (offset < 0 || length <= 0 || offset >= body.length) return null;
    return slice(body, offset, offset + length > body.length ? body.length : offset + length);
  }

  function invoke(command: string, args: Record<string, unknown> = {}, options?: InvokeOptions): Promise<unknown> {
    const body = options?.body;
    return send(StringCtor(command), args, options?.headers ?? {}, body ? toBytes(body) : null, options?.answer === 'blob');
  }

  // The engine installs the transport before this script runs; taking it now means a page script
  // can never put one of its own in its place.
  const transport = (window as unknown as { qt?: { webChannelTransport?: ChannelTransport } }).qt?.webChannelTransport;
  const link: WebChannelLink | undefined = transport && openWebChannel(transport, 'morwick', 'post', 'message', onMessage);

  const bridge = freeze({
    os: OS,
    invoke,
    channel(onmessage: (message: unknown) => void): number {
      const id = nextChannel++;
      channels[id] = onmessage;
      return id;
    },
    closeChannel(id: number): void {
      delete channels[id];
    },
  }) satisfies NativeBridge;
  // The page sees exactly what it was promised: a member added here must be added there.
  const sameMembers: Exact<keyof typeof bridge, keyof NativeBridge> = true;
  void sameMembers;

  defineProperty(window, BRIDGE_GLOBAL, { value: bridge, enumerable: false, configurable: false, writable: false });
  defineProperty(window, '@TAKE@', { value: take, enumerable: false, configurable: false, writable: false });
  installNativeDialogs(invoke);
  installLinkOpener(invoke);
}

if (!(BRIDGE_GLOBAL in window)) install();
