#pragma once
// "plugin:dialog|open" for folders. Qt-free: the picker is injected.
#include <memory>

#include "shell/facilities/fs/picked_folders.hpp"
#include "folder_picker.hpp"
#include "lib/invoke.hpp"

namespace morwick::dialog_facility {

// Answers "open" (the bare command name) with the chosen folder or null, and records the
// folder in `picked`: that is what lets the file-system commands reach it.
CommandHandler make_dialog_handler(FolderPicker picker, std::shared_ptr<fs_facility::PickedFolders> picked);

}  // namespace morwick::dialog_facility
