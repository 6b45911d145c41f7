#pragma once
// Starts a program again once this process has ended, so the new one finds the single-instance
// lock free and the old one closed down (stored page data written) the normal way.
#include <string>
#include <vector>

#include "base/result.hpp"

namespace morwick::process_facility {

// How the waiting child closes the descriptors it inherited: with close_range where the kernel
// has it, else each one /proc/self/fd lists; `listed` stands for a kernel without close_range.
enum class InheritedClosing { close_range_first, listed };

// Leaves a waiting child behind that runs `program` with `arguments` (arguments[0] included)
// as soon as every descriptor of this process is closed, that is when it has exited. The program
// starts with every signal at its default and none blocked.
Result<void> restart_after_exit(const std::string& program, const std::vector<std::string>& arguments,
                                InheritedClosing closing = InheritedClosing::close_range_first);

}  // namespace morwick::process_facility
