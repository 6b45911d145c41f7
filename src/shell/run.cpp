#include "shell/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <variant>

#include "lib/assets/embedded_assets.hpp"
#include "shell/context_thread.hpp"
#include "shell/facility_list.hpp"
#include "shell/shell.hpp"

#if MORWICK_HAS_SETUP
#include "lib/setup/app_setup.hpp"
#endif
#if MORWICK_HAS_COMMANDS
#include "commands/commands.hpp"
#endif

namespace morwick::shell {
namespace {

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

SetupResult application_setup([[maybe_unused]] ShellApp& app) {
#if MORWICK_HAS_SETUP
    morwick::app_setup(app.context().config.identifier, app.context().config.version);
#endif
    return std::nullopt;
}

CommandHandler application_commands() {
#if MORWICK_HAS_COMMANDS
    return &morwick::dispatch_command;
#else
    return {};
#endif
}

}  // namespace

void run_with(const ContextFactory& make_context) {
    ShellBuilder builder;
    for (auto& facility : registered_facilities()) builder.add_facility(std::move(facility));
    builder.set_setup_hook(application_setup);
    builder.set_command_handler(application_commands());

    auto outcome = create_context_on_thread(
        [&make_context] { return make_context(AssetProvider(embedded_asset_table())); });
    if (auto* not_started = std::get_if<ThreadNotStarted>(&outcome))
        fatal("unable to create thread with 8MiB stack: " + not_started->system_error);
    if (std::holds_alternative<ContextPanicked>(outcome)) fatal(context_panic_line);

    auto built = builder.build(std::move(std::get<AppContext>(outcome)));
    if (auto* error = std::get_if<std::string>(&built)) fatal("error while running the application: " + *error);
    std::get<std::unique_ptr<ShellApp>>(built)->run_event_loop();
}

void run() { run_with(&create_app_context); }

}  // namespace morwick::shell
