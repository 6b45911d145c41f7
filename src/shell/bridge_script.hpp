#pragma once
#include <string>
#include <string_view>

namespace morwick::shell {

// Name of the shell's own command with which the page takes a byte answer that is too big for
// the message channel: the answer is fetched from the asset origin under this path.
inline constexpr std::string_view reply_path_prefix = "/__morwick__/reply/";

// Global function of the page through which the native side takes a call's body, slice by
// slice: NAME(id, offset, length) answers an ArrayBuffer, or null.
inline constexpr std::string_view body_take_function = "__MORWICK_TAKE__";

// The page script that defines window.__MORWICK__, rendered once per start from the bridge
// script the page build made (embedded in the program): the operating system's name, the
// invoke key and the shell's names go in as JSON strings.
std::string render_bridge_script(std::string_view os_name, std::string_view invoke_key);

// The same for a given built script.
std::string render_bridge_script(std::string_view script, std::string_view os_name, std::string_view invoke_key);

}  // namespace morwick::shell
