#pragma once
// Where a page's command call goes: the invoke key is checked, facility calls pass the
// permission table and reach their facility, all other calls go to the application's handler.
// No Qt here.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "lib/invoke.hpp"
#include "lib/permissions/permissions.hpp"

namespace morwick::shell {

inline constexpr std::string_view invalid_key_text = "Invalid invoke key";

std::string not_found_text(std::string_view command);

class CommandRouter {
public:
    CommandRouter(std::string invoke_key, const permissions::AllowedCommands& allowed,
                  std::string app_origin);

    void add_facility(std::string name, CommandHandler handler);
    void set_handler(CommandHandler handler);

    // Passes a call that may run; otherwise fails with why not (a wrong key, the permission
    // table, a foreign page). Needs no body: it is asked before a call's body is taken from the page.
    Result<void> admit(std::string_view key, const CommandCall& call) const;

    // Answers every call exactly once through `respond`, now or later.
    void route(std::string_view key, CommandCall call, const Respond& respond) const;

    const std::string& app_origin() const { return app_origin_; }

private:
    struct Family {
        std::string name;
        CommandHandler handler;
    };
    std::string invoke_key_;
    const permissions::AllowedCommands* allowed_;
    std::string app_origin_;
    std::vector<Family> families_;
    CommandHandler handler_;
};

}  // namespace morwick::shell
