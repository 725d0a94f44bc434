#pragma once
// What a UPnP router says, read without I/O: an SSDP answer, an HTTP address, an HTTP response taken
// in as its bytes arrive. Everything a router sends is outside input: each reader has a size it never
// grows past, whatever the router claims or keeps sending.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace portmap {

// An "http://a.b.c.d[:port]/path" address. Hosts are IPv4 literals only: a router names itself by
// its address, and a name would need a look-up.
struct HttpUrl {
    std::string host;
    std::uint16_t port = 80;
    std::string path = "/"; // with its query, as written
    bool operator==(const HttpUrl&) const = default;
};
std::optional<HttpUrl> ParseHttpUrl(std::string_view text);

// One answer to an M-SEARCH: "HTTP/1.1 200 OK" with the description's LOCATION and the ST it
// answers. Nothing for anything else.
struct SsdpAnswer {
    std::string location;
    std::string searchTarget;
};
std::optional<SsdpAnswer> ParseSsdpAnswer(std::string_view datagram);

// An HTTP/1.x response read as it arrives: the status, the headers (at most kHeaderCap bytes) and a
// body of at most `bodyCap` bytes, framed by Content-Length, by chunks, or by the close.
class HttpResponseReader {
public:
    static constexpr std::size_t kHeaderCap = 16 * 1024;
    enum class State { Reading, Done, TooLarge, Malformed };

    explicit HttpResponseReader(std::size_t bodyCap) : cap_(bodyCap) {}

    // The next bytes as they came; returns the state after them. Once it is no longer Reading,
    // further bytes change nothing.
    State push(std::string_view bytes);
    // The peer closed: a body framed by the close is complete; anything else unfinished is malformed.
    State closed();

    State state() const { return state_; }
    int status() const { return status_; }
    const std::string& body() const { return body_; }

private:
    enum class Part { Headers, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailers };
    State fail(State s);
    bool takeHeaders();
    void takeBody();

    std::size_t cap_;
    State state_ = State::Reading;
    Part part_ = Part::Headers;
    std::string pending_; // bytes not taken yet (headers, a chunk-size line)
    std::string body_;
    int status_ = 0;
    bool chunked_ = false;
    std::optional<std::size_t> length_; // Content-Length
    std::size_t chunkLeft_ = 0;
};

// The SOAP request for `action` of the service at `control`, as one HTTP message. Argument values are
// escaped for XML.
struct SoapArgument {
    std::string_view name, value;
};
std::string SoapRequest(const HttpUrl& control, std::string_view serviceType, std::string_view action,
                        std::initializer_list<SoapArgument> arguments);

// The GET of a device description.
std::string DescriptionRequest(const HttpUrl& url);

// The text of the first element named `name` in a SOAP answer, whatever namespace prefix it carries
// ("<NewExternalIPAddress>", "<errorCode>" of a fault), its entities read; nothing when there is none.
std::optional<std::string> SoapValue(std::string_view body, std::string_view name);

} // namespace portmap
