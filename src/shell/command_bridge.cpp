/*
 * Receives JSON messages from the page, checks them into a CommandCall and hands that to the
 * router; each answer goes back as JSON through the message signal. A call with a body is admitted
 * first. Its bytes are then pulled from the page by running the take function in 1 MiB slices, at
 * most three outstanding, into an Intake keyed by a serial, and the call is dispatched once all
 * bytes are in. A watchdog timer runs while intakes exist and fails stalled ones. Byte answers
 * over 64 KiB go into the reply store.
 */
#include "shell/command_bridge.hpp"

#include <QByteArray>
#include <QMetaType>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/page_text.hpp"
#include "lib/encoding/base64.hpp"
#include "shell/bridge_script.hpp"

namespace morwick::shell {
namespace {

// Byte answers up to this size travel inside the message; larger ones are taken by XHR.
constexpr std::size_t inline_bytes_limit = 64 * 1024;

// A body is taken in slices of this size, this many at a time.
constexpr std::uint64_t slice_bytes = 1024 * 1024;
// Example: a 3.5 MiB body first asks for offsets 0, 1 MiB and 2 MiB; the last 0.5 MiB is requested
// when one of those returns.
constexpr int slices_in_flight = 3;

// Larger bodies are refused: the largest output the page makes is smaller.
constexpr std::uint64_t max_body_bytes = std::uint64_t{1} << 30;
// Body ids are page numbers: at most 2^53 - 1.
constexpr std::uint64_t max_body_id = (std::uint64_t{1} << 53) - 1;

// A page names its load with 16 to 64 lower-case hex digits.
bool valid_session(const std::string& session) {
    if (session.size() < 16 || session.size() > 64) return false;
    return std::all_of(session.begin(), session.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

CommandBridge::CommandBridge(const CommandRouter& router, ReplyStore& replies, std::string window_label,
                             std::function<std::string()> page_origin, RunScript run_script,
                             const NativeDialogs& dialogs, BodyWatchdog watchdog, QObject* parent)
    : QObject(parent),
      router_(router),
      replies_(replies),
      window_label_(std::move(window_label)),
      page_origin_(std::move(page_origin)),
      run_script_(std::move(run_script)),
      dialogs_(dialogs),
      idle_ticks_limit_(watchdog.idle_ticks_limit) {
    watchdog_.setInterval(watchdog.tick);
    connect(&watchdog_, &QTimer::timeout, this, &CommandBridge::watch);
}

void CommandBridge::post(const QString& text) {
    // Parsed without exceptions; bad JSON or a message without an id is dropped, since there is
    // nothing to answer to.
    Json message = Json::parse(text.toStdString(), nullptr, false);
    if (!message.is_object() || !message.contains("id")) return;
    const Json id = message["id"];
    std::string session;
    // A session that fails the check is left empty rather than rejected, and answers then carry no
    // session.
    if (const Json s = message.value("session", Json()); s.is_string() && valid_session(s.get<std::string>()))
        session = s.get<std::string>();

    auto reject = [&](std::string error) { answer(id, session, CommandReply::fail(std::move(error))); };
    if (!message.value("cmd", Json()).is_string()) return reject("invalid command call: missing command name");

    CommandCall call;
    call.name = message["cmd"].get<std::string>();
    call.args = message.value("args", Json::object());
    // args defaults to an empty object when absent.
    if (!call.args.is_object()) return reject("invalid args for command " + page_text(call.name) + ": expected an object");
    if (auto headers = message.value("headers", Json::object()); headers.is_object()) {
        for (const auto& [name, value] : headers.items())
            if (value.is_string()) call.headers[name] = value.get<std::string>();
    }
    call.window_label = window_label_;
    call.origin = page_origin_();
    // A missing or non-string key becomes "", and the router decides what that means.
    std::string key = message.value("key", Json()).is_string() ? message["key"].get<std::string>() : "";

    if (!message.contains("bodyId")) return dispatch(std::move(key), std::move(call), id, std::move(session));

    // A call that may not run never has its body taken.
    if (auto admitted = router_.admit(key, call); !admitted) return reject(admitted.error());
    const Json& body_id = message["bodyId"];
    const Json length = message.value("bodyLength", Json());
    // The body id must be an unsigned integer no larger than 2^53 - 1, and the length must be an
    // unsigned integer.
    if (!body_id.is_number_unsigned() || body_id.get<std::uint64_t>() > max_body_id ||
        !length.is_number_unsigned())
        return reject("invalid body for command " + page_text(call.name));
    if (length.get<std::uint64_t>() > max_body_bytes) return reject("body too large for command " + page_text(call.name));
    call.has_body = true;
    // A zero-length body is dispatched with has_body set and no slice taken.
    if (length.get<std::uint64_t>() == 0) return dispatch(std::move(key), std::move(call), id, std::move(session));

    // The intake is keyed by the bridge's own counter, not by the page's body id.
    const std::uint64_t serial = next_serial_++;
    Intake& intake = intakes_[serial];
    intake.id = id;
    intake.session = std::move(session);
    intake.key = std::move(key);
    intake.call = std::move(call);
    intake.body_id = body_id.get<std::uint64_t>();
    intake.length = length.get<std::uint64_t>();
    if (!watchdog_.isActive()) watchdog_.start();
    take_more(serial);
}

// The intake is looked up again on each pass, since a slice callback may have finished or failed
// it in between.
void CommandBridge::take_more(std::uint64_t serial) {
    while (true) {
        const auto it = intakes_.find(serial);
        if (it == intakes_.end()) return;
        Intake& intake = it->second;
        if (intake.in_flight >= slices_in_flight || intake.next_offset >= intake.length) return;
        const std::uint64_t offset = intake.next_offset;
        // The last slice is shorter: a 2.5 MiB body is taken as 1 MiB, 1 MiB and 0.5 MiB.
        const std::uint64_t length = std::min(slice_bytes, intake.length - offset);
        intake.next_offset += length;
        ++intake.in_flight;
        // Only integers of our own go into the script.
        const QString script = QStringLiteral("%1(%2,%3,%4)")
                                   .arg(QLatin1String(body_take_function.data(),
                                                      static_cast<qsizetype>(body_take_function.size())))
                                   .arg(static_cast<qulonglong>(intake.body_id))
                                   .arg(static_cast<qulonglong>(offset))
                                   .arg(static_cast<qulonglong>(length));
        // A callback that arrives after the bridge is destroyed does nothing.
        QPointer<CommandBridge> self(this);
        run_script_(script, [self, serial, offset, length](const QVariant& value) {
            if (self) self->on_slice(serial, offset, length, value);
        });
    }
}

void CommandBridge::on_slice(std::uint64_t serial, std::uint64_t offset, std::uint64_t length,
                             const QVariant& value) {
    const auto it = intakes_.find(serial);
    if (it == intakes_.end()) return;  // the call failed already
    Intake& intake = it->second;
    --intake.in_flight;
    // Anything but a byte array, null included, fails the whole call.
    if (value.metaType().id() != QMetaType::QByteArray)
        return fail_intake(serial, "failed to take the body of command " + page_text(intake.call.name));
    const QByteArray bytes = value.toByteArray();
    if (static_cast<std::uint64_t>(bytes.size()) != length || offset + length > intake.length)
        return fail_intake(serial, "failed to take the body of command " + page_text(intake.call.name));
    // The buffer grows with the bytes that arrived, never ahead of them to the declared length.
    Bytes& body = intake.call.body;
    try {
        // Slices may arrive out of order. If the slice at 2 MiB lands first, the body grows to 3
        // MiB and its first 2 MiB stay zero until those slices arrive. A failed allocation answers
        // an error instead of throwing.
        if (offset + length > body.size()) body.resize(static_cast<std::size_t>(offset + length));
    } catch (const std::bad_alloc&) {
        return fail_intake(serial, "not enough memory for the body of command " + page_text(intake.call.name));
    }
    std::memcpy(body.data() + offset, bytes.constData(), static_cast<std::size_t>(length));
    intake.received += length;
    intake.idle_ticks = 0;
    // Each returned slice frees a place, so the next one is requested.
    if (intake.received < intake.length) return take_more(serial);

    // Moved out before erase, because intake refers to the map element.
    Intake done = std::move(intake);
    intakes_.erase(it);
    if (intakes_.empty()) watchdog_.stop();
    dispatch(std::move(done.key), std::move(done.call), done.id, std::move(done.session));
}

void CommandBridge::fail_intake(std::uint64_t serial, std::string error) {
    const auto it = intakes_.find(serial);
    if (it == intakes_.end()) return;
    // id and session are copied before erase invalidates the element.
    const Json id = it->second.id;
    const std::string session = it->second.session;
    intakes_.erase(it);
    if (intakes_.empty()) watchdog_.stop();
    answer(id, session, CommandReply::fail(std::move(error)));
}

void CommandBridge::abandon_bodies(const std::string& why) {
    // intakes_ is emptied before any answer goes out, so slices that arrive later find no intake
    // and are ignored.
    auto abandoned = std::move(intakes_);
    intakes_.clear();
    watchdog_.stop();
    for (auto& [serial, intake] : abandoned)
        answer(intake.id, intake.session,
               CommandReply::fail("failed to take the body of command " + page_text(intake.call.name) + ": " + why));
}

void CommandBridge::watch() {
    // The page's work waits while a native dialog is open (the save dialog holds the engine).
    if (dialogs_.any_open()) return;
    std::vector<std::uint64_t> stalled;
    for (auto& [serial, intake] : intakes_)
        if (++intake.idle_ticks >= idle_ticks_limit_) stalled.push_back(serial);
    // Serials are collected first because fail_intake erases from the map.
    for (const auto serial : stalled) {
        const auto it = intakes_.find(serial);
        if (it != intakes_.end())
            fail_intake(serial, "failed to take the body of command " + page_text(it->second.call.name) + ": the page stopped answering");
    }
    if (intakes_.empty()) watchdog_.stop();
}

void CommandBridge::dispatch(std::string key, CommandCall call, Json id, std::string session) {
    QPointer<CommandBridge> self(this);
    router_.route(key, std::move(call), [self, id, session](CommandReply reply) {
        if (self) self->answer(id, session, std::move(reply));
    });
}

void CommandBridge::answer(const Json& id, const std::string& session, CommandReply reply) {
    Json out = {{"id", id}};
    // The session is echoed only when it passed the check in post.
    if (!session.empty()) out["session"] = session;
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
    // With the replace handler, invalid UTF-8 in strings is replaced instead of making dump throw.
    emit message(QString::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void CommandBridge::send_to_channel(std::uint64_t channel, const Json& payload) {
    const Json out = {{"channel", channel}, {"message", payload}};
    emit message(QString::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

}  // namespace morwick::shell
