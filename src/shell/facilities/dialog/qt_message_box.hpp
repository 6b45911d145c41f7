#pragma once
#include "message_box.hpp"

class QWidget;

namespace morwick::dialog_facility {

// Opens Qt's message box window-modal to `parent` (application-modal when null), titled with
// the application's name, and answers through `done` once it closes; the event loop keeps
// running meanwhile.
void show_qt_message_box(QWidget* parent, const std::string& message, MessageButtons buttons, MessageDone done);

}  // namespace morwick::dialog_facility
