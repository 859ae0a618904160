// The clipboard tests' stand-in owner of an X selection, with formats that are costly to read: it takes
// the selection, offers plain text and the formats given on its command line, and answers each request
// as such an owner would. It prints "ready" once it owns the selection and runs until it loses it.
//
//   parlune_test_clipowner SELECTION TEXT [large TYPE BYTES [BOUND]] [slow TYPE SECONDS] [plain TYPE DATA] ...
//
// "large" offers TYPE with BYTES bytes, sent in pieces (the INCR protocol) with BOUND as the size it
// announces (BYTES unless given; a lower bound may be 0). "slow" offers TYPE and answers a request for
// it only after SECONDS. "plain" offers TYPE with DATA. Like a real owner it also lists X's own
// targets (TIMESTAMP, MULTIPLE, SAVE_TARGETS, DELETE); a request for DELETE, which would empty a real
// owner's selection, prints "asked DELETE".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Offer {
    std::string type;
    Atom atom = None;
    long bytes = 0;  // large
    long bound = 0;
    double delay = 0;  // slow
    std::string data;  // plain
    bool large = false;
};

// A piece-by-piece answer under way: the next piece goes once the requestor has deleted the last one.
struct Transfer {
    Window requestor;
    Atom property;
    long sent = 0;
    long total = 0;
    bool done = false;
};

struct Delayed {
    XSelectionRequestEvent request;
    Clock::time_point at;
};

constexpr long kPiece = 256 * 1024;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    // A requestor that gives up and goes leaves pieces with no window to land on: not our failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Atom selection = XInternAtom(display, argv[1], False);
    const std::string text = argv[2];
    std::vector<Offer> offers;
    for (int i = 3; i < argc;) {
        Offer offer;
        const std::string kind = argv[i];
        if (kind == "large" && i + 2 < argc) {
            offer.large = true;
            offer.type = argv[i + 1];
            offer.bytes = std::atol(argv[i + 2]);
            offer.bound = offer.bytes;
            i += 3;
            if (i < argc && std::isdigit(static_cast<unsigned char>(argv[i][0]))) offer.bound = std::atol(argv[i++]);
        } else if (kind == "plain" && i + 2 < argc) {
            offer.type = argv[i + 1];
            offer.data = argv[i + 2];
            i += 3;
        } else if (kind == "slow" && i + 2 < argc) {
            offer.type = argv[i + 1];
            offer.delay = std::atof(argv[i + 2]);
            i += 3;
        } else {
            return 2;
        }
        offer.atom = XInternAtom(display, offer.type.c_str(), False);
        offers.push_back(offer);
    }
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom remove = XInternAtom(display, "DELETE", False);
    const Atom own[] = {XInternAtom(display, "TIMESTAMP", False), XInternAtom(display, "MULTIPLE", False),
                        XInternAtom(display, "SAVE_TARGETS", False), remove};
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    if (XGetSelectionOwner(display, selection) != window) return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<Transfer> transfers;
    std::vector<Delayed> delayed;
    const std::vector<char> filler(kPiece, 'x');

    const auto notify = [&](const XSelectionRequestEvent& request, Atom property) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = property;
        reply.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, 0, &reply);
        XFlush(display);
    };
    const auto answer = [&](const XSelectionRequestEvent& request) {
        const Atom property = request.property == None ? request.target : request.property;
        if (request.target == targets) {
            std::vector<Atom> list = {targets, utf8};
            list.insert(list.end(), std::begin(own), std::end(own));
            for (const Offer& offer : offers) list.push_back(offer.atom);
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
            return notify(request, property);
        }
        if (request.target == remove) {
            std::printf("asked DELETE\n");
            std::fflush(stdout);
            return notify(request, None);
        }
        for (const Offer& offer : offers) {
            if (offer.atom != request.target) continue;
            if (offer.large) {
                XSelectInput(display, request.requestor, PropertyChangeMask);
                const long bound = offer.bound;
                XChangeProperty(display, request.requestor, property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&bound), 1);
                transfers.push_back({request.requestor, property, 0, offer.bytes, false});
            } else {
                const std::string data = offer.delay > 0 ? "slow data" : offer.data;
                XChangeProperty(display, request.requestor, property, offer.atom, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
            }
            return notify(request, property);
        }
        // The text after the offers: a large offer may stand in for it.
        if (request.target == utf8) {
            XChangeProperty(display, request.requestor, property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
            return notify(request, property);
        }
        notify(request, None);
    };

    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionClear) return 0;
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                bool wait = false;
                for (const Offer& offer : offers)
                    if (offer.atom == request.target && offer.delay > 0) {
                        delayed.push_back(
                            {request, Clock::now() + std::chrono::milliseconds(long(offer.delay * 1000))});
                        wait = true;
                    }
                if (!wait) answer(request);
            } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
                for (Transfer& transfer : transfers) {
                    if (transfer.done || transfer.requestor != event.xproperty.window ||
                        transfer.property != event.xproperty.atom)
                        continue;
                    const long piece = std::min(kPiece, transfer.total - transfer.sent);
                    XChangeProperty(display, transfer.requestor, transfer.property, XA_STRING, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(filler.data()), int(piece));
                    transfer.sent += piece;
                    transfer.done = piece == 0;
                    XFlush(display);
                }
            }
        }
        for (auto it = delayed.begin(); it != delayed.end();) {
            if (Clock::now() >= it->at) {
                answer(it->request);
                it = delayed.erase(it);
            } else {
                ++it;
            }
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, 20);
    }
}
