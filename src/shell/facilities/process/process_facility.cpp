#include "process_facility.hpp"

#include <QCoreApplication>

#include "own_arguments.hpp"
#include "process_commands.hpp"
#include "restart_after_exit.hpp"

namespace morwick::shell {

Facility make_process_facility(std::vector<std::string> main_arguments) {
    // Taken while the facility is made, before the Qt application object exists, so a restart
    // passes on exactly what this start was given.
    std::vector<std::string> arguments = process_facility::own_arguments(std::move(main_arguments));
    return handler_made_at_setup("process", [arguments = std::move(arguments)](ShellHost& host) {
        // Taken now: once an update has replaced the file, the running image's own link names
        // a deleted file, while this path names the new one.
        const std::string program = QCoreApplication::applicationFilePath().toStdString();
        return process_facility::make_process_handler({
            [&host](int code) { host.exit(code); },
            [program, arguments] { return process_facility::restart_after_exit(program, arguments); },
        });
    });
}

}  // namespace morwick::shell
