#pragma once
// One game port's mapping from first request to removal: UPnP first, NAT-PMP where UPnP is not
// offered or refuses, renewal on the gateway that granted it, removal. Blocking and single-threaded:
// the Qt front runs it on its worker thread. Every wait has a bound: UPnP one deadline for the search,
// the description and the calls of a mapping together, NAT-PMP its own deadline for each exchange.
// Only a public outside address is mapped, and a mapping whose address stops being one is removed.

#include "portmap/MapTypes.h"

#include <memory>
#include <optional>
#include <string>

namespace portmap {

class UpnpGateway;
class NatPmpGateway;

class PortMapSession {
public:
    explicit PortMapSession(MapRequest request);
    // Leaves a mapping in place: removing it is a network round trip that the owner bounds.
    ~PortMapSession();
    PortMapSession(const PortMapSession&) = delete;
    PortMapSession& operator=(const PortMapSession&) = delete;

    const MapRequest& request() const { return request_; }
    const std::optional<Mapping>& mapping() const { return mapping_; }

    // Asks the routers; a session that holds a mapping answers with it. A cancel seen after the
    // router made the mapping removes it again before returning.
    MapOutcome map(const Cancel& cancel);
    // Refreshes the lease where it was granted; when that fails, starts over with map().
    MapOutcome renew(const Cancel& cancel);
    // Deletes the mapping on the router (best effort; a dead router keeps it until the lease ends).
    void remove();

private:
    MapOutcome viaUpnp(const Cancel& cancel);
    MapOutcome viaNatPmp(const Cancel& cancel);
    // A renewal found the router's outside address no longer public: the mapping goes.
    MapOutcome lostPublicAddress(const char* via, const std::string& external);
    MapFailure failure(MapProblem problem, std::string localAddress, std::string externalAddress,
                       std::string detail) const;
    void forget();

    MapRequest request_;
    std::unique_ptr<UpnpGateway> upnp_;
    std::unique_ptr<NatPmpGateway> natPmp_;
    std::optional<Mapping> mapping_;
};

} // namespace portmap
