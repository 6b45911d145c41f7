#include "commands/debug_log.hpp"

#include "base/page_text.hpp"
#include "lib/command_args.hpp"
#include "qz_kit/logging/logging.hpp"

namespace morwick::commands {

namespace {
constexpr const char* kInvalidMsg = "invalid args `msg` for command `debug_log`: ";
}

CommandReply debug_log(const CommandCall& call) {
    const Json* msg = arg(call, "msg");
    if (!msg) return CommandReply::fail(std::string(kInvalidMsg) + "missing required key `msg`");
    if (!msg->is_string())
        return CommandReply::fail(std::string(kInvalidMsg) + "expected a string, got " + msg->type_name());
    // One line of the page's own: a line break in it cannot start a line that reads as the program's.
    qz_kit::logging::emit(qz_kit::logging::Level::Info, qz_kit::logging::kFrontendCategory,
                          page_text(msg->get_ref<const std::string&>()));
    return CommandReply::ok(nullptr);
}

}  // namespace morwick::commands
