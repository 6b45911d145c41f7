// Qt's `emit` keyword would eat the pipeline's emit().
#define QT_NO_KEYWORDS
#include "shell/qt_log_bridge.hpp"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "qz_kit/logging/logging.hpp"

namespace morwick::shell {

namespace {

using qz_kit::logging::Level;

// Set once, by install_qt_log_bridge.
QtMessageHandler previous_handler = nullptr;
// Set before on_qt_message is installed, so the handler never finds it null.
LogEmit bridge_emit = nullptr;

// Fatal and critical records both become Error; the trailing return covers any value outside the
// listed cases.
Level level_of(QtMsgType type) {
    switch (type) {
        case QtDebugMsg: return Level::Debug;
        case QtInfoMsg: return Level::Info;
        case QtWarningMsg: return Level::Warn;
        case QtCriticalMsg:
        case QtFatalMsg: return Level::Error;
    }
    return Level::Info;
}

void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = message.toUtf8();
    // A record without a category is filed under "default"; both views point into `text` and
    // `context` and are valid only for this call.
    bridge_emit(level_of(type), context.category ? std::string_view(context.category) : std::string_view("default"),
                   std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // Handing the record on to the handler found at install time keeps Qt's usual output.
    if (previous_handler) previous_handler(type, context, message);
}

}  // namespace

void install_qt_log_bridge(LogEmit emit) {
    // A capture-less lambda converts to the function pointer and forwards to the pipeline's emit.
    bridge_emit = emit ? emit : [](Level level, std::string_view category, std::string_view message) {
        qz_kit::logging::emit(level, category, message);
    };
    // Qt answers its default handler when none was installed before.
    const QtMessageHandler previous = qInstallMessageHandler(on_qt_message);
    // This guards a second install, which would otherwise make on_qt_message its own previous
    // handler and recurse.
    if (previous != on_qt_message) previous_handler = previous;
}

}  // namespace morwick::shell
