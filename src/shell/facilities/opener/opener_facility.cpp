#include "opener_facility.hpp"

#include "commands/user_program.hpp"
#include "opener_commands.hpp"
#include "url_encoding.hpp"

namespace morwick::shell {

Facility make_opener_facility() {
    return handler_made_at_setup("opener", [](ShellHost& host) {
        // Started by the program itself rather than through Qt, so the handler gets the user's
        // environment without the program's own allocator setting.
        return opener_facility::make_opener_handler(host.context().global_scopes, encoded_url, [](const std::string& url) {
            return commands::start_user_program(commands::kSystemOpener, url);
        });
    });
}

}  // namespace morwick::shell
