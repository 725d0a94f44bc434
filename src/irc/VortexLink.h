#pragma once
// Between TVortex and its transport. The engine takes the link's reports (connected, one received line,
// closed, error) and queues what it wants done: lines to send, a connection to open, close or drop. The
// link takes that work from the engine's queue after each report it delivers, and at once when the
// engine says work is waiting. The engine never calls its link while it handles a report, so a send
// cannot run a handler in the middle of a line; the link reports only from its own event handling,
// never from inside one of the engine's calls.
//
// The queue hands out only what may go now and says when to ask again, so a pacing of the lines (a
// burst, then a steady rate) can live in the engine alone.

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

struct VortexEndpoint {
    std::string Host; // untrimmed, as the options hold it
    std::string Port;
    std::string SocksServer; // empty: connect directly
    std::string SocksPort;
    std::string SocksPassword;
    // TLS: the server's certificate must verify against the system's store (plus the PEM file's
    // certificates) and name Host; anything else ends the attempt.
    bool Tls = false;
    std::string TlsCaFile; // empty: the system's store alone
};

// Why the transport could not make or keep the connection, as it saw it.
enum class VortexLinkFailure {
    Refused,      // nothing listens there, or a proxy refused
    HostNotFound, // the name has no address
    TimedOut,     // no answer in time
    Tls,          // the handshake failed or the certificate did not verify
    Network,      // anything else the network did
};

using VortexClock = std::chrono::steady_clock;

// One piece of work for the link, taken in the order the engine queued it.
struct VortexRequest {
    enum class Kind {
        Send,        // line: one whole line, CR LF included; lines leave in the order queued
        Open,        // drop any earlier connection without reporting it, then start one to `where`;
                     // its outcome comes back as LinkConnected, and LinkClosed after it when it failed
        Close,       // end the connection; LinkClosed follows unless it was closed already
        Abort,       // drop the connection at once, written or not; LinkClosed follows as for Close
        Discard,     // drop the connection without reporting it; sends afterwards go nowhere
        ListenIdent, // start the ident responder on port 113; nothing is reported when it cannot listen
    };
    Kind kind = Kind::Send;
    std::string line;
    VortexEndpoint where;
};

// What the link knows of a connection just made.
struct VortexConnection {
    // The machine's own address for the USER line, found without any name look-up.
    std::string_view localAddress;
    // The server's address is this machine's or its local network's (loopback, private, link-local),
    // reached without a proxy: no network but that one carries what is sent.
    bool serverNearby = false;
};

// The engine as its link sees it: reports in, work out. TVortex is one.
class VortexLinkListener {
public:
    virtual void LinkConnected(const VortexConnection& made) = 0;
    virtual void LinkLine(std::string_view line) = 0; // one received line, its LF included or not
    // Bytes came in at `at` (the clock of TakeOutput): the lines reported from now on were read then.
    // A link that reads in chunks says so once a chunk, sparing a clock read per line; one that never
    // says it leaves the engine to read its own clock for each line.
    virtual void LinkReadAt(VortexClock::time_point at) { (void)at; }
    virtual void LinkClosed() = 0;
    virtual void LinkError(std::uint16_t code) = 0;
    // Why the attempt failed or the connection broke, in the link's words (the certificate problem
    // for TLS); reported before the LinkClosed it explains.
    virtual void LinkFailed(VortexLinkFailure why, std::string_view detail) = 0;
    // An exception escaped the handling of a report; what CanClose holds afterwards decides whether the
    // link aborts the connection.
    virtual void LinkBgException(const std::exception& E, bool& CanClose) = 0;
    // The ident answer for one query (CR LF included), then LinkIdentAnswered once it was sent.
    virtual std::string IdentReply() const = 0;
    virtual void LinkIdentAnswered() = 0;

    // The next piece of work that may be done at `now`; false when none may (yet). A `now` of
    // time_point::max() asks for everything, held back or not: the program is about to end.
    virtual bool TakeOutput(VortexRequest& out, VortexClock::time_point now) = 0;
    // When to ask again once TakeOutput said false; empty when nothing waits.
    virtual std::optional<VortexClock::time_point> OutputDue() const = 0;
    // Changes whenever work was queued or OutputDue may have come sooner; a received line that only
    // puts a deadline off leaves it as it is. A link whose timer waits for what OutputDue said may skip
    // asking again after a report while it stays the same. Empty: ask every time.
    virtual std::optional<std::uint64_t> OutputEpoch() const { return std::nullopt; }

protected:
    ~VortexLinkListener() = default;
};

class VortexLink {
public:
    virtual ~VortexLink() = default;

    // Work was queued from outside any report. The link takes it now, or soon on its own loop.
    virtual void outputWaiting() = 0;

    // The engine registers itself here for its lifetime; the link reports to it and takes its work.
    void setListener(VortexLinkListener* listener) { listener_ = listener; }

protected:
    VortexLinkListener* listener_ = nullptr;
};
