#pragma once
// The "single-instance" facility, set up first of all: the first start takes the lock and
// listens on the hand-over channel; a later start hands its working directory and arguments
// over and ends with exit code 0 before any window or web engine process of its own exists.
#include <functional>
#include <string>
#include <vector>

#include "shell/facility.hpp"

namespace morwick::shell {

// Runs in the first instance, on the main thread, once per hand-over received.
using SecondInstanceCallback = std::function<void(ShellHost& host, const std::vector<std::string>& arguments,
                                                  const std::string& working_directory)>;

// `main_arguments` are those `main` received, handed over when the system cannot tell them otherwise.
Facility make_single_instance_facility(SecondInstanceCallback on_second_instance,
                                       std::vector<std::string> main_arguments);

}  // namespace morwick::shell
