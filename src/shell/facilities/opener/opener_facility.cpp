#include "opener_facility.hpp"

#include <QString>
#include <QUrl>

#include "commands/user_program.hpp"
#include "opener_commands.hpp"

namespace morwick::shell {

namespace {

// The page's text as an address the handler cannot read another way: strictly parsed, then
// in its encoded form. A malformed one is refused with the parser's first complaint.
Result<std::string> encoded_url(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid()) {
        const QString complaint = url.errorString();
        return error("malformed url (" + complaint.left(complaint.indexOf(';')).toStdString() + ")");
    }
    return url.toEncoded().toStdString();
}

}  // namespace

Facility make_opener_facility() {
    return handler_made_at_setup("opener", [](ShellHost& host) {
        // Started by the program itself rather than through Qt, so the handler gets the user's
        // environment without the program's own allocator setting.
        return opener_facility::make_opener_handler(host.context().global_scopes, [](const std::string& text) -> Result<void> {
            const auto url = encoded_url(text);
            if (!url) return Error{url.error()};
            return commands::start_user_program(commands::kSystemOpener, *url);
        });
    });
}

}  // namespace morwick::shell
