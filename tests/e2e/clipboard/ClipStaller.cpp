// A clipboard owner that misbehaves on purpose, spoken in raw X requests so that nothing
// answers for it:
//   hw_clip_staller MODE [ARG] [TEXT]
// MODE is one of
//   no-targets           never answers, not even the list of formats
//   no-text              lists text, never sends it
//   no-formats           lists text, HTML, rich text and a picture, sends none of them
//   stall-incr           sends its text incrementally and stops after the first part
//   huge-incr BYTES [ANNOUNCED]
//                        sends BYTES of text incrementally, announcing ANNOUNCED (default
//                        BYTES) as its size
//   huge-property BYTES  sends BYTES of text in one property
//   bogus-targets COUNT  lists text first, then COUNT numbers that name no atom
//   hint VALUE           a password manager's copy whose hint says VALUE
//   hint-stall           ... whose hint is never sent
//   hint-refused         ... whose hint is refused
// TEXT (the last argument, where the mode sends text) is the text sent. Prints "ready" once
// it owns the clipboard and exits when another program takes it.
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

xcb_connection_t* c = nullptr;

xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_NONE;
    free(r);
    return atom;
}

void Notify(const xcb_selection_request_event_t* req, xcb_atom_t property) {
    xcb_selection_notify_event_t ev{};
    ev.response_type = XCB_SELECTION_NOTIFY;
    ev.time = req->time;
    ev.requestor = req->requestor;
    ev.selection = req->selection;
    ev.target = req->target;
    ev.property = property;
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

struct Transfer {
    long long left = 0;  // bytes still to send
    xcb_atom_t type = XCB_NONE;
    bool stallAfterFirst = false;
    bool sentFirst = false;
    bool done = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: hw_clip_staller MODE [ARG] [TEXT]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const bool hasArg =
        mode == "huge-incr" || mode == "huge-property" || mode == "bogus-targets" || mode == "hint";
    long long bytes = hasArg && argc > 2 ? std::atoll(argv[2]) : 0;
    long long announced = bytes;
    int textAt = hasArg ? 3 : 2;
    if (mode == "huge-incr" && argc > 3) {
        announced = std::atoll(argv[3]);
        textAt = 4;
    }
    const std::string hintValue = mode == "hint" && argc > 2 ? argv[2] : "";
    const std::string text = argc > textAt ? argv[textAt] : "text of a stalled owner";

    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&it);
    }
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    const xcb_atom_t targets = Atom("TARGETS");
    const xcb_atom_t incr = Atom("INCR");
    const xcb_atom_t utf8 = Atom("UTF8_STRING");
    const xcb_atom_t plain = Atom("text/plain");
    const xcb_atom_t hint = Atom("x-kde-passwordManagerHint");

    std::vector<xcb_atom_t> offered = {targets, utf8, plain};
    if (mode == "no-formats") {
        for (const char* name : {"text/html", "text/rtf", "image/png", "text/uri-list"}) {
            offered.push_back(Atom(name));
        }
    }
    if (mode.rfind("hint", 0) == 0) {
        offered.push_back(hint);
    }
    if (mode == "bogus-targets") {
        // Numbers far above any atom the server handed out.
        for (long long i = 0; i < bytes; ++i) {
            offered.push_back(xcb_atom_t(0x0F000000 + i));
        }
    }

    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    if (!owner || owner->owner != window) {
        std::fprintf(stderr, "could not take the clipboard\n");
        return 1;
    }
    free(owner);
    std::printf("ready\n");
    std::fflush(stdout);

    const uint32_t chunk = 256 * 1024;
    const std::string block(chunk, 'x');
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;

    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        const uint8_t type = ev->response_type & 0x7F;
        if (type == XCB_SELECTION_CLEAR) {
            free(ev);
            break;
        }
        if (type == XCB_SELECTION_REQUEST) {
            const auto* req = reinterpret_cast<const xcb_selection_request_event_t*>(ev);
            const xcb_atom_t property = req->property == XCB_NONE ? req->target : req->property;
            const bool textTarget = req->target == utf8 || req->target == plain;
            if (mode == "no-targets") {
                // silence
            } else if (req->target == targets) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property,
                                    XCB_ATOM_ATOM, 32, uint32_t(offered.size()), offered.data());
                Notify(req, property);
            } else if (req->target == hint) {
                if (mode == "hint") {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, utf8, 8,
                                        uint32_t(hintValue.size()), hintValue.data());
                    Notify(req, property);
                } else if (mode == "hint-refused") {
                    Notify(req, XCB_NONE);
                }
            } else if (textTarget && (mode == "stall-incr" || mode == "huge-incr")) {
                const uint32_t size = uint32_t(std::min<long long>(
                    mode == "stall-incr" ? 1024 * 1024 : announced, 0xFFFFFFFFLL));
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &mask);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, incr, 32, 1,
                                    &size);
                Transfer t;
                t.left = mode == "stall-incr" ? 1024 * 1024 : bytes;
                t.type = req->target;
                t.stallAfterFirst = mode == "stall-incr";
                transfers[{req->requestor, property}] = t;
                Notify(req, property);
            } else if (textTarget && mode == "huge-property") {
                const std::string big(size_t(bytes), 'x');
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, req->target,
                                    8, uint32_t(big.size()), big.data());
                Notify(req, property);
            } else if (textTarget && (mode == "bogus-targets" || mode.rfind("hint", 0) == 0)) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, req->target,
                                    8, uint32_t(text.size()), text.data());
                Notify(req, property);
            }
            // Every other request of every mode goes unanswered.
            xcb_flush(c);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* pn = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            auto found = transfers.find({pn->window, pn->atom});
            if (pn->state == XCB_PROPERTY_DELETE && found != transfers.end() &&
                !found->second.done) {
                Transfer& t = found->second;
                if (t.stallAfterFirst && t.sentFirst) {
                    // stalls here for good
                } else {
                    const uint32_t n = uint32_t(std::min<long long>(t.left, chunk));
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, pn->window, pn->atom, t.type, 8,
                                        n, block.data());
                    t.left -= n;
                    t.sentFirst = true;
                    t.done = n == 0;
                    xcb_flush(c);
                }
            }
        }
        free(ev);
    }
    xcb_disconnect(c);
    return 0;
}
