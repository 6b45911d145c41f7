/*
 * Turns an href text into Qt's encoded URL form, or refuses it.
 */
#include "url_encoding.hpp"

#include <QString>
#include <QUrl>

namespace morwick::shell {

Result<std::string> encoded_url(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::TolerantMode);
    if (!url.isValid()) {
        const QString complaint = url.errorString();
        // Keeps the complaint up to its first ';'; with none, indexOf gives -1 and left keeps it
        // whole.
        return error("malformed url (" + complaint.left(complaint.indexOf(';')).toStdString() + ")");
    }
    return url.toEncoded().toStdString();
}

}  // namespace morwick::shell
