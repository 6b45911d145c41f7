#pragma once
// One command call from the page and its answer, as the bridge passes them between the shell,
// the facilities and the application's own command handler. Plain data: no Qt here.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/bytes.hpp"

namespace morwick {

using Json = nlohmann::json;

struct CommandCall {
    std::string name;                            // "debug_log", "plugin:fs|read_dir"
    Json args = Json::object();                  // named arguments
    Bytes body;                                  // raw body, for commands that take bytes
    bool has_body = false;                       // the call came with a body (maybe of 0 bytes)
    std::map<std::string, std::string> headers;  // e.g. "path", "options" of a file write
    std::string window_label;                    // calling window, "main"
    std::string origin;                          // calling page's origin
};

struct CommandReply {
    enum class Kind { Value, Bytes, Error };
    Kind kind = Kind::Value;
    Json value;          // Kind::Value
    Bytes bytes;         // Kind::Bytes
    std::string error;   // Kind::Error: the text the page's call fails with

    static CommandReply ok(Json v = nullptr) { CommandReply r; r.value = std::move(v); return r; }
    static CommandReply raw(Bytes b) { CommandReply r; r.kind = Kind::Bytes; r.bytes = std::move(b); return r; }
    static CommandReply fail(std::string text) { CommandReply r; r.kind = Kind::Error; r.error = std::move(text); return r; }
    bool is_error() const { return kind == Kind::Error; }
};

// Answers the page; may be called later (asynchronous commands) but exactly once.
using Respond = std::function<void(CommandReply)>;

// A handler says whether the call is its own; when it returns true it has answered
// (or will answer) through `respond`. Unhandled calls are refused by the bridge.
using CommandHandler = std::function<bool(const CommandCall& call, const Respond& respond)>;

}  // namespace morwick
