/*
 * Assembles the dialog facility from the Qt-free open and message handlers, wiring their injected
 * picker and box to the Qt dialogs. The host pointer is shared by the lambdas and set only in
 * setup. A command that arrives before setup therefore answers as a cancel (a null folder or
 * false) without showing anything. Each call is offered to open first and then to message.
 */
#include "dialog_facility.hpp"

#include "dialog_commands.hpp"
#include "message_commands.hpp"
#include "qt_folder_picker.hpp"
#include "qt_message_box.hpp"

namespace morwick::shell {

Facility make_dialog_facility(std::shared_ptr<fs_facility::PickedFolders> picked) {
    // The host is known from set-up on; the picker needs its window `main` as the parent.
    auto host = std::make_shared<ShellHost*>(nullptr);
    Facility facility;
    facility.name = "dialog";
    facility.setup = [host](ShellHost& h) -> Result<void> {
        *host = &h;
        return {};
    };
    auto open = dialog_facility::make_dialog_handler(
        [host](const std::string& title, dialog_facility::PickDone done) {
            // Before setup there is no parent window or dialog guard, so the pick reports a cancel
            // at once.
            if (!*host) return done(std::nullopt);
            // A fresh opened() token is taken for each dialog and handed over to it, so it lasts
            // as long as that dialog.
            dialog_facility::show_qt_folder_picker((*host)->main_window(), (*host)->native_dialogs().opened(), title,
                                                   std::move(done));
        },
        std::move(picked));
    auto message = dialog_facility::make_message_handler(
        [host](const std::string& text, dialog_facility::MessageButtons buttons, dialog_facility::MessageDone done) {
            if (!*host) return done(false);
            dialog_facility::show_qt_message_box((*host)->main_window(), (*host)->native_dialogs().opened(), text,
                                                 buttons, std::move(done));
        });
    facility.handler = [open = std::move(open), message = std::move(message)](const CommandCall& call,
                                                                              const Respond& respond) {
        // Short-circuit: message runs only when open declined the call; false means neither
        // handler took it.
        return open(call, respond) || message(call, respond);
    };
    return facility;
}

}  // namespace morwick::shell
