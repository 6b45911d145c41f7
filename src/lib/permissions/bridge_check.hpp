#pragma once
// The command bridge's gate in front of the facilities.
#include <string_view>

#include "base/result.hpp"
#include "lib/invoke.hpp"
#include "lib/permissions/permissions.hpp"

namespace morwick::permissions {

// For a facility call (a name beginning with "plugin:"): fails with the text to fail the call
// with when the table refuses it, or when the calling page is not `app_origin` (the asset origin
// serving the application's own page, e.g. after a navigation away).
// Other calls (the application's own commands) are not governed by the table: they pass.
Result<void> acl_check(const AllowedCommands& allowed, const CommandCall& call, std::string_view app_origin);

}  // namespace morwick::permissions
