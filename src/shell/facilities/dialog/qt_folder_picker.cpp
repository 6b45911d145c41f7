/*
 * Shows a non-blocking Qt directory dialog and turns its signals into exactly one PickDone call.
 */
#include "qt_folder_picker.hpp"

#include <QFileDialog>
#include <QString>

#include <memory>

namespace morwick::dialog_facility {

void show_qt_folder_picker(QWidget* parent, shell::NativeDialogs::Open open, const std::string& title, PickDone done) {
    // Owned by Qt: deleted when it closes.
    auto* dialog = new QFileDialog(parent, QString::fromStdString(title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The token is bound to the dialog's lifetime, which ends when WA_DeleteOnClose deletes it
    // after closing.
    shell::hold_until_destroyed(dialog, std::move(open));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    // Accepting emits fileSelected and then finished; answer once whichever way it closes.
    auto answered = std::make_shared<bool>(false);
    // The shared flag drops whichever signal comes second. On accept, finished's nullopt is
    // ignored after the folder was answered. On cancel, only finished fires and answers nullopt.
    auto answer = std::make_shared<PickDone>([done = std::move(done), answered](std::optional<std::string> folder) {
        if (*answered) return;
        *answered = true;
        done(std::move(folder));
    });
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [answer](const QString& folder) { (*answer)(folder.toStdString()); });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answer](int) { (*answer)(std::nullopt); });
    // open() returns at once; the answer arrives later through the signals.
    dialog->open();
}

}  // namespace morwick::dialog_facility
