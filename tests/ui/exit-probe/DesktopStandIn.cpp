// The parts of a desktop that the exit probe needs on its X display: a notification area (it owns
// the tray selection, so the program shows its icon as a window of its own) and an X session
// manager (XSMP over a local ICE socket) that ends the session when told.
//
//   velmora3_desktop_stand_in      (DISPLAY set)
//
// First line on standard output: "SESSION_MANAGER=<address>". A line "log out" on standard input
// asks every client to save itself for a shutdown that lets it ask the user; what the clients
// answer comes out as lines: "interaction granted", "interaction done, cancel <0|1>", then
// "shutdown cancelled" or "die sent". The stand-in ends with its standard input.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One accepted ICE connection. The entry is made in main with only ice set, and NewClient fills in
// connection once the session protocol is set up on it, so a null connection means that the client
// can't be sent session messages yet. InteractDone sets cancelled, and SaveYourselfDone reads it.
struct Client {
    SmsConn connection = nullptr;
    IceConn ice = nullptr;
    bool cancelled = false;
};

// main pairs its poll results with these entries by position, so an erased entry shifts the
// pairing of those after it, while one added at the end does not.
std::vector<Client> g_clients;

// Flushes each line, since standard output is fully buffered when it is a pipe and a reader would
// otherwise wait for text held back here.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The pointer goes into the vector, so it holds only until g_clients next grows or shrinks. Null
// if no entry has this connection.
Client* ClientOf(SmsConn connection) {
    for (Client& client : g_clients)
        if (client.connection == connection)
            return &client;
    return nullptr;
}

// The host check for both the session manager and its ICE listeners; it accepts a client that
// brings no authentication data.
Bool AnyHost(char*) {
    return True;
}

// Any previous ID the client names is left unread: each registration gets a newly generated one.
// The ID is allocated by the library and freed here once the reply has been made.
Status RegisterClient(SmsConn connection, SmPointer, char*) {
    char* id = SmsGenerateClientID(connection);
    const Status registered = SmsRegisterClientReply(connection, id);
    std::free(id);
    Say("client registered");
    return registered;
}

void InteractRequest(SmsConn connection, SmPointer, int) {
    SmsInteract(connection);
    Say("interaction granted");
}

// The answer is only noted here. The verdict waits until the client reports its save as done, in
// SaveYourselfDone.
void InteractDone(SmsConn connection, SmPointer, Bool cancel) {
    if (Client* client = ClientOf(connection))
        client->cancelled = cancel;
    Say(std::string("interaction done, cancel ") + (cancel ? "1" : "0"));
}

// Ends one client's part of the log-out: a client that cancelled during its interaction is told
// that the shutdown is off, any other is told to die. A client that never interacted still has
// cancelled false and so gets the latter.
void SaveYourselfDone(SmsConn connection, SmPointer, Bool) {
    Client* client = ClientOf(connection);
    if (client && client->cancelled) {
        SmsShutdownCancelled(connection);
        Say("shutdown cancelled");
        return;
    }
    SmsDie(connection);
    Say("die sent");
}

// Granted at once, without waiting for other clients to finish their first phase.
void Phase2Request(SmsConn connection, SmPointer) {
    SmsSaveYourselfPhase2(connection);
}

// A client's own request for a save is ignored; only a "log out" line starts one.
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

// The client's orderly goodbye, called from inside IceProcessMessages. The ICE connection is
// copied out before the erase, which invalidates the iterator, and the session layer is cleaned up
// before the connection under it is closed.
void CloseConnection(SmsConn connection, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    for (auto it = g_clients.begin(); it != g_clients.end(); ++it)
        if (it->connection == connection) {
            IceConn ice = it->ice;
            g_clients.erase(it);
            SmsCleanUp(connection);
            IceSetShutdownNegotiation(ice, False);
            IceCloseConnection(ice);
            break;
        }
}

// The handler owns the properties and the array that holds them. Nothing is kept, which is why
// GetProperties answers with an empty list.
void SetProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn connection, SmPointer) {
    SmsReturnProperties(connection, 0, nullptr);
}

// Called by the library when a client sets up the session protocol, which happens while main
// processes that client's messages. The entry for its ICE connection must already be in g_clients,
// as that is how the two are matched. A nonzero result accepts the client.
Status NewClient(SmsConn connection, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                 char**) {
    std::memset(callbacks, 0, sizeof(*callbacks));
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = Phase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    IceConn ice = SmsGetIceConnection(connection);
    for (Client& client : g_clients)
        if (client.ice == ice)
            client.connection = connection;
    return 1;
}

