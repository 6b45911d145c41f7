#pragma once
// The "dialog" facility: Qt's folder picker and message box, modal to window `main`. Every folder the user
// chooses is added to `picked`, the scope the fs facility checks.
#include <memory>

#include "shell/facilities/fs/picked_folders.hpp"
#include "shell/facility.hpp"

namespace morwick::shell {

Facility make_dialog_facility(std::shared_ptr<fs_facility::PickedFolders> picked);

}  // namespace morwick::shell
