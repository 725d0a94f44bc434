#pragma once
// Plain values that pass between the port mapping core, its Qt front and the tests. No Qt, no I/O.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace portmap {

enum class MapVia { Upnp, NatPmp };

// The name players know the protocols by.
std::string_view ViaName(MapVia via);

// Why no mapping came about, from the most telling to the least: a refusal with a reason beats
// "nobody answered", because the player can do something about it.
enum class MapProblem {
    PortTaken,       // the router forwards the port to another computer already
    NoPublicAddress, // the router has no public address itself (not connected, or behind another NAT)
    Refused,         // the router answered and said no
    BadAnswer,       // a router answered, but too slowly, too much or garbled
    NoRouter,        // nothing answered in time, or no gateway at all
};

struct MapRequest {
    // The game port, UDP, the same number outside and inside: invited players connect to it.
    std::uint16_t port = 2342;
    // Asked for; the router may grant another. Renewed at half time while mapped.
    std::uint32_t leaseSeconds = 3600;
    std::string description = "Kestrune";
    // SSDP search wait.
    std::chrono::milliseconds discoveryWait{1000};
    // After the search: the device's description and the SOAP calls of one mapping, as a whole. A
    // router answers each in milliseconds; one that drips its answers is given up at this.
    std::chrono::milliseconds upnpWait{4000};
    // Each NAT-PMP exchange; libnatpmp alone would keep retrying for two minutes on a silent gateway.
    std::chrono::milliseconds natPmpWait{2000};
};

struct Mapping {
    MapVia via = MapVia::Upnp;
    std::uint16_t port = 0;
    // As the router tells it; empty when it did not.
    std::string externalAddress;
    // The address the router forwards to: this computer on the router's side.
    std::string localAddress;
    // Granted; 0 means the router keeps it until it is deleted.
    std::uint32_t leaseSeconds = 0;
};

struct MapFailure {
    MapProblem problem = MapProblem::NoRouter;
    std::uint16_t port = 0;
    // Where to forward by hand; empty when not even a route to a gateway is known.
    std::string localAddress;
    std::string externalAddress;
    // The router's own answer, for the curious ("UPnP 718 ConflictInMappingEntry").
    std::string detail;
};

struct MapOutcome {
    enum class Status { Mapped, Failed, Cancelled };
    Status status = Status::Failed;
    Mapping mapping;
    MapFailure failure;

    static MapOutcome mapped(Mapping m) { return {Status::Mapped, std::move(m), {}}; }
    static MapOutcome failed(MapFailure f) { return {Status::Failed, {}, std::move(f)}; }
    static MapOutcome cancelled() { return {Status::Cancelled, {}, {}}; }
};

// Asked between blocking steps; a step already on the wire runs to its own bound.
class Cancel {
public:
    virtual ~Cancel() = default;
    virtual bool requested() const = 0;
};

class NeverCancel final : public Cancel {
public:
    bool requested() const override { return false; }
};

} // namespace portmap
