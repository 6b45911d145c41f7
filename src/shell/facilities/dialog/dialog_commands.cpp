/*
 * Builds the handler for the dialog's open command. It checks the options, hands the title to the
 * injected picker, and answers only when the picker calls back, first adding any chosen folder to
 * the shared picked-folder set.
 */
#include "dialog_commands.hpp"

#include <utility>

#include "lib/command_args.hpp"

namespace morwick::dialog_facility {

namespace {

// A missing or non-string value reads as an empty string, so an absent title reaches the picker
// empty.
std::string text_option(const Json& options, const char* key) {
    auto it = options.find(key);
    return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts; the string "true" or a missing key reads as false.
bool flag_option(const Json& options, const char* key) {
    auto it = options.find(key);
    return it != options.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

CommandHandler make_dialog_handler(FolderPicker picker, std::shared_ptr<fs_facility::PickedFolders> picked) {
    return [picker = std::move(picker), picked = std::move(picked)](const CommandCall& call, const Respond& respond) {
        // Returning false lets the caller try another handler; every path past this line returns
        // true.
        if (call.name != "open") return false;
        const Json* given = object_arg(call, "options");
        const Json options = given ? *given : Json::object();
        // Only the single-folder chooser is offered; file choosers and multiple selection are not.
        if (!flag_option(options, "directory") || flag_option(options, "multiple")) {
            respond(CommandReply::fail("invalid args `options` for command `open`: only a single folder can be chosen"));
            return true;
        }
        picker(text_option(options, "title"), [respond, picked](std::optional<std::string> folder) {
            // A cancel and an empty path both answer null and add nothing.
            if (!folder || folder->empty()) {
                respond(CommandReply::ok(nullptr));
                return;
            }
            // The folder is recorded before the reply, so the page's next file-system call already
            // finds it.
            picked->add(*folder);
            respond(CommandReply::ok(*folder));
        });
        return true;
    };
}

}  // namespace morwick::dialog_facility
