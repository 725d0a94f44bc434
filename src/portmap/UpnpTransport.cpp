/*
 * Does the network part of UPnP: a multicast search over UDP and HTTP exchanges with one TCP
 * connection each, all over IPv4. The sockets are non-blocking, and a step that cannot go on waits
 * in Await(), so one deadline and one cancel bound connecting, sending and reading alike.
 * SearchGateways() collects the devices that answered; HttpExchange() feeds what it receives to an
 * HttpResponseReader, which decides when the answer is whole. Failures come back in the result,
 * and each socket closes with its scope.
 */
#include "portmap/UpnpTransport.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>

namespace portmap {

namespace {

#ifdef _WIN32
using Socket = SOCKET;
const Socket kNoSocket = INVALID_SOCKET;
int LastError()
{
    return WSAGetLastError();
}
bool InProgress(int e)
{
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}
constexpr int kSendFlags = 0;
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
int LastError()
{
    return errno;
}
// EINTR counts as in progress: an interrupted connect() goes on in the background, and an
// interrupted send or read is tried again after the wait.
bool InProgress(int e)
{
    return e == EINPROGRESS || e == EWOULDBLOCK || e == EAGAIN || e == EINTR;
}
// A router that closes early must cost an error code, not the program.
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

// One socket, closed with its scope.
class Handle {
public:
    Handle(int family, int type) : s_(::socket(family, type, 0)) {}
    ~Handle()
    {
        if (s_ == kNoSocket) return;
#ifdef _WIN32
        closesocket(s_);
#else
        ::close(s_);
#endif
    }
    // A copy would close the same socket twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const
    {
        return s_ != kNoSocket;
    }
    Socket get() const
    {
        return s_;
    }
    // Has to succeed before the socket is used: a blocking call could outlast the deadline, with
    // nobody looking at the cancel meanwhile.
    bool nonBlocking()
    {
#ifdef _WIN32
        u_long on = 1;
        return ioctlsocket(s_, FIONBIO, &on) == 0;
#else
        const int flags = fcntl(s_, F_GETFL, 0);
        return flags >= 0 && fcntl(s_, F_SETFL, flags | O_NONBLOCK) == 0;
#endif
    }

private:
    Socket s_;
};

enum class Wait { Ready, TimedOut, Cancelled, Failed };

// Waits for `events` on the socket until the deadline, looking at the cancel every tenth of a second.
Wait Await(const Handle& h, short events, UpnpClock::time_point deadline, const Cancel& cancel)
{
    for (;;) {
        if (cancel.requested()) return Wait::Cancelled;
        // Rounded up, so 0.3 ms left still gives a wait of 1 ms instead of counting as run out.
        // With 250 ms left the waits are at most 100, 100 and 50 ms, with a look at the cancel
        // before each.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - UpnpClock::now()).count();
        if (left <= 0) return Wait::TimedOut;
#ifdef _WIN32
        WSAPOLLFD p{h.get(), events, 0};
        const int n = WSAPoll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
#else
        pollfd p{h.get(), events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
#endif
        // Ready also covers an error or a hang-up on the socket; the caller's next call on it
        // finds out which.
        if (n > 0) return Wait::Ready;
        if (n < 0 && LastError() != EINTR) return Wait::Failed;
    }
}

int CodeOf(Wait w)
{
    switch (w) {
    case Wait::TimedOut:
        return kUpnpTimedOut;
    case Wait::Cancelled:
        return kUpnpCancelled;
    case Wait::Failed:
    case Wait::Ready:
        break;
    }
    return kUpnpUnreachable;
}

// Takes a dotted IPv4 address: inet_pton looks up no names.
sockaddr_in AddressOf(const std::string& host, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    return a;
}

// Gives the dotted form that SearchGateways() compares with a URL's host; the buffer starts empty,
// so a failed conversion gives an empty string.
std::string TextOf(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// The device and service types an IGD answers to, all asked at once, so the search waits its time
// once instead of once per type when nothing answers.
constexpr std::array<const char*, 5> kSearchTypes = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANIPConnection:2",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
};

} // namespace

SsdpSearchResult SearchGateways(std::chrono::milliseconds wait, std::size_t maxDevices, const Cancel& cancel)
{
    SsdpSearchResult result;
    Handle udp(AF_INET, SOCK_DGRAM);
    if (!udp.ok() || !udp.nonBlocking()) {
        result.error = LastError();
        return result;
    }
    // The router is the next hop: two hops reach it behind a bridge or a repeater, no further.
    const int ttl = 2;
    setsockopt(udp.get(), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl);
    const sockaddr_in group = AddressOf("239.255.255.250", 1900);
    // MX is in whole seconds, kept from 1 to 5: a wait of 2500 ms gives 2, 300 ms gives 1 and 9000
    // ms gives 5.
    const long long mx = std::clamp<long long>(wait.count() / 1000, 1, 5);
    int sent = 0;
    for (const char* type : kSearchTypes) {
        const std::string search = std::string("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: ") +
                                   type + "\r\nMAN: \"ssdp:discover\"\r\nMX: " + std::to_string(mx) +
                                   "\r\n\r\n";
        if (::sendto(udp.get(), search.data(), static_cast<int>(search.size()), 0,
                     reinterpret_cast<const sockaddr*>(&group), sizeof group) >= 0)
            ++sent;
        else
            result.error = LastError();
    }
    // One search sent is enough to go on, and the errors of the others are cleared below. With
    // none sent, the last error is the result.
    if (sent == 0) return result;
    result.error = 0;

    // The whole wait, however many answer: the answers already read decide nothing about the end.
    const auto end = UpnpClock::now() + wait;
    std::array<char, 2048> datagram{};
    for (;;) {
        const Wait w = Await(udp, POLLIN, end, cancel);
        if (w == Wait::Cancelled) {
            result.cancelled = true;
            return result;
        }
        if (w != Wait::Ready) break;
        // Empties the socket before waiting again; recvfrom() fails when nothing is left, which
        // ends this inner loop.
        for (;;) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const auto n = ::recvfrom(udp.get(), datagram.data(), static_cast<int>(datagram.size()), 0,
                                      reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n < 0) break;
            ++result.answers;
            // Beyond the cap, answers are still read and counted, but no longer parsed.
            if (result.devices.size() >= maxDevices) continue;
            const auto answer =
                ParseSsdpAnswer(std::string_view(datagram.data(), static_cast<std::size_t>(n)));
            if (!answer) continue;
            auto url = ParseHttpUrl(answer->location);
            // A description elsewhere than at the answering device would have us fetch from anywhere.
            if (!url || url->host != TextOf(from.sin_addr)) continue;
            // A router can answer several of the five searches with the same location; it is
            // listed once.
            const bool known =
                std::any_of(result.devices.begin(), result.devices.end(),
                            [&](const SsdpDevice& d) { return d.location == answer->location; });
            if (!known) result.devices.push_back({answer->location, std::move(*url)});
        }
    }
    return result;
}

HttpResult HttpExchange(const HttpUrl& to, const std::string& request, std::size_t bodyCap,
                        UpnpClock::time_point deadline, const Cancel& cancel)
{
    HttpResult result;
    Handle tcp(AF_INET, SOCK_STREAM);
    if (!tcp.ok() || !tcp.nonBlocking()) {
        result.code = kUpnpUnreachable;
        return result;
    }
    const sockaddr_in address = AddressOf(to.host, to.port);
    if (::connect(tcp.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A non-blocking connect() usually reports that it is under way. The socket turns writable
        // once it has succeeded or failed, and SO_ERROR tells which.
        if (!InProgress(LastError())) {
            result.code = kUpnpUnreachable;
            return result;
        }
        const Wait w = Await(tcp, POLLOUT, deadline, cancel);
        int error = 0;
        socklen_t size = sizeof error;
        if (w != Wait::Ready ||
            getsockopt(tcp.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
            error != 0) {
            result.code = w == Wait::Ready ? kUpnpUnreachable : CodeOf(w);
            return result;
        }
    }
    // Read once the connection stands, when the system has chosen the local address that faces
    // this device; if it cannot be read, localAddress stays as it was.
    sockaddr_in local{};
    socklen_t localSize = sizeof local;
    if (getsockname(tcp.get(), reinterpret_cast<sockaddr*>(&local), &localSize) == 0)
        result.localAddress = TextOf(local.sin_addr);

    std::size_t written = 0;
    // send() may take only part of the request; `written` marks where the next one starts, and a
    // full send buffer leads to the wait below.
    while (written < request.size()) {
        const auto n = ::send(tcp.get(), request.data() + written, static_cast<int>(request.size() - written),
                              kSendFlags);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && !InProgress(LastError())) {
            result.code = kUpnpUnreachable;
            return result;
        }
        if (const Wait w = Await(tcp, POLLOUT, deadline, cancel); w != Wait::Ready) {
            result.code = CodeOf(w);
            return result;
        }
    }

    HttpResponseReader reader(bodyCap);
    std::array<char, 16384> chunk{};
    // The reader's state ends the loop, so a connection the router keeps open does not hold up an
    // answer that is already whole.
    while (reader.state() == HttpResponseReader::State::Reading) {
        const auto n = ::recv(tcp.get(), chunk.data(), static_cast<int>(chunk.size()), 0);
        if (n > 0) {
            reader.push(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) {
            reader.closed();
            break;
        }
        // A broken connection is treated like a closed one: whether the bytes so far make a whole
        // answer is left to the reader.
        if (!InProgress(LastError())) {
            reader.closed();
            break;
        }
        if (const Wait w = Await(tcp, POLLIN, deadline, cancel); w != Wait::Ready) {
            result.code = CodeOf(w);
            return result;
        }
    }
    switch (reader.state()) {
    case HttpResponseReader::State::Done:
        result.status = reader.status();
        result.body = reader.body();
        break;
    case HttpResponseReader::State::TooLarge:
        result.code = kUpnpTooLarge;
        break;
    case HttpResponseReader::State::Malformed:
    // Still Reading here means that the connection ended before the answer did.
    case HttpResponseReader::State::Reading:
        result.code = kUpnpMalformed;
        break;
    }
    return result;
}

} // namespace portmap
