/*
 * Puts the shell together and runs it. The registered facilities, the application setup hook and
 * the command dispatcher go into a ShellBuilder. The context is made on its own thread from the
 * embedded assets, and the built shell then runs its event loop. A failure while making the
 * context or building the shell prints a message and ends the process at once with code 101.
 */
#include "shell/run.hpp"

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>

#include "commands/commands.hpp"
#include "lib/assets/embedded_assets.hpp"
#include "lib/setup/app_setup.hpp"
#include "shell/context_thread.hpp"
#include "shell/facility_list.hpp"
#include "shell/memory_release.hpp"
#include "shell/qt_log_bridge.hpp"
#include "shell/shell.hpp"

namespace morwick::shell {
namespace {

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // _Exit skips destructors and atexit handlers, so standard error is flushed by hand just
    // above.
    std::_Exit(101);
}

Result<void> application_setup(ShellApp& app) {
    morwick::app_setup(app.context().config.identifier, app.context().config.version);
    install_qt_log_bridge();
    release_free_memory_now_and_then(*QCoreApplication::instance());
    return {};
}

}  // namespace

void run_with(const ContextFactory& make_context) {
    ShellBuilder builder;
    for (auto& facility : registered_facilities()) builder.add_facility(std::move(facility));
    builder.set_setup_hook(application_setup);
    builder.set_command_handler(&morwick::dispatch_command);

    auto context = create_context_on_thread(
        [&make_context] { return make_context(AssetProvider(embedded_asset_table())); });
    if (!context) fatal(context.error());

    auto built = builder.build(std::move(context).value());
    if (!built) fatal("error while running the application: " + built.error());
    built.value()->run_event_loop();
}

void run() { run_with(&create_app_context); }

}  // namespace morwick::shell
