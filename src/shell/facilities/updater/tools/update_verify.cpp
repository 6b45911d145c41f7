// update_verify PACKAGE SIGNATURE_FILE PUBLIC_KEY_FILE: checks a package as the updater does.
// The two files hold the Base64 texts of the manifest's `signature` and the configured key.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "signature.hpp"

namespace {

std::string slurp(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PACKAGE SIGNATURE_FILE PUBLIC_KEY_FILE\n", argv[0]);
        return 2;
    }
    auto key = morwick::updater::parse_public_key(slurp(argv[3]));
    if (!key) {
        std::fprintf(stderr, "%s\n", key.error().c_str());
        return 1;
    }
    auto ok = morwick::updater::verify_file(argv[1], slurp(argv[2]), *key);
    if (!ok) {
        std::fprintf(stderr, "%s\n", ok.error().c_str());
        return 1;
    }
    std::puts("ok");
    return 0;
}
