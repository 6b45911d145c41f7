#pragma once
// Qt's own log records (qWarning, the web engine's "qt.*" categories, page console lines) become
// events of the log pipeline with Qt's category and level. The application's filter admits none
// of those categories, so they reach no day file; they still print on standard error as Qt
// prints them.
#include <string_view>

#include "qz_kit/logging/level.hpp"

namespace morwick::shell {

using LogEmit = void (*)(qz_kit::logging::Level level, std::string_view category, std::string_view message);

// Once, after logging is set up. `emit` is the pipeline's emit unless a test gives its own.
void install_qt_log_bridge(LogEmit emit = nullptr);

}  // namespace morwick::shell
