#pragma once
// "plugin:dialog|message": the native message box behind the page's alert and confirm. Qt-free:
// the box is injected.
#include "lib/invoke.hpp"
#include "message_box.hpp"

namespace morwick::dialog_facility {

// Answers "message" (the bare command name) with args {message, buttons?} where buttons is
// "Ok" (the default) or "OkCancel", once the user has closed the box: "Ok" or "Cancel".
// Returns false for any other command.
CommandHandler make_message_handler(MessageBox box);

}  // namespace morwick::dialog_facility
