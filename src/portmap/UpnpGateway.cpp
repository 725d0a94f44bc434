#include "portmap/UpnpGateway.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <algorithm>

namespace portmap {

namespace {
// The device and service types an IGD answers to. All searched at once (searchalltypes), so the
// search waits its delay once instead of once per type when nothing answers.
const char* const kSearchTypes[] = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANIPConnection:2",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
    nullptr,
};

struct DevList {
    UPNPDev* list = nullptr;
    ~DevList() { freeUPNPDevlist(list); }
};
} // namespace

UpnpGateway::UpnpGateway() : urls_(std::make_unique<UPNPUrls>()), data_(std::make_unique<IGDdatas>())
{
    *urls_ = UPNPUrls{};
    *data_ = IGDdatas{};
}

UpnpGateway::~UpnpGateway()
{
    FreeUPNPUrls(urls_.get());
}

std::unique_ptr<UpnpGateway> UpnpGateway::Find(std::chrono::milliseconds wait, int& searchError)
{
    searchError = 0;
    const int delay = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 100, 60000));
    DevList devices;
    devices.list = upnpDiscoverDevices(kSearchTypes, delay, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2,
                                       &searchError, 1);
    if (devices.list == nullptr) return nullptr;

    std::unique_ptr<UpnpGateway> gateway(new UpnpGateway());
    char lan[64] = "";
#if MINIUPNPC_API_VERSION >= 18
    char wan[64] = "";
    const int found = UPNP_GetValidIGD(devices.list, gateway->urls_.get(), gateway->data_.get(), lan,
                                       sizeof lan, wan, sizeof wan);
#else
    const int found =
        UPNP_GetValidIGD(devices.list, gateway->urls_.get(), gateway->data_.get(), lan, sizeof lan);
#endif
    // 1: connected IGD. Before API 18, 2 means an IGD that says it is not connected, or a connected
    // one whose outside address miniupnpc deems reserved, and 3 some UPnP device that is no gateway;
    // from API 18 on, 2 is the reserved address, 3 not connected, 4 no gateway. In every case the
    // caller asks for the outside address itself. Every nonzero answer filled the URLs.
#if MINIUPNPC_API_VERSION >= 18
    constexpr int kLastGatewayAnswer = 3;
#else
    constexpr int kLastGatewayAnswer = 2;
#endif
    if (found < 1 || found > kLastGatewayAnswer) return nullptr;
    gateway->saysConnected_ = found == 1;
    gateway->lanAddress_ = lan;
    gateway->controlUrl_ = gateway->urls_->controlURL ? gateway->urls_->controlURL : "";
    if (gateway->controlUrl_.empty()) return nullptr;
    return gateway;
}

const std::string& UpnpGateway::controlUrl() const
{
    return controlUrl_;
}

int UpnpGateway::externalAddress(std::string& address) const
{
    char ip[64] = "";
    const int code = UPNP_GetExternalIPAddress(controlUrl_.c_str(), data_->first.servicetype, ip);
    address = code == 0 ? ip : "";
    return code;
}

int UpnpGateway::add(std::uint16_t port, const std::string& client, const std::string& description,
                     std::uint32_t leaseSeconds) const
{
    const std::string p = std::to_string(port);
    const std::string lease = std::to_string(leaseSeconds);
    return UPNP_AddPortMapping(controlUrl_.c_str(), data_->first.servicetype, p.c_str(), p.c_str(),
                               client.c_str(), description.c_str(), "UDP", nullptr, lease.c_str());
}

int UpnpGateway::remove(std::uint16_t port) const
{
    const std::string p = std::to_string(port);
    return UPNP_DeletePortMapping(controlUrl_.c_str(), data_->first.servicetype, p.c_str(), "UDP", nullptr);
}

int UpnpGateway::forwardedTo(std::uint16_t port, std::string& client) const
{
    const std::string p = std::to_string(port);
    char intClient[40] = "", intPort[8] = "", desc[96] = "", enabled[8] = "", lease[20] = "";
    const int code =
        UPNP_GetSpecificPortMappingEntry(controlUrl_.c_str(), data_->first.servicetype, p.c_str(), "UDP",
                                         nullptr, intClient, intPort, desc, enabled, lease);
    client = code == 0 ? intClient : "";
    return code;
}

std::string UpnpGateway::describe(int code)
{
    const char* text = strupnperror(code);
    return "UPnP " + std::to_string(code) + (text ? std::string(" ") + text : std::string());
}

} // namespace portmap
