#pragma once
// The process's one LogSystem, never destroyed: the writer thread may still be running while
// the process ends.
#include "qz_kit/logging/log_system.hpp"

namespace qz_kit::logging::detail {

LogSystem& process_system();

}  // namespace qz_kit::logging::detail
