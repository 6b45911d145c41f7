// Built-ins the bridge script uses, taken when the document is created, before any page script
// runs. A page script that later replaces one (JSON.stringify, a prototype method, a setter on
// Object.prototype) never sees what the bridge passes through it, the invoke key above all.

const { apply } = Reflect;
const { stringify, parse } = JSON;
const { create, defineProperty, freeze, getOwnPropertyDescriptor, setPrototypeOf } = Object;
const { isSafeInteger } = Number;
const PromiseCtor = Promise;
const BlobCtor = Blob;
const StringCtor = String;
const Uint8ArrayCtor = Uint8Array;
const URLCtor = URL;
const XMLHttpRequestCtor = XMLHttpRequest;
const decodeBase64 = atob;
const randomValues = crypto.getRandomValues;
const cryptoObject = crypto;
const subarray = Uint8Array.prototype.subarray;
const charCodeAt = String.prototype.charCodeAt;
const xhrOpen = XMLHttpRequest.prototype.open;
const xhrSend = XMLHttpRequest.prototype.send;
const listen = EventTarget.prototype.addEventListener;
const preventDefault = Event.prototype.preventDefault;

function getter(proto: object, name: string): (this: unknown) => unknown {
  return getOwnPropertyDescriptor(proto, name)!.get!;
}
function setter(proto: object, name: string): (this: unknown, value: unknown) => void {
  return getOwnPropertyDescriptor(proto, name)!.set!;
}
const xhrStatus = getter(XMLHttpRequest.prototype, 'status');
const xhrResponse = getter(XMLHttpRequest.prototype, 'response');
const xhrSetResponseType = setter(XMLHttpRequest.prototype, 'responseType');

export { create, defineProperty, freeze, isSafeInteger, PromiseCtor, StringCtor, URLCtor };

/** Calls `fn` with `self` as this, through the captured Function.prototype.apply. */
export function call<R>(fn: (...args: never[]) => R, self: unknown, ...args: unknown[]): R {
  return apply(fn, self, args) as R;
}

/** A lookup table without a prototype: reading or writing it runs no page code. */
export function table<V>(): Record<number, V> {
  return create(null) as Record<number, V>;
}

/** `fields` as a record without a prototype, so that serialising it looks up no `toJSON`. */
export function bare<T extends object>(fields: T): T {
  return setPrototypeOf(fields, null) as T;
}

export function toJson(value: unknown): string {
  return stringify(value);
}

export function fromJson(text: string): unknown {
  return parse(text);
}

export function bytesOfBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = decodeBase64(text);
  const bytes = new Uint8ArrayCtor(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = call(charCodeAt, binary, i);
  return bytes;
}

export function toBytes(body: Uint8Array | ArrayBuffer): Uint8Array {
  return body instanceof Uint8ArrayCtor ? body : new Uint8ArrayCtor(body);
}

export function slice(bytes: Uint8Array, start: number, end: number): Uint8Array {
  return call(subarray, bytes, start, end);
}

export function blobOf(bytes: Uint8Array<ArrayBuffer>): Blob {
  return new BlobCtor([bytes]);
}

/** 16 random bytes as 32 lower-case hex digits. */
export function randomHex(): string {
  const bytes = new Uint8ArrayCtor(16);
  call(randomValues, cryptoObject, bytes);
  let text = '';
  for (let i = 0; i < bytes.length; i++) text += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
  return text;
}

/** GET `url` as bytes (or as a Blob) on the page's own origin. */
export function getBytes(url: string, asBlob: boolean, failure: string): Promise<Uint8Array | Blob> {
  return new PromiseCtor((resolve, reject) => {
    const xhr = new XMLHttpRequestCtor();
    call(xhrOpen, xhr, 'GET', url);
    call(xhrSetResponseType, xhr, asBlob ? 'blob' : 'arraybuffer');
    call(listen, xhr, 'load', () => {
      const status = call(xhrStatus, xhr);
      const response = call(xhrResponse, xhr) as Blob | ArrayBuffer;
      if (status === 200 || status === 0) resolve(asBlob ? (response as Blob) : new Uint8ArrayCtor(response as ArrayBuffer));
      else reject(failure);
    });
    call(listen, xhr, 'error', () => reject(failure));
    call(xhrSend, xhr);
  });
}

export function addListener(target: EventTarget, type: string, listener: (event: Event) => void): void {
  call(listen, target, type, listener);
}

export function cancel(event: Event): void {
  call(preventDefault, event);
}
