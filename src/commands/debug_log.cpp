#include "commands/debug_log.hpp"

#include "qz_kit/logging/logging.hpp"

namespace morwick::commands {

namespace {
constexpr const char* kInvalidMsg = "invalid args `msg` for command `debug_log`: ";
}

CommandReply debug_log(const Json& args) {
    const auto msg = args.is_object() ? args.find("msg") : args.end();
    if (!args.is_object() || msg == args.end())
        return CommandReply::fail(std::string(kInvalidMsg) + "missing required key `msg`");
    if (!msg->is_string())
        return CommandReply::fail(std::string(kInvalidMsg) + "expected a string, got " + msg->type_name());
    qz_kit::logging::emit(qz_kit::logging::Level::Info, qz_kit::logging::kFrontendCategory,
                          msg->get_ref<const std::string&>());
    return CommandReply::ok(nullptr);
}

}  // namespace morwick::commands
