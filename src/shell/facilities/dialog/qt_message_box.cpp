/*
 * Shows a non-blocking QMessageBox with the page's text and reports whether OK was the button that
 * closed it.
 */
#include "qt_message_box.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <memory>

namespace morwick::dialog_facility {

void show_qt_message_box(QWidget* parent, shell::NativeDialogs::Open open, const std::string& message,
                         MessageButtons buttons, MessageDone done) {
    // The only button sets built are Ok alone or Ok with Cancel.
    const auto standard = buttons == MessageButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    // Owned by Qt: deleted when it closes.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                                QString::fromStdString(message), standard, parent);
    // The page's text is shown as it is, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    shell::hold_until_destroyed(box, std::move(open));
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setDefaultButton(QMessageBox::Ok);
    // Escape presses Cancel when there is one, else Ok, so with a single button escape still
    // answers true.
    box->setEscapeButton(buttons == MessageButtons::OkCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    auto pending = std::make_shared<MessageDone>(std::move(done));
    // The callback is moved out and cleared before it runs, so a second finished emission answers
    // nothing.
    QObject::connect(box, &QMessageBox::finished, box, [box, pending](int) {
        if (!*pending) return;
        // Any close where Ok was not the clicked button answers false.
        const bool ok = box->clickedButton() == box->button(QMessageBox::Ok);
        auto answer = std::move(*pending);
        *pending = nullptr;
        answer(ok);
    });
    box->open();
}

}  // namespace morwick::dialog_facility
