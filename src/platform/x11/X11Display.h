#pragma once
// Access to the X server for the input and window services. Everything goes through the
// connection of Qt's xcb plugin: grabs then report to the event loop Qt already runs, and
// injected keys, grabs and queries stay in one ordered request stream. Under any other
// platform plugin (offscreen, wayland) or without a display the connection is null and every
// service answers its default.

#include <xcb/xcb.h>

#include <QByteArray>
#include <optional>
#include <vector>

namespace platform::x11 {

// Qt's connection; null when there is none or it broke.
xcb_connection_t* Connection();
// The root window of the first screen.
xcb_window_t Root(xcb_connection_t* c);
// Interned atom, cached; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t Atom(xcb_connection_t* c, const char* name);

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    uint8_t format = 0;
    QByteArray data;
};
// A window property, up to `maxBytes`; nullopt when the window or the property is missing.
std::optional<Property> GetProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                    uint32_t maxBytes = 1 << 20);
// A format-32 property as numbers (CARDINAL, WINDOW, ATOM lists).
std::vector<uint32_t> GetProperty32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property);
// The window manager lists `name` in _NET_SUPPORTED.
bool WmSupports(xcb_connection_t* c, const char* name);
// Sends a format-32 client message to the root window, the way EWMH asks pagers to.
void SendRootMessage(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                     std::initializer_list<uint32_t> data);
// Drops the reply (and error) of a checked request we do not wait for, so failures on windows
// that vanished meanwhile stay silent.
void Discard(xcb_connection_t* c, xcb_void_cookie_t cookie);

}  // namespace platform::x11
