/*
 * Builds the "window" facility from two parts: a page script and a handler. The script turns
 * presses on drag-region elements into window commands. Before the script is installed, its MARKER
 * placeholder is replaced by the attribute name as a JSON string literal. The handler finds the
 * window from the label argument, or the calling window when there is none, and needs both a
 * config entry and a widget for it.
 */
#include "shell/core/window_facility.hpp"

#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <set>
#include <string>

#include "base/page_text.hpp"
#include "lib/command_args.hpp"

namespace morwick::shell {
namespace {

// The move starts with the pointer's first movement, not on the press: a click, and the second
// press of a double click, stay the page's, so the double click reaches it whole.
constexpr const char* drag_script = R"JS((function () {
  'use strict';
  var MARKER = @MARKER@;
  var pressed = null;
  function noop() {}
  document.addEventListener('mousedown', function (event) {
    pressed = null;
    if (event.button !== 0) return;
    var target = event.target;
    if (!(target instanceof Element) || !target.hasAttribute(MARKER)) return;
    var bridge = window.__MORWICK__;
    if (!bridge) return;
    event.preventDefault();
    if (event.detail === 2) bridge.invoke('plugin:window|internal_toggle_maximize', {}).catch(noop);
    else pressed = { x: event.screenX, y: event.screenY };
  }, true);
  document.addEventListener('mousemove', function (event) {
    if (!pressed) return;
    if ((event.buttons & 1) === 0) { pressed = null; return; }
    if (event.screenX === pressed.x && event.screenY === pressed.y) return;
    pressed = null;
    window.__MORWICK__.invoke('plugin:window|start_dragging', {}).catch(noop);
  }, true);
  document.addEventListener('mouseup', function () { pressed = null; }, true);
})();
)JS";

// Json::dump gives a quoted JavaScript string literal; 8 is the length of "@MARKER@", which occurs
// once in the script.
std::string render_drag_script() {
    std::string script(drag_script);
    const std::string marker = Json(kDragRegionAttribute).dump();
    script.replace(script.find("@MARKER@"), 8, marker);
    return script;
}

// A maximized window is restored; a window in any other state is maximized.
void toggle_maximized(QWidget& window) {
    if (window.isMaximized()) window.showNormal();
    else window.showMaximized();
}

}  // namespace

Facility make_window_facility(ShellHost& host) {
    Facility f;
    f.name = "window";
    f.init_script = render_drag_script();
    f.handler = [&host](const CommandCall& call, const Respond& respond) {
        // Names outside this set return false, so the router answers not found; the set is static
        // and built once.
        static const std::set<std::string> own = {"minimize",     "toggle_maximize", "internal_toggle_maximize",
                                                  "is_maximized", "close",           "start_dragging"};
        if (!own.contains(call.name)) return false;
        const std::string label = string_arg(call, "label").value_or(call.window_label);
        const WindowConfig* config = host.context().window(label);
        // Only the label "main" maps to a widget, so any other label fails with window not found
        // even when it has a config.
        QWidget* window = label == "main" ? host.main_window() : nullptr;
        if (window == nullptr || config == nullptr) {
            respond(CommandReply::fail("window not found: " + page_text(label)));
            return true;
        }
        if (call.name == "minimize") {
            window->showMinimized();
        } else if (call.name == "toggle_maximize") {
            toggle_maximized(*window);
        } else if (call.name == "internal_toggle_maximize") {
            // The title bar's double click, for windows that may change their size.
            if (config->resizable && config->maximizable) toggle_maximized(*window);
        } else if (call.name == "is_maximized") {
            // The comma expression answers with the maximized state and returns true in one
            // statement, skipping the shared ok below.
            return respond(CommandReply::ok(window->isMaximized())), true;
        } else if (call.name == "close") {
            // Answered first; then the program ends as on SIGTERM, writing the page's stored data.
            respond(CommandReply::ok());
            // Queued on the event loop so the ok above goes out before exit starts; host is
            // captured by reference and must outlive the queued call.
            QTimer::singleShot(0, [&host] { host.exit(0); });
            return true;
        } else if (call.name == "start_dragging") {
            QWindow* handle = window->windowHandle();
            // A missing native handle and a refused system move both fail the call; a started move
            // falls through to the shared ok.
            if (handle == nullptr || !handle->startSystemMove())
                return respond(CommandReply::fail("the window manager did not start the move")), true;
        }
        // minimize, toggle_maximize and internal_toggle_maximize all end here, including when the
        // config left the toggle undone.
        respond(CommandReply::ok());
        return true;
    };
    return f;
}

}  // namespace morwick::shell
