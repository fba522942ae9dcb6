// Asks an X window to close the way a window manager does for Alt+F4 or a
// title bar's close button: a WM_DELETE_WINDOW client message. The test
// servers run no window manager, and xdotool only destroys windows.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct ConnectionCloser
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;
template<class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                         &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

int usage(FILE *to, int status)
{
    std::fprintf(to,
                 "usage: wm-close WINDOW\n"
                 "Sends WINDOW (an X window id, decimal or 0x hex) the WM_DELETE_WINDOW\n"
                 "message a window manager sends when the user closes it.\n");
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))
        return usage(stdout, 0);
    if (argc != 2)
        return usage(stderr, 2);
    char *end = nullptr;
    const unsigned long window = std::strtoul(argv[1], &end, 0);
    if (*argv[1] == '\0' || *end != '\0' || window == 0 || window > UINT32_MAX) {
        std::fprintf(stderr, "wm-close: '%s' is not an X window id\n", argv[1]);
        return 2;
    }
    Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) {
        std::fprintf(stderr, "wm-close: cannot connect to the X server (is DISPLAY set?)\n");
        return 1;
    }
    const xcb_atom_t protocols = internAtom(connection.get(), "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = internAtom(connection.get(), "WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) {
        std::fprintf(stderr, "wm-close: the X server did not answer for the WM atoms\n");
        return 1;
    }

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    static_assert(sizeof message == 32, "X events are 32 bytes");
    const xcb_void_cookie_t sent
        = xcb_send_event_checked(connection.get(), 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                                 reinterpret_cast<const char *>(&message));
    Reply<xcb_generic_error_t> error(xcb_request_check(connection.get(), sent), &std::free);
    if (error) {
        std::fprintf(stderr,
                     "wm-close: the X server refused the message (error %u): no window %s?\n",
                     unsigned(error->error_code), argv[1]);
        return 1;
    }
    return 0;
}
