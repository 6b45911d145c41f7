#include "shell/bridge_script.hpp"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "lib/assets/embedded_assets.hpp"

namespace morwick::shell {

std::string render_bridge_script(std::string_view script, std::string_view os_name, std::string_view invoke_key) {
    // The built script holds each value as a string literal "@NAME@"; each is replaced by its
    // value as a JSON string, in one pass, so that no value is read as a placeholder itself.
    const std::array<std::pair<std::string_view, std::string>, 4> values{{
        {"\"@OS@\"", nlohmann::json(std::string(os_name)).dump()},
        {"\"@KEY@\"", nlohmann::json(std::string(invoke_key)).dump()},
        {"\"@REPLY_PATH@\"", nlohmann::json(std::string(reply_path_prefix)).dump()},
        {"\"@TAKE@\"", nlohmann::json(std::string(body_take_function)).dump()},
    }};
    std::string out;
    out.reserve(script.size() + 64);
    std::size_t at = 0;
    while (at < script.size()) {
        const auto next = script.find("\"@", at);
        if (next == std::string_view::npos) break;
        out.append(script.substr(at, next - at));
        at = next;
        bool replaced = false;
        for (const auto& [placeholder, value] : values) {
            if (script.substr(at).starts_with(placeholder)) {
                out += value;
                at += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += script[at++];
    }
    out.append(script.substr(at));
    return out;
}

std::string render_bridge_script(std::string_view os_name, std::string_view invoke_key) {
    return render_bridge_script(embedded_bridge_script(), os_name, invoke_key);
}

}  // namespace morwick::shell
