#include "shell/download_prompt.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>

namespace morwick::shell {

void ask_where_to_save(QWidget* parent, NativeDialogs& dialogs, QWebEngineDownloadRequest& download) {
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // A home without a download folder starts the dialog at home; nothing is made for it.
    if (!folder.exists()) folder = QDir::home();
    QString path;
    {
        const auto open = dialogs.opened();
        path = QFileDialog::getSaveFileName(parent, QString(), folder.filePath(download.suggestedFileName()));
    }
    if (path.isEmpty()) {
        download.cancel();
        return;
    }
    const QFileInfo chosen(path);
    download.setDownloadDirectory(chosen.absolutePath());
    download.setDownloadFileName(chosen.fileName());
    download.accept();
}

}  // namespace morwick::shell
