#pragma once
// The native message box as the dialog commands see it, so the commands run without a window.
#include <functional>
#include <string>

namespace morwick::dialog_facility {

enum class MessageButtons { Ok, OkCancel };

// Called once with the user's choice: true for OK, false for Cancel (or the box closed).
using MessageDone = std::function<void(bool ok)>;

// Shows `message` as plain text with `buttons`; calls `done` once, possibly after returning.
using MessageBox = std::function<void(const std::string& message, MessageButtons buttons, MessageDone done)>;

}  // namespace morwick::dialog_facility
