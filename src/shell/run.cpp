#include "shell/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <variant>

#include "commands/commands.hpp"
#include "lib/assets/embedded_assets.hpp"
#include "lib/setup/app_setup.hpp"
#include "shell/context_thread.hpp"
#include "shell/facility_list.hpp"
#include "shell/shell.hpp"

namespace morwick::shell {
namespace {

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

SetupResult application_setup(ShellApp& app) {
    morwick::app_setup(app.context().config.identifier, app.context().config.version);
    return std::nullopt;
}

}  // namespace

void run_with(const ContextFactory& make_context) {
    ShellBuilder builder;
    for (auto& facility : registered_facilities()) builder.add_facility(std::move(facility));
    builder.set_setup_hook(application_setup);
    builder.set_command_handler(&morwick::dispatch_command);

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
