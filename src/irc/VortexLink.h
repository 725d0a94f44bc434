#pragma once
// The transport under TVortex. The Qt adapter (VortexSocket) and test links implement it; the link
// reports back into the engine through TVortex's Link... entry points, always from the owner's thread
// and never from inside one of these calls.

#include <cstdint>
#include <string>
#include <string_view>

class TVortex;

struct VortexEndpoint {
    std::string Host; // untrimmed, as the options hold it
    std::string Port;
    std::string SocksServer; // empty: connect directly
    std::string SocksPort;
    std::string SocksPassword;
};

class VortexLink {
public:
    virtual ~VortexLink() = default;

    // Drops any earlier connection without reporting it, then starts a new attempt. Its outcome comes
    // back as LinkConnected, and LinkClosed after it when the attempt failed.
    virtual void open(const VortexEndpoint& where) = 0;
    // Drops any earlier connection without reporting it; sends afterwards go nowhere.
    virtual void discard() = 0;
    // One whole line, CR LF included. Never blocks; lines leave in the order sent.
    virtual void send(std::string_view bytes) = 0;
    // Ends the connection; LinkClosed follows unless it was closed already.
    virtual void close() = 0;
    // Returns when everything sent so far has been handed to the network.
    virtual void flush() = 0;
    // The machine's own address for the USER line, found without any name look-up.
    virtual std::string localAddress() = 0;
    // The ident responder on port 113; false when it cannot listen.
    virtual bool listenIdent() { return false; }

    void attach(TVortex* engine) { engine_ = engine; }

protected:
    TVortex* engine_ = nullptr;
};
