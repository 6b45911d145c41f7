#pragma once
// What a frameless window still owes its user: resizing from its edges and corners (a press in
// the band along the border starts the window manager's resize; the cursor shows the
// direction), and a notice of every size change, whatever caused it.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace morwick::shell {

class WindowFrame : public QObject {
public:
    // Width of the band along each border, in logical pixels.
    static constexpr int kBorder = 6;

    // Watches `window` and every widget inside it (the web view's own widgets included).
    WindowFrame(QWidget& window, std::function<void(int width, int height)> on_resized);
    ~WindowFrame() override;

    // The edges whose band holds `pos` (window coordinates); none when maximised or fullscreen.
    static Qt::Edges edges_at(const QWidget& window, QPoint pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_cursor(Qt::Edges edges);

    QPointer<QWidget> window_;
    std::function<void(int, int)> on_resized_;
    bool cursor_set_ = false;
};

}  // namespace morwick::shell
