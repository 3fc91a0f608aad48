/*
 * Plays the dragging side of an XDND drag and drop against a window of another client, over an X
 * connection of its own. drop_files reads the version the window announces, makes a source window
 * that owns the drag selection, and then sends enter, three positions and either drop or leave.
 * Every wait for an answer also serves the target's requests for the data, because the target may
 * ask for it while the source is waiting for something else. One deadline covers all those waits,
 * so a silent target ends the drag instead of hanging it.
 */
#include "tests/e2e/x_transfer.h"

#include <X11/Xatom.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Atoms {
    Atom aware, enter, position, status, drop, finished, leave, selection, action_copy, uri_list, targets;
};

Atoms atoms_of(Display* display) {
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return {atom("XdndAware"),      atom("XdndEnter"),     atom("XdndPosition"), atom("XdndStatus"),
            atom("XdndDrop"),       atom("XdndFinished"),  atom("XdndLeave"),    atom("XdndSelection"),
            atom("XdndActionCopy"), atom("text/uri-list"), atom("TARGETS")};
}

// The XDND version the window announces; 0 when it takes no drops.
long announced_version(Display* display, Window window, const Atoms& atoms) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    // Xlib hands back format 32 items as an array of long, even where long has 64 bits, so the
    // value is read through a long pointer. A property of another format or an empty one leaves
    // the version at 0.
    if (XGetWindowProperty(display, window, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1 && format == 32)
        version = *reinterpret_cast<long*>(data);
    // Xlib allocated the buffer, and it has to be freed even when the checks above turned the
    // property down.
    if (data != nullptr) XFree(data);
    return version;
}

void send_message(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers the event to the client that created the target
    // window, whatever events that client has selected.
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// The source's answer to the target asking for the dragged data.
void answer_selection_request(Display* display, const XSelectionRequestEvent& request, const Atoms& atoms,
                              const std::string& uri_list) {
    XEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None tells the requestor that the conversion was refused; it stands for every target but the
    // two handled below.
    reply.xselection.property = None;
    // A requestor may name no property; the convention is then to store the data under the
    // target's own atom.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == atoms.uri_list) {
        XChangeProperty(display, request.requestor, property, atoms.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri_list.data()), static_cast<int>(uri_list.size()));
        reply.xselection.property = property;
    } else if (request.target == atoms.targets) {
        // Format 32 data goes to Xlib as longs, which is what an Atom is, so the array can be
        // passed as it stands.
        const Atom offered[] = {atoms.targets, atoms.uri_list};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.xselection.property = property;
    }
    // The notification goes out after the property is written, since the requestor reads the
    // property as soon as it hears.
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// Serves the target's requests for the data until a client message of
// `wanted` reaches the source; false at the deadline.
bool wait_for_message(Display* display, Window source, Atom wanted, const Atoms& atoms, const std::string& uri_list,
                      Clock::time_point deadline, XClientMessageEvent* message) {
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                answer_selection_request(display, event.xselectionrequest, atoms, uri_list);
            } else if (event.type == ClientMessage && event.xclient.window == source &&
                       event.xclient.message_type == wanted) {
                *message = event.xclient;
                // Events behind this one stay in the queue for the next wait. Those taken out
                // before it that matched neither branch, such as property changes, are dropped.
                return true;
            }
        }
        // XNextEvent would block with no time limit, so the queue is polled.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A server time stamp, from a property change on the source's own window.
Time server_time(Display* display, Window source) {
    const Atom stamp = XInternAtom(display, "GLINT_TIME_STAMP", False);
    // Appending zero bytes leaves the property's contents alone but still raises a PropertyNotify,
    // which carries the server's time.
    XChangeProperty(display, source, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    // Blocks until the event comes, so the caller must have selected PropertyChangeMask on the
    // source beforehand.
    XWindowEvent(display, source, PropertyChangeMask, &event);
    return event.xproperty.time;
}

// file:// addresses, with the bytes a URI cannot hold as they are escaped.
std::string uri_list_of(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& file : files) {
        list += "file://";
        // The byte is taken as unsigned so that c >> 4 stays within 0 to 15 for bytes from 0x80
        // up.
        for (const unsigned char c : file) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::strchr("/-._~", c) != nullptr) {
                list += static_cast<char>(c);
            } else {
                static const char HEX[] = "0123456789ABCDEF";
                // A blank, 0x20, becomes %20; the byte 0xC3 becomes %C3.
                list += '%';
                list += HEX[c >> 4];
                list += HEX[c & 15];
            }
        }
        list += "\r\n";
    }
    return list;
}

}  // namespace

DropOutcome drop_files(Window window, int x, int y, const std::vector<std::string>& files, int timeout_ms) {
    DropOutcome outcome;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return outcome;
    const Atoms atoms = atoms_of(display);
    const long version = announced_version(display, window, atoms);
    outcome.aware = version > 0;
    if (!outcome.aware) {
        XCloseDisplay(display);
        return outcome;
    }
    // Both sides speak the lower of their versions: a window announcing 3 gets 3, one announcing 6
    // gets 5.
    const long used = version < 5 ? version : 5;
    const std::string uri_list = uri_list_of(files);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);

    // The window is never mapped; it exists to own the selection and to receive the target's
    // messages.
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, source, PropertyChangeMask);
    const Time time = server_time(display, source);
    // Ownership is taken before the enter message, so the target can ask for the data from its
    // first event on.
    XSetSelectionOwner(display, atoms.selection, source, time);

    // The version sits in the top byte, 5 giving 0x05000000. The lowest bit stays 0, meaning that
    // the types offered all fit in the last three longs.
    send_message(display, window, atoms.enter, static_cast<long>(source), used << 24, static_cast<long>(atoms.uri_list),
                 0, 0);
    // The pointer arrives and moves on a little, as a hand's drag does; the
    // answer to the last position is the one that counts.
    for (int step = 0; step < 3; ++step) {
        // The root position is packed with x in the upper 16 bits and y in the lower. For (100,
        // 50) the steps are (98, 48), (100, 50) and (102, 52).
        const long at = (static_cast<long>(x - 2 + 2 * step) << 16) | (y - 2 + 2 * step);
        send_message(display, window, atoms.position, static_cast<long>(source), 0, at, static_cast<long>(time),
                     static_cast<long>(atoms.action_copy));
        XClientMessageEvent status{};
        if (!wait_for_message(display, source, atoms.status, atoms, uri_list, deadline, &status)) break;
        // Bit 0 is the target's word that it would take a drop here; each answer replaces the one
        // before.
        outcome.accepted = (status.data.l[1] & 1) != 0;
    }
    if (outcome.accepted) {
        send_message(display, window, atoms.drop, static_cast<long>(source), 0, static_cast<long>(time), 0, 0);
        XClientMessageEvent finished{};
        // The target usually fetches the file list during this wait, which is why the list is
        // passed along.
        outcome.finished = wait_for_message(display, source, atoms.finished, atoms, uri_list, deadline, &finished);
    } else {
        send_message(display, window, atoms.leave, static_cast<long>(source), 0, 0, 0, 0);
    }
    XDestroyWindow(display, source);
    XCloseDisplay(display);
    return outcome;
}
