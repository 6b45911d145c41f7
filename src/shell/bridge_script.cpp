#include "shell/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace morwick::shell {
namespace {

// Page side of the command bridge. Calls go out as JSON text over the web channel (bytes as
// Base64, as a second argument); answers come back as JSON text, except byte answers, which the page takes with one
// XHR from the asset origin (about three times faster than the channel for large buffers).
constexpr std::string_view template_text = R"JS((function () {
  'use strict';
  if (window.__MORWICK__) return;
  const OS = @OS@;
  const KEY = @KEY@;
  const REPLY_PATH = @REPLY_PATH@;
  const QWebChannel = (function () {
    const module = undefined;
@CHANNEL@
    return QWebChannel;
  })();

  const pending = new Map();
  const channels = new Map();
  let nextId = 1;
  let nextChannel = 1;
  let native = null;
  const queue = [];

  const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const CODES = new Uint8Array(64);
  for (let i = 0; i < 64; i++) CODES[i] = ALPHABET.charCodeAt(i);
  const ASCII = new TextDecoder('ascii');

  // Table-driven: several times faster than btoa over a binary string for image-sized buffers.
  function toBase64(bytes) {
    const n = bytes.length;
    const out = new Uint8Array(Math.ceil(n / 3) * 4);
    let i = 0;
    let j = 0;
    for (; i + 2 < n; i += 3) {
      const v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      out[j++] = CODES[v >> 18];
      out[j++] = CODES[(v >> 12) & 63];
      out[j++] = CODES[(v >> 6) & 63];
      out[j++] = CODES[v & 63];
    }
    if (i < n) {
      const v = (bytes[i] << 16) | (i + 1 < n ? bytes[i + 1] << 8 : 0);
      out[j++] = CODES[v >> 18];
      out[j++] = CODES[(v >> 12) & 63];
      out[j++] = i + 1 < n ? CODES[(v >> 6) & 63] : 61;
      out[j++] = 61;
    }
    return ASCII.decode(out);
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function fetchBytes(token) {
    return new Promise(function (resolve, reject) {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', REPLY_PATH + token);
      xhr.responseType = 'arraybuffer';
      xhr.onload = function () {
        if (xhr.status === 200 || xhr.status === 0) resolve(new Uint8Array(xhr.response));
        else reject('failed to read the command answer');
      };
      xhr.onerror = function () { reject('failed to read the command answer'); };
      xhr.send();
    });
  }

  function onMessage(text) {
    let message;
    try { message = JSON.parse(text); } catch (e) { return; }
    if (message.channel !== undefined) {
      const listener = channels.get(message.channel);
      if (listener) listener(message.message);
      return;
    }
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (!message.ok) call.reject(message.error);
    else if (message.bytes !== undefined) fetchBytes(message.bytes).then(call.resolve, call.reject);
    else if (message.base64 !== undefined) call.resolve(fromBase64(message.base64));
    else call.resolve(message.value);
  }

  // The body travels as a second argument, so that neither side parses it as JSON.
  function post(text, body) {
    if (native) native.post(text, body);
    else queue.push([text, body]);
  }

  function send(message, body) {
    return new Promise(function (resolve, reject) {
      const id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      post(JSON.stringify(Object.assign({}, message, { id: id })), body || '');
    });
  }

  function invoke(cmd, args, options) {
    const body = options && options.body;
    return send({
      key: KEY,
      cmd: String(cmd),
      args: args === undefined ? {} : args,
      headers: (options && options.headers) || {},
      hasBody: !!body,
    }, body ? toBase64(body instanceof Uint8Array ? body : new Uint8Array(body)) : '');
  }

  function connect() {
    if (!window.qt || !window.qt.webChannelTransport) { setTimeout(connect, 0); return; }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      native = channel.objects.morwick;
      native.message.connect(onMessage);
      queue.splice(0).forEach(function (item) { native.post(item[0], item[1]); });
    });
  }
  connect();

  Object.defineProperty(window, '__MORWICK__', {
    value: Object.freeze({
      os: OS,
      invoke: invoke,
      send: send,
      channel: function (onmessage) { const id = nextChannel++; channels.set(id, onmessage); return id; },
      closeChannel: function (id) { channels.delete(id); },
    }),
    enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

void replace(std::string& text, std::string_view what, std::string_view with) {
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}

}  // namespace

std::string render_bridge_script(std::string_view os_name, std::string_view invoke_key,
                                 std::string_view channel_script) {
    std::string script(template_text);
    replace(script, "@OS@", nlohmann::json(std::string(os_name)).dump());
    replace(script, "@KEY@", nlohmann::json(std::string(invoke_key)).dump());
    replace(script, "@REPLY_PATH@", nlohmann::json(std::string(reply_path_prefix)).dump());
    replace(script, "@CHANNEL@", channel_script);
    return script;
}

}  // namespace morwick::shell
