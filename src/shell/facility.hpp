#pragma once
// A facility is one command family of the shell: the page calls its commands as
// "plugin:<name>|<command>". The shell sets facilities up at build, in the order they were
// added, and routes each call of the family to the facility's handler once the bridge has
// checked the invoke key, the calling page's origin and the permission table.
//
// A facility lives in src/shell/facilities/<folder>/ (folder = name with '-' as '_'): its
// CMakeLists.txt calls morwick_add_facility (see facilities/CMakeLists.txt), its header
// <folder>_facility.hpp declares `morwick::shell::Facility make_<folder>_facility();`, and
// facility_list.cpp adds it in the fixed registration order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "lib/config/app_context.hpp"
#include "lib/invoke.hpp"
#include "shell/native_dialogs.hpp"

class QWidget;

namespace morwick::shell {

// What a facility may use of the running shell, from its set-up until the process ends.
// Everything here is called on the main thread.
class ShellHost {
public:
    virtual ~ShellHost() = default;

    virtual const AppContext& context() const = 0;

    // Window `main`; nullptr until the event loop has created it (so always during set-up).
    virtual QWidget* main_window() const = 0;

    // Runs `task` once the Qt application object exists (at once when it does already), for a
    // facility set up before it.
    virtual void when_application_exists(std::function<void()> task) = 0;

    // Sends one message to a channel the page passed as a command argument (see channel_id).
    virtual void send_to_channel(std::uint64_t channel, const Json& message) = 0;

    // Sends an event to the page's listeners of `event` ("plugin:event|listen") for window `main`.
    virtual void emit_event(const std::string& event, const Json& payload) = 0;

    // Every native dialog of the program is opened under this, so the command bridge knows.
    virtual NativeDialogs& native_dialogs() = 0;

    // Ends the process with `code` the way closing the window does: the event loop stops and
    // the web view writes its stored data first. Before the loop runs it exits at once.
    virtual void exit(int code) = 0;
};

struct Facility {
    // The command family, "fs", "single-instance".
    std::string name;

    // Runs during the shell build, in registration order, once the Qt application object exists;
    // an error fails the build. May be empty.
    std::function<Result<void>(ShellHost& host)> setup;

    // Set up before the Qt application object exists, ahead of every other facility: the
    // single-instance check, so that a second start ends without paying for the display
    // connection. Such a set-up defers what needs Qt to ShellHost::when_application_exists.
    bool set_up_before_application = false;

    // Receives the allowed calls of the family with `call.name` set to the bare command
    // ("read_dir"). Returning false refuses the call with "Command plugin:<name>|<cmd> not found".
    // Called on the main thread; `respond` may be called later, once. May be empty.
    CommandHandler handler;

    // Script run in every page document at creation, after the bridge script. May be empty.
    std::string init_script;
};

// A facility whose handler needs the host, so `make` builds it at set-up; calls that come
// before then are refused.
Facility handler_made_at_setup(std::string name, std::function<CommandHandler(ShellHost& host)> make);

// A channel argument as the page's bridge sends it ("__CHANNEL__:<id>"); nothing otherwise.
std::optional<std::uint64_t> channel_id(const Json& argument);

}  // namespace morwick::shell
