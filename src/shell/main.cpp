/*
 * Applies the memory setting, records the process arguments for the facilities, then hands over to
 * the shell for good.
 */
#include "lib/memory/memory_setting.hpp"
#include "shell/run.hpp"
#include "shell/shell.hpp"

namespace {

[[noreturn]] void program_entry() { morwick::shell::run(); }

}  // namespace

int main(int argc, char** argv) {
    morwick::memory_setting::apply_at_start();
    morwick::shell::set_process_arguments(argc, argv);
    // program_entry never returns, so main needs no return statement.
    program_entry();
}
