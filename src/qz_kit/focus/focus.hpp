#pragma once
// Bringing window `main` to the front when the program is started again: the second start
// hands over its arguments and working directory, and the running instance raises its window.
// The window operations are the shell's; this routine only fixes their order.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace qz_kit::focus {

// The operations the routine asks of a window. Each answers whether it worked; the routine
// drops every answer and carries on.
class FocusWindow {
public:
    virtual ~FocusWindow() = default;

    virtual morwick::Result<bool> is_always_on_top() = 0;
    virtual morwick::Result<void> show() = 0;
    virtual morwick::Result<void> unminimize() = 0;
    virtual morwick::Result<void> set_focus() = 0;
    // The system's own "bring this native window to the foreground", when the native handle is
    // of a kind the system raises that way; an error otherwise.
    virtual morwick::Result<void> raise_native() = 0;
    virtual morwick::Result<void> set_always_on_top(bool on) = 0;
    virtual morwick::Result<void> set_skip_taskbar(bool skip) = 0;
};

// What the routine needs of the running application.
class FocusApp {
public:
    virtual ~FocusApp() = default;

    // The web-view window with this label; nullptr when there is none.
    virtual FocusWindow* window(std::string_view label) = 0;
    // Lets any process take the foreground from now on.
    virtual morwick::Result<void> allow_any_foreground() = 0;
};

// The label of the application's only window.
inline constexpr std::string_view kMainWindow = "main";

// Shows, unminimises and raises window `main`, leaving its always-on-top setting as it was
// and its taskbar button present. Without the window: one WARN line, nothing else.
void focus_main_window(FocusApp& app);

// The single-instance callback: raises the window. The arguments and the working directory of
// the second start are received and not used.
void on_second_instance(FocusApp& app, const std::vector<std::string>& arguments,
                        const std::string& working_directory);

}  // namespace qz_kit::focus
