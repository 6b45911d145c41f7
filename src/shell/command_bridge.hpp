#pragma once
// The native end of the page's command bridge, published on the page's web channel as "morwick".
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "shell/command_router.hpp"
#include "shell/native_dialogs.hpp"
#include "shell/reply_store.hpp"

namespace morwick::shell {

// A body that has not moved for `idle_ticks_limit` ticks fails its call ("the page stopped
// answering"). Ticks while a native dialog is open do not count.
struct BodyWatchdog {
    std::chrono::milliseconds tick{1000};
    int idle_ticks_limit = 60;
};

class CommandBridge : public QObject {
    Q_OBJECT
public:
    // Runs a script in the page's main world and hands its result to the callback, on the GUI
    // thread; an invalid value when the script failed.
    using RunScript = std::function<void(const QString& script, std::function<void(const QVariant&)> done)>;

    // `page_origin` answers the origin of the document currently shown ("morwick://localhost").
    CommandBridge(const CommandRouter& router, ReplyStore& replies, std::string window_label,
                  std::function<std::string()> page_origin, RunScript run_script, const NativeDialogs& dialogs,
                  BodyWatchdog watchdog = {}, QObject* parent = nullptr);

    // Sends one message to a channel the page registered.
    void send_to_channel(std::uint64_t channel, const Json& message);

    // Fails every call whose body is still being taken: the page that holds the bodies goes away.
    void abandon_bodies(const std::string& why);

public slots:
    // One call as JSON text {id, session, key, cmd, args, headers, bodyId?, bodyLength?}; a body
    // stays in the page until the call has passed the router's checks, then it is taken in
    // slices. Answers name the call's session (the page's load), so a reloaded page ignores
    // those meant for the one before.
    void post(const QString& text);

signals:
    // Answers and channel messages, as JSON text.
    void message(const QString& text);

private:
    struct Intake {
        Json id;
        std::string session;
        std::string key;
        CommandCall call;
        std::uint64_t body_id = 0;
        std::uint64_t length = 0;
        std::uint64_t next_offset = 0;  // first byte not asked for yet
        std::uint64_t received = 0;
        int in_flight = 0;
        int idle_ticks = 0;  // watchdog ticks without a slice arriving
    };

    void take_more(std::uint64_t serial);
    void on_slice(std::uint64_t serial, std::uint64_t offset, std::uint64_t length, const QVariant& value);
    void fail_intake(std::uint64_t serial, std::string error);
    void dispatch(std::string key, CommandCall call, Json id, std::string session);
    void watch();
    void answer(const Json& id, const std::string& session, CommandReply reply);

    const CommandRouter& router_;
    ReplyStore& replies_;
    std::string window_label_;
    std::function<std::string()> page_origin_;
    RunScript run_script_;
    const NativeDialogs& dialogs_;
    int idle_ticks_limit_;
    std::map<std::uint64_t, Intake> intakes_;
    std::uint64_t next_serial_ = 1;
    QTimer watchdog_;
};

}  // namespace morwick::shell
