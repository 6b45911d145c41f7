#pragma once
// Panics are exceptions that escape to std::terminate and fatal signals. An escaped exception's
// ERROR line "panic: ..." goes through the pipeline, with a bounded wait for it to reach the
// file, before the previous terminate handler runs. A fatal signal's line is written by the
// handler itself, without allocating or locking (the heap may be what broke), after a bounded
// wait for the lines already queued; then the signal's default action ends the process.
#include <string>
#include <string_view>

namespace qz_kit::logging {

// "panicked at <location>" and, when there is a text, ":", a line break and the text.
std::string panic_report(std::string_view location, std::string_view text);

// Once per process, from init_logging; keeps the terminate handler that was in place.
void install_panic_hook();

}  // namespace qz_kit::logging
