#pragma once
// Reading a command's named arguments: each helper answers the argument when it is there
// with the asked type, and nothing otherwise, so a command checks its own call in one line.
#include <optional>
#include <string>
#include <string_view>

#include "lib/invoke.hpp"

namespace morwick {

inline const Json* arg(const CommandCall& call, std::string_view name) {
    if (!call.args.is_object()) return nullptr;
    const auto it = call.args.find(name);
    return it == call.args.end() ? nullptr : &*it;
}

inline std::optional<std::string> string_arg(const CommandCall& call, std::string_view name) {
    const Json* value = arg(call, name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

inline const Json* object_arg(const CommandCall& call, std::string_view name) {
    const Json* value = arg(call, name);
    return value != nullptr && value->is_object() ? value : nullptr;
}

inline const Json* array_arg(const CommandCall& call, std::string_view name) {
    const Json* value = arg(call, name);
    return value != nullptr && value->is_array() ? value : nullptr;
}

inline std::optional<bool> bool_arg(const CommandCall& call, std::string_view name) {
    const Json* value = arg(call, name);
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

}  // namespace morwick
