#pragma once
// The UPnP side's network steps, each bounded: the SSDP search (its wait, a number of devices kept,
// whoever else answers) and one HTTP exchange with a device (a deadline for the whole of it, a size
// for its answer). Blocking; a cancel is seen within a tenth of a second.

#include "portmap/MapTypes.h"
#include "portmap/UpnpWire.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace portmap {

using UpnpClock = std::chrono::steady_clock;

// Our codes for an exchange that came to no usable answer, beside miniupnpc's UPNPCOMMAND_* ones.
inline constexpr int kUpnpTimedOut = -1000;    // no complete answer by the deadline
inline constexpr int kUpnpCancelled = -1001;   // the owner called it off
inline constexpr int kUpnpTooLarge = -1002;    // more than we read of such an answer
inline constexpr int kUpnpMalformed = -1003;   // not HTTP, or a broken framing
inline constexpr int kUpnpUnreachable = -1004; // no connection to the device
inline constexpr int kUpnpNoGateway = -1005;   // devices answered; none offers port forwarding

struct SsdpDevice {
    std::string location; // its description's address
    HttpUrl url;
};

struct SsdpSearchResult {
    // Distinct descriptions in the order their first answer came, at most the number asked for; only
    // answers whose description lies at the answering device's own address count.
    std::vector<SsdpDevice> devices;
    std::size_t answers = 0; // every answer read, repeats and strangers included
    int error = 0;           // the socket's error when the search could not be sent; 0 otherwise
    bool cancelled = false;
};

// Sends the M-SEARCH for every gateway type at once and reads answers for `wait`.
SsdpSearchResult SearchGateways(std::chrono::milliseconds wait, std::size_t maxDevices, const Cancel& cancel);

struct HttpResult {
    int code = 0;   // 0: a whole response was read; else one of ours above
    int status = 0; // its HTTP status
    std::string body;
    std::string localAddress; // this computer's address on the connection
};

// Connects, sends `request` and reads the response, all before `deadline`; a body over `bodyCap`
// bytes ends it.
HttpResult HttpExchange(const HttpUrl& to, const std::string& request, std::size_t bodyCap,
                        UpnpClock::time_point deadline, const Cancel& cancel);

} // namespace portmap
