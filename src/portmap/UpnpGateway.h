#pragma once
// The UPnP side: an Internet gateway device found by SSDP and the SOAP calls made to it. The search,
// the reading of the device's description and every call are ours and bounded (UpnpTransport.h): a
// wait, a deadline, a size; miniupnpc parses the description we read, and we read the SOAP answers.

#include "portmap/MapTypes.h"
#include "portmap/UpnpTransport.h"
#include "portmap/UpnpWire.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace portmap {

class UpnpGateway {
public:
    using Clock = UpnpClock;
    // Distinct devices looked at, however many answer the search.
    static constexpr std::size_t kMaxDevices = 8;
    // No router's description or SOAP answer comes near these.
    static constexpr std::size_t kDescriptionCap = 128 * 1024;
    static constexpr std::size_t kSoapCap = 32 * 1024;

    // The first device that answers the search within `wait` and whose description, read before
    // `deadline`, offers port forwarding at its own address. Null when there is none; `code` then says
    // why: 0 when nothing answered (`searchError`: the search could not even be sent), kUpnpCancelled,
    // or what the devices that answered came to (kUpnpTimedOut, kUpnpTooLarge, kUpnpNoGateway ...).
    static std::unique_ptr<UpnpGateway> Find(std::chrono::milliseconds wait, Clock::time_point deadline,
                                             const Cancel& cancel, int& code, int& searchError);
    UpnpGateway(const UpnpGateway&) = delete;
    UpnpGateway& operator=(const UpnpGateway&) = delete;

    // This computer's address on the router's side: ours on the connection to the device.
    const std::string& lanAddress() const { return lanAddress_; }

    // Each returns 0 or a code: a UPnP error (402, 606, 718, ...), miniupnpc's negative ones or ours,
    // and ends by `deadline` whatever the router does.
    int externalAddress(std::string& address, Clock::time_point deadline, const Cancel& cancel) const;
    int add(std::uint16_t port, const std::string& client, const std::string& description,
            std::uint32_t leaseSeconds, Clock::time_point deadline, const Cancel& cancel) const;
    int remove(std::uint16_t port, Clock::time_point deadline, const Cancel& cancel) const;
    // Which address the router forwards the UDP port to.
    int forwardedTo(std::uint16_t port, std::string& client, Clock::time_point deadline,
                    const Cancel& cancel) const;

    // "UPnP 718 ConflictInMappingEntry"
    static std::string describe(int code);

private:
    UpnpGateway() = default;
    // One SOAP action; `value` takes the answer's `wanted` element when there is one.
    int call(std::string_view action, std::initializer_list<SoapArgument> arguments, const char* wanted,
             std::string* value, Clock::time_point deadline, const Cancel& cancel) const;

    HttpUrl control_;
    std::string serviceType_;
    std::string lanAddress_;
};

} // namespace portmap
