#include "lib/permissions/bridge_check.hpp"

namespace morwick::permissions {

Result<void> acl_check(const AllowedCommands& allowed, const CommandCall& call, std::string_view app_origin) {
    if (call.name.rfind("plugin:", 0) != 0) return {};
    // One webview per window here: it carries the window's label.
    const Caller caller{call.window_label, call.window_label, !app_origin.empty() && call.origin == app_origin};
    if (is_allowed(allowed, call.name, caller)) return {};
    return error(not_allowed_text(call.name));
}

}  // namespace morwick::permissions
