/*
 * Adapts the main window to the qz_kit focus routine. QtFocusApp hands out a QtFocusWindow only
 * for the main label. QtFocusWindow carries out each operation through Qt widget calls or, when
 * x11::available() holds, through window-manager states set by the x11 helpers.
 * focus_on_second_instance builds the adapter on the stack and runs the routine with the second
 * start's arguments and working directory.
 */
#include "shell/core/window_focus.hpp"

#include <QWidget>
#include <QWindow>

#include <optional>

#include "qz_kit/focus/focus.hpp"
#include "shell/core/x11_window.hpp"

namespace morwick::shell {
namespace {

using qz_kit::focus::FocusApp;
using qz_kit::focus::FocusWindow;

class QtFocusWindow final : public FocusWindow {
public:
    explicit QtFocusWindow(QWidget& window) : window_(window) {}

    // On X11 the answer comes from the window manager's state, not from the widget's flags.
    Result<bool> is_always_on_top() override {
        if (x11::available()) return x11::has_state(window_, "_NET_WM_STATE_ABOVE");
        return window_.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    }
    Result<void> show() override {
        window_.show();
        return {};
    }
    Result<void> unminimize() override {
        // Clears only the minimized bit, so a maximized or full-screen bit survives.
        if (window_.isMinimized()) window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
        return {};
    }
    Result<void> set_focus() override {
        window_.raise();
        window_.activateWindow();
        return {};
    }
    // Left entirely to x11::activate; there is no separate branch without X11.
    Result<void> raise_native() override { return x11::activate(window_); }
    Result<void> set_always_on_top(bool on) override {
        // Changing a shown widget's flags would hide it: the window manager is asked instead.
        if (x11::available()) return x11::set_state(window_, "_NET_WM_STATE_ABOVE", on);
        if (QWindow* handle = window_.windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, on);
        return {};
    }
    Result<void> set_skip_taskbar(bool skip) override {
        // Without X11 this fails every time; there is no Qt fallback.
        if (!x11::available()) return error("no taskbar here");
        return x11::set_state(window_, "_NET_WM_STATE_SKIP_TASKBAR", skip);
    }

private:
    QWidget& window_;
};

class QtFocusApp final : public FocusApp {
public:
    explicit QtFocusApp(ShellHost& host) : host_(host) {}

    FocusWindow* window(std::string_view label) override {
        QWidget* main = host_.main_window();
        if (main == nullptr || label != qz_kit::focus::kMainWindow) return nullptr;
        // Rebuilt on each lookup around the current main widget; the returned pointer refers to
        // storage owned by this app object and must not outlive it.
        window_.emplace(*main);
        return &*window_;
    }
    // X11 keeps no foreground lock to lift: the window manager judges each activation request
    // by its source, and the routine's requests name the user as theirs.
    Result<void> allow_any_foreground() override { return {}; }

private:
    ShellHost& host_;
    std::optional<QtFocusWindow> window_;
};

}  // namespace

void focus_on_second_instance(ShellHost& host, const std::vector<std::string>& arguments,
                              const std::string& working_directory) {
    // The app lives only for this call, so any window it handed out ends with it.
    QtFocusApp app(host);
    qz_kit::focus::on_second_instance(app, arguments, working_directory);
}

}  // namespace morwick::shell
