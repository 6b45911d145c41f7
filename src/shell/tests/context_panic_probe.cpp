// The program with a context creation that throws: must end with the fixed line and code 101.
#include <stdexcept>

#include "shell/run.hpp"
#include "shell/shell.hpp"

int main(int argc, char** argv) {
    morwick::shell::set_process_arguments(argc, argv);
    morwick::shell::run_with([](morwick::AssetProvider) -> morwick::AppContext {
        throw std::runtime_error("injected failure");
    });
}
