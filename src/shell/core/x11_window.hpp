#pragma once
// What the shell asks of the X11 window manager directly, where Qt has no call for a mapped
// window: the extended window-manager states (above others, skip taskbar) and an activation
// request that window managers honour like a user's click on the taskbar.
#include <string_view>

#include "base/result.hpp"

class QWidget;

namespace morwick::shell::x11 {

// True when the application runs on an X server (the xcb platform).
bool available();

// Whether the window manager lists `state` ("_NET_WM_STATE_ABOVE") for the window.
Result<bool> has_state(const QWidget& window, std::string_view state);

// Asks the window manager to add or remove `state`.
Result<void> set_state(const QWidget& window, std::string_view state, bool on);

// Asks the window manager to activate and raise the window.
Result<void> activate(const QWidget& window);

}  // namespace morwick::shell::x11
