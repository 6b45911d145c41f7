#pragma once
#include "shell/facility.hpp"

namespace morwick::shell {

// The "updater" facility: checks the configured endpoint for a newer version, downloads its
// package with progress, checks its signature against the configured key and replaces the
// executable with it.
Facility make_updater_facility();

}  // namespace morwick::shell
