/*
 * Gives the window resize borders and reports its size. An application-wide event filter watches
 * mouse moves and presses on any widget inside the window. It shows an edge cursor near the border
 * and turns a left press there into a window-manager resize. The window's own resize events reach
 * on_resized in physical pixels. cursor_set_ tracks the override cursor, so each set is paired
 * with one restore, the destructor included.
 */
#include "shell/core/window_frame.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>

namespace morwick::shell {
namespace {

// Corners give diagonal cursors: top-left or bottom-right gives SizeFDiag, top-right or
// bottom-left gives SizeBDiag. A single side gives horizontal or vertical, and the last return
// covers top or bottom alone.
Qt::CursorShape cursor_for(Qt::Edges edges) {
    const bool left = edges.testFlag(Qt::LeftEdge), right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge), bottom = edges.testFlag(Qt::BottomEdge);
    if ((top && left) || (bottom && right)) return Qt::SizeFDiagCursor;
    if ((top && right) || (bottom && left)) return Qt::SizeBDiagCursor;
    if (left || right) return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

}  // namespace

WindowFrame::WindowFrame(QWidget& window, std::function<void(int, int)> on_resized)
    : window_(&window), on_resized_(std::move(on_resized)) {
    // Mouse events go to the web view's inner widgets: the application sees them first.
    qApp->installEventFilter(this);
}

WindowFrame::~WindowFrame() {
    if (cursor_set_) QApplication::restoreOverrideCursor();
}

Qt::Edges WindowFrame::edges_at(const QWidget& window, QPoint pos) {
    // A maximized or full-screen window has no resize border.
    if (window.isMaximized() || window.isFullScreen()) return {};
    Qt::Edges edges;
    if (pos.x() < kBorder) edges |= Qt::LeftEdge;
    if (pos.x() >= window.width() - kBorder) edges |= Qt::RightEdge;
    if (pos.y() < kBorder) edges |= Qt::TopEdge;
    if (pos.y() >= window.height() - kBorder) edges |= Qt::BottomEdge;
    return edges;
}

void WindowFrame::show_cursor(Qt::Edges edges) {
    if (edges == Qt::Edges()) {
        if (cursor_set_) QApplication::restoreOverrideCursor();
        cursor_set_ = false;
        return;
    }
    // While this frame's override cursor is set it is changed in place, so Qt's override stack
    // holds at most one entry from this frame.
    if (cursor_set_) QApplication::changeOverrideCursor(cursor_for(edges));
    else QApplication::setOverrideCursor(cursor_for(edges));
    cursor_set_ = true;
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (!window_) return false;
    const auto type = event->type();
    if (watched == window_ && type == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        const qreal ratio = window_->devicePixelRatioF();
        // The logical size is multiplied by the device pixel ratio and rounded: 800×600 at a ratio
        // of 1.25 reports 1000×750.
        on_resized_(qRound(resize->size().width() * ratio), qRound(resize->size().height() * ratio));
        return false;
    }
    if (type == QEvent::Leave && watched == window_) {
        show_cursor({});
        return false;
    }
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events on widgets of other windows, and on objects that are not widgets, pass untouched.
    if (widget == nullptr || widget->window() != window_) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::Edges edges = edges_at(*window_, window_->mapFromGlobal(mouse->globalPosition().toPoint()));
    if (type == QEvent::MouseMove) {
        // The cursor changes only while no button is held, so a drag inside the page keeps the
        // page's cursor.
        if (mouse->buttons() == Qt::NoButton) show_cursor(edges);
        return false;
    }
    if (mouse->button() != Qt::LeftButton || edges == Qt::Edges()) return false;
    // The press is taken only when the system resize starts; otherwise it goes on to the page.
    QWindow* handle = window_->windowHandle();
    // The press becomes the window manager's resize; the page never sees it.
    return handle != nullptr && handle->startSystemResize(edges);
}

}  // namespace morwick::shell
