#include "shell/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace morwick::shell {
namespace {

// Page side of the command bridge. Calls go out as JSON text over the web channel (bytes as
// Base64); answers come back as JSON text, except byte answers, which the page takes with one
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

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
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

  function post(text) {
    if (native) native.post(text);
    else queue.push(text);
  }

  function send(message) {
    return new Promise(function (resolve, reject) {
      const id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      post(JSON.stringify(Object.assign({}, message, { id: id })));
    });
  }

  function invoke(cmd, args, options) {
    const body = options && options.body;
    return send({
      key: KEY,
      cmd: String(cmd),
      args: args === undefined ? {} : args,
      headers: (options && options.headers) || {},
      body: body ? toBase64(body instanceof Uint8Array ? body : new Uint8Array(body)) : null,
    });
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
