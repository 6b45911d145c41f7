#include "opener_facility.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "opener_commands.hpp"

namespace morwick::shell {

Facility make_opener_facility() {
    return handler_made_at_setup("opener", [](ShellHost& host) {
        return opener_facility::make_opener_handler(host.context().global_scopes, [](const std::string& url) {
            return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
        });
    });
}

}  // namespace morwick::shell