// The 0 asks the server to create the atom if it does not exist yet. A failed request gives
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* x, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Owns the notification-area selection of the screen and says so to the clients, as a tray does.
bool ActAsNotificationArea(xcb_connection_t* x, int screenNumber) {
    // The roots come as a list that has to be walked to the wanted screen; rem reaches 0 if the
    // number is past the last one.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    const xcb_screen_t* screen = screens.data;
    const xcb_window_t tray = xcb_generate_id(x);
    // Never mapped: the window exists only to own the selection.
    xcb_create_window(x, XCB_COPY_FROM_PARENT, tray, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // The selection is named per screen, so screen 0 gives _NET_SYSTEM_TRAY_S0.
    const xcb_atom_t selection = Atom(x, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    xcb_set_selection_owner(x, tray, selection, XCB_CURRENT_TIME);
    // Sent after the selection is taken, so that a client which looks up the owner on this message
    // finds the window.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = Atom(x, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = tray;
    xcb_send_event(x, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    // Requests are buffered, and the main loop never touches this connection again, so without the
    // flush they could stay unsent.
    xcb_flush(x);
    return true;
}

void LogOut() {
    int asked = 0;
    // Connections still without a session are passed over and not counted.
    for (const Client& client : g_clients)
        if (client.connection) {
            SmsSaveYourself(client.connection, SmSaveBoth, True, SmInteractStyleAny, False);
            ++asked;
        }
    Say(asked == 0 ? "no client to log out" : "save yourself sent");
}

} // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x) || !ActAsNotificationArea(x, screenNumber)) {
        Say("no X display");
        return 1;
    }
    char error[256] = "";
    // Has to come before listening, as it registers NewClient for the connections accepted later.
    if (!SmsInitialize("velmora3-test", "1", NewClient, nullptr, AnyHost, sizeof error, error)) {
        Say(std::string("no session manager: ") + error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        Say(std::string("no ICE listener: ") + error);
        return 1;
    }
    // Only the local socket is offered and listened on.
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        char* address = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(address, "local/", 6) == 0) {
            IceSetHostBasedAuthProc(listeners[i], AnyHost);
            local.push_back(listeners[i]);
        } else {
            ::close(IceGetListenConnectionNumber(listeners[i]));
        }
        std::free(address);
    }
    if (local.empty()) {
        Say("no local ICE listener");
        return 1;
    }
    char* address = IceGetListenConnectionString(local.front());
    Say(std::string("SESSION_MANAGER=") + address);
    std::free(address);

    std::string input;
    for (;;) {
        // Rebuilt on every pass: index 0 is standard input, then the listeners, then the clients
        // in the order of g_clients. With one listener and two clients, the clients are at 2 and
        // 3.
        std::vector<pollfd> watched = {{STDIN_FILENO, POLLIN, 0}};
        for (IceListenObj listener : local)
            watched.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        for (const Client& client : g_clients)
            watched.push_back({IceConnectionNumber(client.ice), POLLIN, 0});
        // Waits without a time limit; an interrupted wait starts over with a fresh list.
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents) {
            char bytes[256];
            const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
            // End of input or a read error ends the program.
            if (got <= 0)
                return 0;
            input.append(bytes, static_cast<size_t>(got));
            // A read may end in the middle of a line, so the rest stays in input: "log o" followed
            // by "ut\n" still makes one command.
            for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                if (input.substr(0, end) == "log out")
                    LogOut();
        }
        for (size_t i = 0; i < local.size(); ++i)
            if (watched[1 + i].revents) {
                IceAcceptStatus status = IceAcceptSuccess;
                IceConn ice = IceAcceptConnection(local[i], &status);
                // Connection set-up runs to its end here; the client's protocol set-up follows
                // as messages on the connection.
                while (ice && IceConnectionStatus(ice) == IceConnectPending)
                    if (IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesSuccess)
                        break;
                if (ice && IceConnectionStatus(ice) == IceConnectAccepted)
                    g_clients.push_back({nullptr, ice, false});
            }
        const size_t firstClient = 1 + local.size();
        // Handles at most one ready client per pass, because its messages may remove entries. The
        // others are still readable at the next poll. Clients accepted just above lie beyond the
        // end of watched and wait for that poll too.
        for (size_t i = firstClient; i < watched.size(); ++i) {
            if (!watched[i].revents || i - firstClient >= g_clients.size())
                continue;
            // Copied, since CloseConnection may erase the entry during the call below.
            IceConn ice = g_clients[i - firstClient].ice;
            if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
                for (auto it = g_clients.begin(); it != g_clients.end(); ++it)
                    if (it->ice == ice) {
                        // A connection that broke before its session was set up has nothing to
                        // clean up at that level.
                        if (it->connection)
                            SmsCleanUp(it->connection);
                        g_clients.erase(it);
                        break;
                    }
                IceCloseConnection(ice);
            }
            break; // the list may have changed
        }
    }
}
