#pragma once
#include "folder_picker.hpp"
#include "shell/native_dialogs.hpp"

class QWidget;

namespace morwick::dialog_facility {

// Opens Qt's folder dialog window-modal to `parent` (any window when null) and answers
// through `done` once the user accepts or cancels; the event loop keeps running meanwhile.
// `open` is held until the dialog is gone.
void show_qt_folder_picker(QWidget* parent, shell::NativeDialogs::Open open, const std::string& title, PickDone done);

}  // namespace morwick::dialog_facility
