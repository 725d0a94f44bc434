#pragma once
// The UPnP side: an Internet gateway device found by SSDP and the SOAP calls made to it, through
// miniupnpc. Every call blocks; discovery for its wait, a SOAP call for its round trip (bounded by
// miniupnpc's socket timeouts of a few seconds when the router hangs).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct UPNPUrls;
struct IGDdatas;

namespace portmap {

class UpnpGateway {
public:
    // Null when no IGD answered within `wait`; `searchError` then holds miniupnpc's discovery error
    // (0 when the network was merely silent).
    static std::unique_ptr<UpnpGateway> Find(std::chrono::milliseconds wait, int& searchError);
    ~UpnpGateway();
    UpnpGateway(const UpnpGateway&) = delete;
    UpnpGateway& operator=(const UpnpGateway&) = delete;

    // This computer's address on the router's side, as the IGD sees it.
    const std::string& lanAddress() const { return lanAddress_; }
    // The device's own word; not to be trusted alone (see Find).
    bool saysConnected() const { return saysConnected_; }
    const std::string& controlUrl() const;

    // Each returns 0 or a code: a UPnP error (402, 606, 718, ...) or miniupnpc's negative ones.
    int externalAddress(std::string& address) const;
    int add(std::uint16_t port, const std::string& client, const std::string& description,
            std::uint32_t leaseSeconds) const;
    int remove(std::uint16_t port) const;
    // Which address the router forwards the UDP port to.
    int forwardedTo(std::uint16_t port, std::string& client) const;

    // "UPnP 718 ConflictInMappingEntry"
    static std::string describe(int code);

private:
    UpnpGateway();

    std::unique_ptr<UPNPUrls> urls_;
    std::unique_ptr<IGDdatas> data_;
    std::string lanAddress_;
    std::string controlUrl_;
    bool saysConnected_ = false;
};

} // namespace portmap
