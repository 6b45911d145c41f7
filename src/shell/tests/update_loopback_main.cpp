// The program with a test-only updater configuration, for end-to-end tests and the benchmark:
// the section is read from "update-test.json" beside the executable ({"endpoint", "pubkey",
// "trusted_ca_file", "stall_timeout_ms"}), so a test can point it at a loopback server with its
// own certificate authority and key pair. Never shipped: the program proper has no such file.
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "shell/run.hpp"
#include "shell/shell.hpp"

namespace {

nlohmann::json test_section() {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    std::ifstream in(exe.parent_path() / "update-test.json");
    if (!in) throw std::runtime_error("update-test.json is missing beside the test program");
    const auto given = nlohmann::json::parse(in);
    nlohmann::json section = nlohmann::json::object();
    section["endpoints"] = nlohmann::json::array({given.at("endpoint")});
    section["pubkey"] = given.at("pubkey");
    if (given.contains("trusted_ca_file")) section["trusted_ca_file"] = given["trusted_ca_file"];
    if (given.contains("stall_timeout_ms")) section["stall_timeout_ms"] = given["stall_timeout_ms"];
    return section;
}

}  // namespace

int main(int argc, char** argv) {
    morwick::shell::set_process_arguments(argc, argv);
    morwick::shell::run_with([](morwick::AssetProvider assets) {
        auto context = morwick::create_app_context(std::move(assets));
        context.config.plugins["updater"] = test_section();
        return context;
    });
}
