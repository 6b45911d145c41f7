#include "process_facility.hpp"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

#include "process_commands.hpp"
#include "restart_after_exit.hpp"

namespace morwick::shell {

Facility make_process_facility() {
    auto handler = std::make_shared<CommandHandler>();
    Facility facility;
    facility.name = "process";
    facility.setup = [handler](ShellHost& host) -> Result<void> {
        // Taken now: once an update has replaced the file, the running image's own link names
        // a deleted file, while this path names the new one.
        const std::string program = QCoreApplication::applicationFilePath().toStdString();
        std::vector<std::string> arguments;
        for (const QString& a : QCoreApplication::arguments()) arguments.push_back(a.toStdString());
        *handler = process_facility::make_process_handler({
            [&host](int code) { host.exit(code); },
            [program, arguments] { return process_facility::restart_after_exit(program, arguments); },
        });
        return {};
    };
    facility.handler = [handler](const CommandCall& call, const Respond& respond) {
        return *handler && (*handler)(call, respond);
    };
    return facility;
}

}  // namespace morwick::shell
