#pragma once
// "plugin:fs|exists", "plugin:fs|read_dir", "plugin:fs|read_file" and "plugin:fs|write_file",
// checked against the folders picked in this run. Qt-free, so it is tested directly.
#include <memory>
#include <string>

#include "lib/invoke.hpp"
#include "picked_folders.hpp"

namespace morwick::fs_facility {

// Answers exists, read_dir, read_file and write_file, named bare; returns false for any other. Answers
// on the calling thread, before it returns.
CommandHandler make_fs_handler(std::shared_ptr<const PickedFolders> scope);

// True for the command names the handler answers.
bool is_fs_command(const std::string& command);

// Decodes a URI-component-encoded header value; nothing when the encoding is broken.
std::optional<std::string> percent_decode(const std::string& in);

}  // namespace morwick::fs_facility
