#include "portmap/MapText.h"

#include "portmap/UpnpTransport.h"

#include <algorithm>
#include <array>

namespace portmap {

std::string_view ViaName(MapVia via)
{
    return via == MapVia::Upnp ? "UPnP" : "NAT-PMP";
}

MapProblem ProblemFromUpnpCode(int code)
{
    switch (code) {
    case 718: // ConflictInMappingEntry
        return MapProblem::PortTaken;
    case kUpnpUnreachable:
        return MapProblem::NoRouter;
    case kUpnpTimedOut:
    case kUpnpTooLarge:
    case kUpnpMalformed:
    case kUpnpNoGateway:
        return MapProblem::BadAnswer;
    default:
        // Negative: miniupnpc got no valid SOAP answer (HTTP error, garbage, out of memory).
        return code < 0 ? MapProblem::NoRouter : MapProblem::Refused;
    }
}

MapProblem ProblemFromNatPmpCode(int code)
{
    switch (code) {
    case -52: // NATPMP_ERR_NETWORKFAILURE: the gateway has no outside address (RFC 6886 result 3)
        return MapProblem::NoPublicAddress;
    case -49: // UNDEFINEDERROR
    case -51: // NOTAUTHORIZED
    case -53: // OUTOFRESOURCES
    case -14: // UNSUPPORTEDVERSION: answered, but speaks another protocol (PCP only)
    case -15: // UNSUPPORTEDOPCODE
        return MapProblem::Refused;
    // Also takes in codes that libnatpmp does not define, such as NatPmpGateway's own timeout of
    // -1000.
    default:
        return MapProblem::NoRouter;
    }
}

MapFailure MoreTelling(const MapFailure& upnp, const MapFailure& natPmp)
{
    // A lower enumerator is the more telling one, and a tie keeps the UPnP failure. With UPnP at
    // NoRouter (3) and NAT-PMP at PortTaken (0), 0 < 3 picks NAT-PMP.
    const bool natPmpTells = static_cast<int>(natPmp.problem) < static_cast<int>(upnp.problem);
    MapFailure out = natPmpTells ? natPmp : upnp;
    const MapFailure& other = natPmpTells ? upnp : natPmp;
    if (out.localAddress.empty()) out.localAddress = other.localAddress;
    if (out.externalAddress.empty()) out.externalAddress = other.externalAddress;
    return out;
}

namespace {
std::optional<std::array<int, 4>> ParseIPv4(const std::string& text)
{
    std::array<int, 4> b{};
    std::size_t part = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            // Needs a digit before each dot, and stops at a fourth dot before part could index
            // past the array.
            if (digits == 0 || ++part > 3) return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 3) return std::nullopt;
            b[part] = b[part] * 10 + (c - '0');
            if (b[part] > 255) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Turns away "1.2.3", where part is only 2, and "1.2.3.", where the last part has no digits.
    if (part != 3 || digits == 0) return std::nullopt;
    return b;
}
} // namespace

bool IsUsableAddress(const std::string& address)
{
    const auto b = ParseIPv4(address);
    if (!b) return false;
    const int a0 = (*b)[0], a1 = (*b)[1];
    // "This network", private, shared (carrier NAT), loopback and link-local: a router with such an
    // outside address sits behind another router, which forwards nothing to it. Multicast, the
    // reserved block and the broadcast address reach no one player.
    const bool local = a0 == 0 || a0 == 10 || a0 == 127 || (a0 == 172 && a1 >= 16 && a1 <= 31) ||
                       (a0 == 192 && a1 == 168) || (a0 == 100 && a1 >= 64 && a1 <= 127) ||
                       (a0 == 169 && a1 == 254);
    return !local && a0 < 224;
}

std::string FailureReason(const MapFailure& failure)
{
    const std::string port = "UDP port " + std::to_string(failure.port);
    switch (failure.problem) {
    case MapProblem::PortTaken:
        return "The router already forwards " + port + " to another computer.";
    case MapProblem::NoPublicAddress:
        return "The router has no Internet address of its own (it is offline or behind another router), "
               "so it cannot forward " +
               port + ".";
    case MapProblem::Refused:
        return "The router refused to forward " + port + ".";
    case MapProblem::BadAnswer:
        return "The router's answer to the request to forward " + port +
               " could not be used (too slow, too large or garbled).";
    case MapProblem::NoRouter:
        break;
    }
    return "No router answered the request to forward " + port + " (UPnP, NAT-PMP).";
}

std::string LostReason(const MapFailure& failure)
{
    const std::string lost = "The router no longer forwards UDP port " + std::to_string(failure.port) + ".";
    // NoRouter gets its own sentence, since FailureReason would speak of an unanswered request,
    // not of a mapping that had worked.
    if (failure.problem == MapProblem::NoRouter) return lost + " It stopped answering.";
    return lost + " " + FailureReason(failure);
}

std::string ByHandAdvice(std::uint16_t port, const std::string& localAddress)
{
    const std::string to = localAddress.empty() ? "this computer" : localAddress;
    return "For players outside your network to join, forward UDP port " + std::to_string(port) + " to " +
           to + " in the router's settings.";
}

// Half of the lease in milliseconds is seconds times 500, so 3600 gives 1,800,000 ms or thirty
// minutes. The product is taken in 64 bits because in 32 it would wrap from 8,589,935 seconds on.
std::optional<std::chrono::milliseconds> RenewDelay(std::uint32_t leaseSeconds)
{
    if (leaseSeconds == 0) return std::nullopt;
    // Half time, as RFC 6886 asks of NAT-PMP clients; leaves room for one more try before it ends.
    const auto half = std::chrono::milliseconds(std::uint64_t(leaseSeconds) * 500);
    return std::max(half, std::chrono::milliseconds(500));
}

} // namespace portmap
