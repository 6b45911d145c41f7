#include "opener_facility.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "opener_commands.hpp"

namespace morwick::shell {

Facility make_opener_facility() {
    auto handler = std::make_shared<CommandHandler>();
    Facility facility;
    facility.name = "opener";
    facility.setup = [handler](ShellHost& host) -> Result<void> {
        *handler = opener_facility::make_opener_handler(host.context().global_scopes, [](const std::string& url) {
            return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
        });
        return {};
    };
    facility.handler = [handler](const CommandCall& call, const Respond& respond) {
        return *handler && (*handler)(call, respond);
    };
    return facility;
}

}  // namespace morwick::shell
