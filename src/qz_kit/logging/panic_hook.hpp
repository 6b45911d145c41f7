#pragma once
// Panics are exceptions that escape to std::terminate and fatal signals. The hook writes the
// ERROR line "panic: ..." through the pipeline, waits (bounded) for it to reach the file, then
// lets the previous handler run.
#include <string>
#include <string_view>

namespace qz_kit::logging {

// "panicked at <location>" and, when there is a text, ":", a line break and the text.
std::string panic_report(std::string_view location, std::string_view text);

// Once per process, from init_logging; keeps the handlers that were in place.
void install_panic_hook();

}  // namespace qz_kit::logging
