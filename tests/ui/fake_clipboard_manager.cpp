/*
 * Takes the CLIPBOARD_MANAGER selection on an X display through xcb, then on a background thread
 * answers each selection request at once with a SelectionNotify that echoes the request's fields,
 * counting those whose target is SAVE_TARGETS. The thread shares the connection, the SAVE_TARGETS
 * atom and the counters with the caller. The destructor stops and joins it before disconnecting.
 */
#include "tests/ui/fake_clipboard_manager.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// Interns name, creating it if absent since only_if_exists is 0, and gives XCB_NONE when no reply
// comes.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

}  // namespace

bool FakeClipboardManager::Start(const std::string& display, std::string* error) {
    m_connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect hands back an errored connection rather than null, so failure shows only here;
    // the destructor still disconnects it.
    if (xcb_connection_has_error(m_connection)) {
        *error = "cannot connect to " + display;
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const xcb_window_t window = xcb_generate_id(m_connection);
    // A 1x1 input-only window, needed only as the selection's owner.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    const xcb_atom_t manager = Atom(m_connection, "CLIPBOARD_MANAGER");
    m_saveTargets = Atom(m_connection, "SAVE_TARGETS");
    xcb_set_selection_owner(m_connection, window, manager, XCB_CURRENT_TIME);
    // Ownership is read back because setting it has no reply; if another client kept it, owner
    // differs from window.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, manager), nullptr);
    const bool owns = owner != nullptr && owner->owner == window;
    free(owner);
    if (!owns) {
        *error = "could not take CLIPBOARD_MANAGER";
        return false;
    }
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void FakeClipboardManager::Serve() {
    pollfd connection{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    while (!m_stop) {
        // At most 100 ms, so m_stop is seen even with no events.
        poll(&connection, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The high bit only marks events sent by SendEvent; masking it keeps those requests
            // too.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                if (request->target == m_saveTargets) ++m_handOvers;
                // Done at once: the program may go. A real manager would first read the
                // targets from the requestor.
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = request->property;
                // With an empty event mask, the server delivers the notify to the client that
                // created the requestor window.
                xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notify));
                xcb_flush(m_connection);
            }
            free(event);
        }
        // A broken connection ends the thread for good.
        if (xcb_connection_has_error(m_connection)) return;
    }
}

FakeClipboardManager::~FakeClipboardManager() {
    // Set before joining, so Serve leaves within one poll timeout; disconnecting after the join
    // keeps the thread off a closed connection.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_connection != nullptr) xcb_disconnect(m_connection);
}
