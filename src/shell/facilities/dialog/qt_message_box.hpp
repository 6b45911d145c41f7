#pragma once
#include "message_box.hpp"
#include "shell/native_dialogs.hpp"

class QWidget;

namespace morwick::dialog_facility {

// Opens Qt's message box window-modal to `parent` (application-modal when null), titled with
// the application's name, and answers through `done` once it closes; the event loop keeps
// running meanwhile.
// `open` is held until the box is gone.
void show_qt_message_box(QWidget* parent, shell::NativeDialogs::Open open, const std::string& message,
                         MessageButtons buttons, MessageDone done);

}  // namespace morwick::dialog_facility
