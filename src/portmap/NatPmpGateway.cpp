#include "portmap/NatPmpGateway.h"

#define ENABLE_STRNATPMPERR
#include <natpmp.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/select.h>
#include <sys/socket.h>
#endif

#include <algorithm>

namespace portmap {

namespace {
// How often a wait looks at the cancel request.
constexpr auto kSlice = std::chrono::milliseconds(50);

std::string Dotted(in_addr address)
{
    char text[INET_ADDRSTRLEN] = "";
    return inet_ntop(AF_INET, &address, text, sizeof text) ? text : "";
}
} // namespace

struct NatPmpGateway::State {
    natpmp_t natpmp{};
};

NatPmpGateway::NatPmpGateway(std::unique_ptr<State> state) : state_(std::move(state)) {}

NatPmpGateway::~NatPmpGateway()
{
    closenatpmp(&state_->natpmp);
}

std::unique_ptr<NatPmpGateway> NatPmpGateway::Open(int& code)
{
    auto state = std::make_unique<State>();
    code = initnatpmp(&state->natpmp, 0, 0);
    if (code != 0) return nullptr;
    std::unique_ptr<NatPmpGateway> gateway(new NatPmpGateway(std::move(state)));
    in_addr gw{};
    gw.s_addr = gateway->state_->natpmp.gateway;
    gateway->gateway_ = Dotted(gw);
    // libnatpmp connects its socket to the gateway, so the kernel has picked the route's source.
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(gateway->state_->natpmp.s, reinterpret_cast<sockaddr*>(&local), &len) == 0 &&
        local.sin_family == AF_INET)
        gateway->local_ = Dotted(local.sin_addr);
    return gateway;
}

int NatPmpGateway::await(int responseType, std::uint16_t privatePort, void* out, Clock::time_point deadline,
                         const Cancel& cancel)
{
    natpmpresp_t& response = *static_cast<natpmpresp_t*>(out);
    for (;;) {
        if (cancel.requested()) return kCancelled;
        const auto now = Clock::now();
        if (now >= deadline) return kTimedOut;
        timeval retry{};
        auto wait = std::min<std::chrono::microseconds>(
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - now), kSlice);
        if (getnatpmprequesttimeout(&state_->natpmp, &retry) == 0)
            wait =
                std::min(wait, std::chrono::seconds(retry.tv_sec) + std::chrono::microseconds(retry.tv_usec));
        wait = std::max(wait, std::chrono::microseconds(0));
        timeval tv{};
        tv.tv_sec = static_cast<long>(wait.count() / 1000000);
        tv.tv_usec = static_cast<long>(wait.count() % 1000000);
        fd_set read;
        FD_ZERO(&read);
        FD_SET(state_->natpmp.s, &read);
        select(state_->natpmp.s + 1, &read, nullptr, nullptr, &tv);
        // Reads an answer if one came, else resends when libnatpmp's retry time is due.
        const int code = readnatpmpresponseorretry(&state_->natpmp, &response);
        // A packet from elsewhere than the gateway is no answer; the request stays pending.
        if (code == NATPMP_TRYAGAIN || code == NATPMP_ERR_WRONGPACKETSOURCE) continue;
        if (code != 0) return code;
        // A late answer to an earlier request (a resent one answered twice) is not this one's; reading
        // it ended the pending request in libnatpmp, so keep it pending for the real answer.
        const bool ours =
            response.type == responseType && (responseType == NATPMP_RESPTYPE_PUBLICADDRESS ||
                                              response.pnu.newportmapping.privateport == privatePort);
        if (ours) return 0;
        state_->natpmp.has_pending_request = 1;
    }
}

int NatPmpGateway::publicAddress(std::string& address, Clock::time_point deadline, const Cancel& cancel)
{
    address.clear();
    int code = sendpublicaddressrequest(&state_->natpmp);
    if (code < 0) return code;
    natpmpresp_t response{};
    code = await(NATPMP_RESPTYPE_PUBLICADDRESS, 0, &response, deadline, cancel);
    if (code == 0) address = Dotted(response.pnu.publicaddress.addr);
    return code;
}

int NatPmpGateway::map(std::uint16_t port, std::uint32_t lifetime, std::uint16_t& grantedPort,
                       std::uint32_t& grantedLifetime, Clock::time_point deadline, const Cancel& cancel)
{
    grantedPort = 0;
    grantedLifetime = 0;
    // A delete suggests no outside port (RFC 6886 3.4): the gateway finds the mapping by ours.
    int code = sendnewportmappingrequest(&state_->natpmp, NATPMP_PROTOCOL_UDP, port, lifetime == 0 ? 0 : port,
                                         lifetime);
    if (code < 0) return code;
    natpmpresp_t response{};
    code = await(NATPMP_RESPTYPE_UDPPORTMAPPING, port, &response, deadline, cancel);
    if (code == 0) {
        grantedPort = response.pnu.newportmapping.mappedpublicport;
        grantedLifetime = response.pnu.newportmapping.lifetime;
    }
    return code;
}

std::string NatPmpGateway::describe(int code)
{
    if (code == kTimedOut) return "NAT-PMP no answer in time";
    if (code == kCancelled) return "NAT-PMP cancelled";
    const char* text = strnatpmperr(code);
    return "NAT-PMP " + std::to_string(code) + (text ? std::string(" ") + text : std::string());
}

} // namespace portmap
