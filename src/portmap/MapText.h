#pragma once
// Pure decisions and texts of port mapping: what the routers' codes mean, which of two failures to
// report, what to tell the player, when to renew. No I/O, so every rule has a table test.

#include "portmap/MapTypes.h"

#include <chrono>
#include <optional>
#include <string>

namespace portmap {

// A UPnP AddPortMapping answer other than 0 (a UPnP error code, or miniupnpc's negative codes for
// no usable answer at all).
MapProblem ProblemFromUpnpCode(int code);
// A libnatpmp result other than 0 (its negative NATPMP_ERR_* codes).
MapProblem ProblemFromNatPmpCode(int code);

// The failure worth reporting when UPnP and NAT-PMP both failed; addresses that only one of them
// learnt are kept.
MapFailure MoreTelling(const MapFailure& upnp, const MapFailure& natPmp);

// A router's outside address that players outside can reach: dotted IPv4, unicast and public. Not
// "this network" (0/8), private, shared (carrier NAT), loopback, link-local, multicast, reserved or
// the broadcast address.
bool IsUsableAddress(const std::string& address);

// The player's words for why the port is not forwarded.
std::string FailureReason(const MapFailure& failure);
// After a mapping was made and could not be renewed.
std::string LostReason(const MapFailure& failure);
// What to do by hand: which port, to which address.
std::string ByHandAdvice(std::uint16_t port, const std::string& localAddress);

// When to renew a lease granted for `leaseSeconds`; none for a lease without end (0).
std::optional<std::chrono::milliseconds> RenewDelay(std::uint32_t leaseSeconds);

} // namespace portmap
