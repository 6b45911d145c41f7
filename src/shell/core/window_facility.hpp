#pragma once
// The shell's "window" family for the page's own title bar: minimize, toggle_maximize, close,
// is_maximized, start_dragging and internal_toggle_maximize, each for the window named by its
// `label` argument (the calling window when there is none). Its page script turns a primary
// press on an element carrying the drag-region marker, once the pointer moves, into
// start_dragging, and a double press into internal_toggle_maximize; presses on the marker
// element's children (the title bar's buttons) are left to the page.
#include "shell/facility.hpp"

namespace morwick::shell {

// The attribute that marks a drag region; the page's window header sets it.
inline constexpr const char* kDragRegionAttribute = "data-morwick-drag-region";

Facility make_window_facility(ShellHost& host);

}  // namespace morwick::shell
