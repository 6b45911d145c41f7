#pragma once
// The folder picker as the dialog commands see it, so the commands run without a window.
#include <functional>
#include <optional>
#include <string>

namespace morwick::dialog_facility {

// The chosen folder, or nothing when the user cancelled.
using PickDone = std::function<void(std::optional<std::string> folder)>;

// Shows a folder picker with `title`; calls `done` once, possibly after returning.
using FolderPicker = std::function<void(const std::string& title, PickDone done)>;

}  // namespace morwick::dialog_facility
