/*
 * Talks to the X server through Qt's xcb connection to read and change a window's extended
 * window-manager states and to ask for activation. Each public call first goes through target,
 * which refuses when the app is not on xcb or the window has no native handle yet. It then either
 * reads the window's _NET_WM_STATE property directly or sends a client message to the root window
 * for the window manager to act on. Atoms are interned by name on every call, each with a blocking
 * round trip to the server.
 */
#include "shell/core/x11_window.hpp"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

namespace morwick::shell::x11 {
namespace {

// xcb hands replies back as malloc'd memory that the caller must free, so every reply here is held
// in a unique_ptr with this deleter.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};

// Null when there is no application object or the platform is not xcb; available() and target()
// both rely on this.
xcb_connection_t* connection() {
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

// only_if_exists is 0, so an unknown name is created rather than answered with none; a missing
// reply gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The root comes from the window's geometry, so the message goes to the root of the screen the
// window is on.
xcb_window_t root_of(xcb_connection_t* c, xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
}

// A client message to the root window, the way the window-manager protocol asks for it.
Result<void> send_to_root(xcb_connection_t* c, xcb_window_t window, std::string_view type,
                          std::array<std::uint32_t, 5> data) {
    const xcb_window_t root = root_of(c, window);
    const xcb_atom_t type_atom = atom(c, type);
    // Both lookups must succeed before anything is sent; if either fails, no event reaches the
    // server.
    if (root == XCB_WINDOW_NONE || type_atom == XCB_ATOM_NONE) return error("the X server did not answer");
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes data32, five 32-bit words, the payload the window manager reads.
    event.format = 32;
    event.window = window;
    event.type = type_atom;
    for (std::size_t i = 0; i < data.size(); ++i) event.data.data32[i] = data[i];
    // With propagate 0 and the substructure masks, the event goes to whoever selects those masks
    // on the root, which is where a window manager listens.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // Flush so the request leaves now instead of waiting for Qt's next flush.
    xcb_flush(c);
    return {};
}

Result<std::pair<xcb_connection_t*, xcb_window_t>> target(const QWidget& window) {
    xcb_connection_t* c = connection();
    if (c == nullptr) return error("not an X11 window");
    // winId() would create a native window on demand; checking WA_WState_Created first means only
    // a window that already exists is addressed.
    if (!window.testAttribute(Qt::WA_WState_Created)) return error("the window is not created yet");
    return std::pair{c, static_cast<xcb_window_t>(window.winId())};
}

// Source indication 2: a request on the user's behalf (like a taskbar click), which window
// managers grant without their focus-stealing checks.
constexpr std::uint32_t kSourceUser = 2;

}  // namespace

bool available() { return connection() != nullptr; }

Result<bool> has_state(const QWidget& window, std::string_view state) {
    auto t = target(window);
    if (!t) return error(t.error());
    auto [c, w] = *t;
    const xcb_atom_t wanted = atom(c, state);
    // Asks for up to 1024 32-bit units of the property as atoms; a window with no state set gives
    // an empty value, so the answer is false.
    const auto cookie = xcb_get_property(c, 0, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply) return error("the X server did not answer");
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: three atoms give 12 bytes, and 12 / 4 gives a count of 3.
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted) return true;
    return false;
}

Result<void> set_state(const QWidget& window, std::string_view state, bool on) {
    auto t = target(window);
    if (!t) return error(t.error());
    auto [c, w] = *t;
    // The data is laid out as the action (1 add, 0 remove), the state atom, no second state, then
    // the source indication.
    return send_to_root(c, w, "_NET_WM_STATE", {on ? 1u : 0u, atom(c, state), 0, kSourceUser, 0});
}

Result<void> activate(const QWidget& window) {
    auto t = target(window);
    if (!t) return error(t.error());
    auto [c, w] = *t;
    // The data is laid out as the source indication, XCB_CURRENT_TIME as the timestamp, and no
    // currently active window.
    return send_to_root(c, w, "_NET_ACTIVE_WINDOW", {kSourceUser, XCB_CURRENT_TIME, 0, 0, 0});
}

}  // namespace morwick::shell::x11
