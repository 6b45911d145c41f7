#pragma once
// "plugin:opener|open_url": opens an address with the system's default handler, within the
// opener's URL scope. Qt-free: the launcher is injected.
#include <functional>
#include <string>

#include "base/result.hpp"
#include "lib/invoke.hpp"
#include "lib/permissions/permissions.hpp"

namespace morwick::opener_facility {

// Hands the address to the system; why not when it could not be handed over.
using UrlLauncher = std::function<Result<void>(const std::string& url)>;

// Answers "open_url" (the bare command name); returns false for any other. `scopes` must
// outlive the handler (the application context does).
CommandHandler make_opener_handler(const permissions::GlobalScopes& scopes, UrlLauncher launch);

}  // namespace morwick::opener_facility
