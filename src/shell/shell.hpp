#pragma once
// The desktop shell: a builder that collects facilities, the set-up hook and the command handler,
// and the built application that owns the context, the window `main` and the event loop.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "lib/config/app_context.hpp"
#include "shell/facility.hpp"

namespace morwick::shell {

class ShellApp;

// Called once, after window `main` exists; an error stops the program.
using SetupHook = std::function<Result<void>(ShellApp& app)>;

class ShellBuilder {
public:
    // Makes the invoke key (fresh for every start) and renders the page bridge script.
    ShellBuilder();

    ShellBuilder& add_facility(Facility facility);
    ShellBuilder& set_setup_hook(SetupHook hook);
    ShellBuilder& set_command_handler(CommandHandler handler);

    // Creates the application object and sets the facilities up in the order they were added.
    // Answers the application or the error that stopped the build.
    Result<std::unique_ptr<ShellApp>> build(AppContext context);

    const std::string& invoke_key() const { return invoke_key_; }

private:
    std::string invoke_key_;
    std::string bridge_script_;
    std::vector<Facility> facilities_;
    SetupHook setup_hook_;
    CommandHandler command_handler_;
};

class ShellApp : public ShellHost {
public:
    ~ShellApp() override;

    // Creates window `main`, serves the embedded page to it, calls the set-up hook and runs the
    // event loop; ends the process when the loop ends.
    [[noreturn]] void run_event_loop();

    const AppContext& context() const override;
    QWidget* main_window() const override;
    void when_application_exists(std::function<void()> task) override;
    void send_to_channel(std::uint64_t channel, const Json& message) override;
    void emit_event(const std::string& event, const Json& payload) override;
    NativeDialogs& native_dialogs() override;
    void exit(int code) override;

private:
    friend class ShellBuilder;
    struct Parts;
    explicit ShellApp(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

// The process's arguments, recorded once by the entry function before run().
void set_process_arguments(int argc, char** argv);

// The recorded arguments as `main` received them; valid until the Qt application object exists,
// which removes its own options from them. Empty when none were recorded.
std::vector<std::string> process_arguments();

}  // namespace morwick::shell
