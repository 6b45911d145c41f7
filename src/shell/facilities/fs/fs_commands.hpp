#pragma once
// "plugin:fs|read_dir", "plugin:fs|read_file" and "plugin:fs|write_file", checked against
// the folders picked in this run. Qt-free, so it is tested directly.
#include <memory>
#include <string>

#include "lib/invoke.hpp"
#include "picked_folders.hpp"

namespace morwick::fs_facility {

// Answers the three commands, named bare ("read_dir"); returns false for any other.
CommandHandler make_fs_handler(std::shared_ptr<const PickedFolders> scope);

// Decodes a URI-component-encoded header value; false when the encoding is broken.
bool percent_decode(const std::string& in, std::string& out);

}  // namespace morwick::fs_facility
