#pragma once
// "plugin:opener|open_url": opens an address with the system's default handler, within the
// opener's URL scope. Qt-free: the encoding and the launcher are injected.
#include <functional>
#include <string>

#include "base/result.hpp"
#include "lib/invoke.hpp"
#include "lib/permissions/permissions.hpp"

namespace morwick::opener_facility {

// The page's text as an address the handler reads one way only (its encoded form), or why it is
// none.
using UrlEncoder = std::function<Result<std::string>(const std::string& text)>;

// Hands the address to the system; why not when it could not be handed over.
using UrlLauncher = std::function<Result<void>(const std::string& url)>;

// Answers "open_url" (the bare command name); returns false for any other. The address is
// checked against the scope as the page gave it and as encoded, and the encoded form is launched.
// Every refusal and failure is also logged: the page's links drop the answer. `scopes` must
// outlive the handler (the application context does).
CommandHandler make_opener_handler(const permissions::GlobalScopes& scopes, UrlEncoder encode, UrlLauncher launch);

}  // namespace morwick::opener_facility
