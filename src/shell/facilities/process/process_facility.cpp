#include "process_facility.hpp"

#include <QCoreApplication>
#include <QStringList>

#include "process_commands.hpp"
#include "restart_after_exit.hpp"

namespace morwick::shell {

Facility make_process_facility() {
    return handler_made_at_setup("process", [](ShellHost& host) {
        // Taken now: once an update has replaced the file, the running image's own link names
        // a deleted file, while this path names the new one.
        const std::string program = QCoreApplication::applicationFilePath().toStdString();
        std::vector<std::string> arguments;
        for (const QString& a : QCoreApplication::arguments()) arguments.push_back(a.toStdString());
        return process_facility::make_process_handler({
            [&host](int code) { host.exit(code); },
            [program, arguments] { return process_facility::restart_after_exit(program, arguments); },
        });
    });
}

}  // namespace morwick::shell
