#include "shell/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace morwick::shell {
namespace {

// Page side of the command bridge. Calls go out as JSON text over the web channel; a call's body
// stays in the page's outbox under the call's id and the native side takes it in slices through
// the take function (a byte view reaches the native side as bytes, without any text encoding).
// Answers come back as JSON text naming this load's random session, so a reloaded page ignores
// answers meant for the one before. Large byte answers are taken with one XHR from the asset
// origin (about three times faster than the channel); a call that asks for a Blob gets the XHR's
// Blob, which the web engine stores without passing the bytes through the page's memory.
constexpr std::string_view template_text = R"JS((function () {
  'use strict';
  if (window.__MORWICK__) return;
  const OS = @OS@;
  const KEY = @KEY@;
  const REPLY_PATH = @REPLY_PATH@;
  const SESSION = (function () {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, function (b) { return (b < 16 ? '0' : '') + b.toString(16); }).join('');
  })();
  const QWebChannel = (function () {
    const module = undefined;
@CHANNEL@
    return QWebChannel;
  })();

  const pending = new Map();
  // Bodies of calls not answered yet, by call id.
  const outbox = new Map();
  const channels = new Map();
  let nextId = 1;
  let nextChannel = 1;
  let native = null;
  const queue = [];

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function fetchBytes(token, asBlob) {
    return new Promise(function (resolve, reject) {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', REPLY_PATH + token);
      xhr.responseType = asBlob ? 'blob' : 'arraybuffer';
      xhr.onload = function () {
        if (xhr.status === 200 || xhr.status === 0) resolve(asBlob ? xhr.response : new Uint8Array(xhr.response));
        else reject('failed to read the command answer');
      };
      xhr.onerror = function () { reject('failed to read the command answer'); };
      xhr.send();
    });
  }

  function onMessage(text) {
    let message;
    try { message = JSON.parse(text); } catch (e) { return; }
    if (message.session !== undefined && message.session !== SESSION) return;
    if (message.channel !== undefined) {
      const listener = channels.get(message.channel);
      if (listener) listener(message.message);
      return;
    }
    outbox.delete(message.id);
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (!message.ok) call.reject(message.error);
    else if (message.bytes !== undefined) fetchBytes(message.bytes, call.asBlob).then(call.resolve, call.reject);
    else if (message.base64 !== undefined) {
      const bytes = fromBase64(message.base64);
      call.resolve(call.asBlob ? new Blob([bytes]) : bytes);
    }
    else call.resolve(message.value);
  }

  function post(text) {
    if (native) native.post(text);
    else queue.push(text);
  }

  function send(message, body, asBlob) {
    return new Promise(function (resolve, reject) {
      const id = nextId++;
      const out = Object.assign({}, message, { id: id, session: SESSION });
      if (body) {
        out.bodyId = id;
        out.bodyLength = body.length;
      }
      const text = JSON.stringify(out);
      pending.set(id, { resolve: resolve, reject: reject, asBlob: asBlob === true });
      if (body) outbox.set(id, body);
      post(text);
    });
  }

  // Called by the native side only: the `length` bytes at `offset` of the body of call `id`, as
  // a view (the engine copies it once on the way out); null for anything else.
  function take(id, offset, length) {
    const body = outbox.get(id);
    if (!body || !Number.isSafeInteger(offset) || !Number.isSafeInteger(length)) return null;
    if (offset < 0 || length <= 0 || offset >= body.length) return null;
    return body.subarray(offset, Math.min(body.length, offset + length));
  }

  function invoke(cmd, args, options) {
    const body = options && options.body;
    return send({
      key: KEY,
      cmd: String(cmd),
      args: args === undefined ? {} : args,
      headers: (options && options.headers) || {},
    }, body ? (body instanceof Uint8Array ? body : new Uint8Array(body)) : null,
    !!options && options.answer === 'blob');
  }

  function connect() {
    if (!window.qt || !window.qt.webChannelTransport) { setTimeout(connect, 0); return; }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      native = channel.objects.morwick;
      native.message.connect(onMessage);
      queue.splice(0).forEach(function (text) { native.post(text); });
    });
  }
  connect();

  Object.defineProperty(window, '__MORWICK__', {
    value: Object.freeze({
      os: OS,
      invoke: invoke,
      send: function (message) { return send(message, null); },
      channel: function (onmessage) { const id = nextChannel++; channels.set(id, onmessage); return id; },
      closeChannel: function (id) { channels.delete(id); },
    }),
    enumerable: false, configurable: false, writable: false,
  });
  Object.defineProperty(window, @TAKE@, {
    value: take, enumerable: false, configurable: false, writable: false,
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
    replace(script, "@TAKE@", nlohmann::json(std::string(body_take_function)).dump());
    replace(script, "@CHANNEL@", channel_script);
    return script;
}

}  // namespace morwick::shell
