#include "shell/command_bridge.hpp"

#include <QPointer>

#include "lib/encoding/base64.hpp"

namespace morwick::shell {
namespace {

// Byte answers up to this size travel inside the message; larger ones are taken by XHR.
constexpr std::size_t inline_bytes_limit = 64 * 1024;

}  // namespace

CommandBridge::CommandBridge(const CommandRouter& router, ReplyStore& replies, std::string window_label,
                             std::function<std::string()> page_origin, QObject* parent)
    : QObject(parent),
      router_(router),
      replies_(replies),
      window_label_(std::move(window_label)),
      page_origin_(std::move(page_origin)) {}

void CommandBridge::post(const QString& text, const QString& body) {
    Json message = Json::parse(text.toStdString(), nullptr, false);
    if (!message.is_object() || !message.contains("id")) return;
    const Json id = message["id"];

    auto reject = [&](std::string error) { answer(id, CommandReply::fail(std::move(error))); };
    if (!message.value("cmd", Json()).is_string()) return reject("invalid command call: missing command name");

    CommandCall call;
    call.name = message["cmd"].get<std::string>();
    call.args = message.value("args", Json::object());
    if (!call.args.is_object()) return reject("invalid args for command " + call.name + ": expected an object");
    if (auto headers = message.value("headers", Json::object()); headers.is_object()) {
        for (const auto& [name, value] : headers.items())
            if (value.is_string()) call.headers[name] = value.get<std::string>();
    }
    if (message.value("hasBody", false)) {
        const QByteArray ascii = body.toLatin1();
        auto bytes = base64_decode(std::string_view(ascii.constData(), static_cast<std::size_t>(ascii.size())));
        if (!bytes) return reject("invalid body for command " + call.name);
        call.body = std::move(*bytes);
    }
    call.window_label = window_label_;
    call.origin = page_origin_();

    const std::string key = message.value("key", Json()).is_string() ? message["key"].get<std::string>() : "";
    QPointer<CommandBridge> self(this);
    router_.route(key, std::move(call), [self, id](CommandReply reply) {
        if (self) self->answer(id, std::move(reply));
    });
}

void CommandBridge::answer(const Json& id, CommandReply reply) {
    Json out = {{"id", id}};
    switch (reply.kind) {
        case CommandReply::Kind::Error:
            out["ok"] = false;
            out["error"] = reply.error;
            break;
        case CommandReply::Kind::Value:
            out["ok"] = true;
            out["value"] = std::move(reply.value);
            break;
        case CommandReply::Kind::Bytes:
            out["ok"] = true;
            if (reply.bytes.size() <= inline_bytes_limit) out["base64"] = base64_encode(reply.bytes);
            else out["bytes"] = replies_.put(std::move(reply.bytes));
            break;
    }
    emit message(QString::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void CommandBridge::send_to_channel(std::uint64_t channel, const Json& payload) {
    const Json out = {{"channel", channel}, {"message", payload}};
    emit message(QString::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

}  // namespace morwick::shell
