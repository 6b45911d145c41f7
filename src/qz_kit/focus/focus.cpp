#include "qz_kit/focus/focus.hpp"

#include "qz_kit/logging/level.hpp"
#include "qz_kit/logging/logging.hpp"

namespace qz_kit::focus {
namespace {

// Every step's answer is dropped: a failing step never stops the ones after it.
template <class T>
void ignore(const morwick::Result<T>&) {}

}  // namespace

void focus_main_window(FocusApp& app) {
    FocusWindow* window = app.window(kMainWindow);
    if (window == nullptr) {
        logging::emit(logging::Level::Warn, logging::kFocusCategory,
                      "focus: window `" + std::string(kMainWindow) + "` not found");
        return;
    }
    const auto on_top = window->is_always_on_top();
    const bool was_on_top = on_top.ok() && *on_top;
    ignore(window->show());
    ignore(window->unminimize());
    ignore(app.allow_any_foreground());
    ignore(window->set_focus());
    ignore(window->raise_native());
    // Briefly on top lifts the window over every other one, even where the system would only
    // flash its taskbar button; then its own setting comes back.
    ignore(window->set_always_on_top(true));
    ignore(window->set_focus());
    ignore(window->set_always_on_top(was_on_top));
    // Toggling the taskbar entry makes the taskbar show the window as the active one again.
    ignore(window->set_skip_taskbar(true));
    ignore(window->set_skip_taskbar(false));
}

void on_second_instance(FocusApp& app, const std::vector<std::string>&, const std::string&) {
    focus_main_window(app);
}

}  // namespace qz_kit::focus
