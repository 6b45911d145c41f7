#pragma once
// The "fs" facility. It shares `picked` with the dialog facility: a folder becomes reachable
// only once the user has chosen it with the folder picker in this run.
#include <memory>

#include "shell/facilities/fs/picked_folders.hpp"
#include "shell/facility.hpp"

namespace morwick::shell {

Facility make_fs_facility(std::shared_ptr<const fs_facility::PickedFolders> picked);

}  // namespace morwick::shell
