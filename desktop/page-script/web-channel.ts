// A minimal client of Qt's web channel, enough for one published object with one method that
// takes a text and one signal that carries a text. It replaces Qt's qwebchannel.js, whose
// messages pass through page-visible built-ins (JSON.stringify, Object.prototype) on every call.
import { call, fromJson, StringCtor, table, toJson } from './intrinsics';

/** The object the web engine installs as `qt.webChannelTransport`. */
export interface ChannelTransport {
  send(text: string): void;
  onmessage: ((event: { data: string }) => void) | null;
}

// Message types of the web channel protocol.
const SIGNAL = 1;
const INIT = 3;
const IDLE = 4;
const INVOKE_METHOD = 6;
const CONNECT_TO_SIGNAL = 7;
const RESPONSE = 10;

interface ObjectInfo {
  methods?: [string, number][];
  signals?: [string, number][];
}

interface ChannelMessage {
  type?: number;
  id?: number;
  object?: string;
  signal?: number;
  args?: unknown[];
  data?: Record<string, ObjectInfo>;
}

function indexOf(list: [string, number][] | undefined, name: string): number | undefined {
  if (!list) return undefined;
  for (let i = 0; i < list.length; i++) if (list[i][0] === name) return list[i][1];
  return undefined;
}

export interface WebChannelLink {
  /** Calls the object's method with one text; queued until the channel is up. */
  call(text: string): void;
}

/**
 * Opens the channel on `transport` and calls `onSignal` with the text of every emission of the
 * object's signal. The transport's send function is taken now.
 */
export function openWebChannel(
  transport: ChannelTransport,
  objectName: string,
  methodName: string,
  signalName: string,
  onSignal: (text: string) => void,
): WebChannelLink {
  const send = transport.send;
  const post = (text: string) => call(send, transport, text);
  const object = toJson(StringCtor(objectName));
  const queue = table<string>();
  let queued = 0;
  let flushed = 0;
  let method: number | undefined;
  let signal: number | undefined;
  let nextId = 1;

  const invoke = (text: string) =>
    post('{"type":' + INVOKE_METHOD + ',"object":' + object + ',"method":' + method + ',"args":[' + toJson(text) + '],"id":' + nextId++ + '}');

  transport.onmessage = (event) => {
    let message: ChannelMessage;
    try {
      message = fromJson(event.data) as ChannelMessage;
    } catch {
      return;
    }
    if (message.type === SIGNAL && message.object === objectName && message.signal === signal) {
      const text = message.args?.[0];
      if (typeof text === 'string') onSignal(text);
    } else if (message.type === RESPONSE && message.id === 0 && method === undefined) {
      const info = message.data?.[objectName];
      method = indexOf(info?.methods, methodName);
      signal = indexOf(info?.signals, signalName);
      if (method === undefined || signal === undefined) return;
      post('{"type":' + CONNECT_TO_SIGNAL + ',"object":' + object + ',"signal":' + signal + '}');
      post('{"type":' + IDLE + '}');
      while (flushed < queued) {
        const text = queue[flushed];
        delete queue[flushed++];
        invoke(text);
      }
    }
  };
  post('{"type":' + INIT + ',"id":0}');

  return {
    call(text) {
      if (method !== undefined && signal !== undefined) invoke(text);
      else queue[queued++] = text;
    },
  };
}
