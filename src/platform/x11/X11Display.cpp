#include "X11Display.h"

#include <QGuiApplication>
#include <QHash>
#include <cstdlib>
#include <cstring>

namespace platform::x11 {

xcb_connection_t* Connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return nullptr;
    xcb_connection_t* c = x11->connection();
    if (c == nullptr || xcb_connection_has_error(c) != 0)
        return nullptr;
    return c;
}

xcb_window_t Root(xcb_connection_t* c) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // Atoms live as long as the server; one table per connection.
    static xcb_connection_t* owner = nullptr;
    static QHash<QByteArray, xcb_atom_t> cache;
    if (owner != c) {
        cache.clear();
        owner = c;
    }
    const QByteArray key(name);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(key.size()), name), nullptr);
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    cache.insert(key, atom);
    return atom;
}

std::optional<Property> GetProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                    uint32_t maxBytes) {
    if (window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, (maxBytes + 3) / 4);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, &error);
    std::free(error);
    if (reply == nullptr)
        return std::nullopt;
    std::optional<Property> result;
    if (reply->type != XCB_ATOM_NONE) {
        const int length = xcb_get_property_value_length(reply);
        result =
            Property{reply->type, reply->format,
                     QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length)};
    }
    std::free(reply);
    return result;
}

std::vector<uint32_t> GetProperty32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    std::vector<uint32_t> values;
    const auto prop = GetProperty(c, window, property);
    if (!prop || prop->format != 32)
        return values;
    values.resize(size_t(prop->data.size()) / 4);
    std::memcpy(values.data(), prop->data.constData(), values.size() * 4);
    return values;
}

bool WmSupports(xcb_connection_t* c, const char* name) {
    const xcb_atom_t wanted = Atom(c, name);
    if (wanted == XCB_ATOM_NONE)
        return false;
    for (uint32_t atom : GetProperty32(c, Root(c), Atom(c, "_NET_SUPPORTED"))) {
        if (atom == wanted)
            return true;
    }
    return false;
}

void SendRootMessage(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                     std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (uint32_t value : data) {
        if (i < 5)
            event.data.data32[i++] = value;
    }
    Discard(c, xcb_send_event_checked(
                   c, 0, Root(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event)));
}

void Discard(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_discard_reply(c, cookie.sequence);
}

}  // namespace platform::x11
