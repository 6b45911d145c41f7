#pragma once
// The second start's callback: the focus routine over window `main`, with each of its window
// operations carried out through Qt and, on X11, through the window manager.
#include <string>
#include <vector>

#include "shell/facility.hpp"

namespace morwick::shell {

void focus_on_second_instance(ShellHost& host, const std::vector<std::string>& arguments,
                              const std::string& working_directory);

}  // namespace morwick::shell
