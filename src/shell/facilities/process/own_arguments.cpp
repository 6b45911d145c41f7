/*
 * Reads NUL-separated arguments from the given file, falling back to main's arguments when it
 * cannot be opened or is empty.
 */
#include "own_arguments.hpp"

#include <fstream>
#include <iterator>

namespace morwick::process_facility {

std::vector<std::string> own_arguments(std::vector<std::string> given_to_main, const char* command_line) {
    std::ifstream in(command_line, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Never empty when read: it holds at least the program's name.
    if (!in.is_open() || all.empty()) return given_to_main;
    std::vector<std::string> arguments;
    // A trailing NUL adds no empty argument: "a\0b\0" gives "a" (from 0 to 1), then "b" (from 2 to
    // 3), and from reaches 4, the size.
    for (std::size_t from = 0; from < all.size();) {
        const std::size_t nul = all.find('\0', from);
        const std::size_t end = nul == std::string::npos ? all.size() : nul;
        arguments.push_back(all.substr(from, end - from));
        from = end + 1;
    }
    return arguments;
}

}  // namespace morwick::process_facility
