// Times of the port mapping core in the NAT lab (bench/portmap), beside the reference clients
// upnpc and natpmpc doing the same against the same router. Median of the rounds; the last line is
// "portmap: key=value ...".

#include "portmap/MapTypes.h"
#include "portmap/NatLab.h"
#include "portmap/NatPmpGateway.h"
#include "portmap/PortMapSession.h"
#include "portmap/UpnpGateway.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// An exception from f passes straight through, so a failed step never leaves a time among the
// samples.
double Ms(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

portmap::MapRequest Request()
{
    portmap::MapRequest r;
    // The same 1000 ms that main() gives Find() when it times discovery alone.
    r.discoveryWait = std::chrono::milliseconds(1000);
    r.natPmpWait = std::chrono::milliseconds(2000);
    return r;
}

// A whole map() through the session: discovery, checks, the mapping; removed afterwards.
double MapOnce(portmap::MapOutcome::Status expected)
{
    portmap::PortMapSession session(Request());
    portmap::MapOutcome out;
    // Only map() is timed; building the session and remove() stay outside the measurement.
    const double ms = Ms([&] { out = session.map(portmap::NeverCancel{}); });
    // Any other status ends the whole run, so a quick failure can't be recorded as a fast mapping,
    // nor a mapping as a give-up time.
    if (out.status != expected) throw std::runtime_error("unexpected outcome: " + out.failure.detail);
    session.remove();
    return ms;
}

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. v must not
// be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With an even count this is the upper of the two middle values: for 1, 2, 3, 4 the index is 2
    // and the result 3.
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    // atoi() gives 0 for text that is no number, and max() lifts that and negative values to 1, so
    // each key gets at least one sample. Without an argument there are 5 rounds.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::map<std::string, std::vector<double>> t;
    const std::string url = std::string("http://") + NatLab::kRouterLanAddress + ":" +
                            std::to_string(NatLab::kHttpPort) + "/rootDesc.xml";
    try {
        for (int i = 0; i < rounds; ++i) {
            {
                // Each block builds its own lab, so no mapping or setting carries over to the next
                // case. Destruction runs in reverse: the namespace guard goes first, then the lab
                // it was entered from.
                NatLab lab;
                InNamespace in(lab.lan());
                t["discovery_ms"].push_back(Ms([] {
                    int code = 0, error = 0;
                    if (!portmap::UpnpGateway::Find(std::chrono::milliseconds(1000),
                                                    portmap::UpnpGateway::Clock::now() +
                                                        std::chrono::seconds(5),
                                                    portmap::NeverCancel{}, code, error))
                        throw std::runtime_error("no IGD found");
                }));
                t["upnp_map_ms"].push_back(MapOnce(portmap::MapOutcome::Status::Mapped));
                t["upnpc_ms"].push_back(Ms([&] {
                    RunChecked({"/usr/bin/upnpc", "-i", "-e", "bench", "-a", NatLab::kLanAddress, "2342",
                                "2342", "UDP", "3600"});
                }));
                // Frees port 2342 outside the timing, before the NAT-PMP steps ask for the same
                // port. The description URL is given directly, so upnpc needs no discovery here.
                RunChecked({"/usr/bin/upnpc", "-u", url, "-d", "2342", "UDP"});
                t["natpmp_ms"].push_back(Ms([] {
                    int code = 0;
                    auto gw = portmap::NatPmpGateway::Open(code);
                    std::string address;
                    std::uint16_t port = 0;
                    std::uint32_t life = 0;
                    // One deadline for all the calls below: time spent on the address is no longer
                    // there for the mapping.
                    const auto deadline = Clock::now() + std::chrono::seconds(2);
                    // The null test must come first, since the later operands use gw.
                    if (!gw || gw->publicAddress(address, deadline, portmap::NeverCancel{}) != 0 ||
                        gw->map(2342, 3600, port, life, deadline, portmap::NeverCancel{}) != 0)
                        throw std::runtime_error("NAT-PMP mapping failed");
                    // A lifetime of 0 asks the router to delete the mapping, so natpmpc below
                    // starts without it. This call is within the timed function.
                    gw->map(2342, 0, port, life, deadline, portmap::NeverCancel{});
                }));
                t["natpmpc_ms"].push_back(Ms([] {
                    RunChecked({"/usr/bin/natpmpc", "-a", "2342", "2342", "udp", "3600"});
                }));
                RunChecked({"/usr/bin/natpmpc", "-a", "2342", "2342", "udp", "0"});
            }
            {
                NatLabOptions o;
                // Mapped is still expected, so the session has to get its mapping without UPnP,
                // and the time includes finding that out.
                o.upnp = false;
                NatLab lab(o);
                InNamespace in(lab.lan());
                t["upnp_off_map_ms"].push_back(MapOnce(portmap::MapOutcome::Status::Mapped));
            }
            {
                NatLabOptions o;
                // Without the daemon map() is expected to fail; the sample is how long the session
                // takes to give up.
                o.daemon = false;
                NatLab lab(o);
                InNamespace in(lab.lan());
                t["give_up_ms"].push_back(MapOnce(portmap::MapOutcome::Status::Failed));
            }
            {
                NatLabOptions o;
                o.daemon = false;
                // The same expected failure with silent set as well, kept under its own key so
                // that the two give-up times can be compared.
                o.silent = true;
                NatLab lab(o);
                InNamespace in(lab.lan());
                t["give_up_silent_ms"].push_back(MapOnce(portmap::MapOutcome::Status::Failed));
            }
        }
    } catch (const std::exception& e) {
        // A failure in any round skips the report, so the result line is printed only when all
        // rounds have passed.
        std::fprintf(stderr, "bench/portmap: %s\n", e.what());
        return 1;
    }
    // t[k] creates an empty entry for an unknown key, which Median() can't index, so the names
    // below must match those filled in the rounds.
    const auto m = [&](const char* k) { return Median(t[k]); };
    std::printf("rounds=%d\n", rounds);
    // Each ratio divides two medians, ours by the reference client's: 300 ms against 200 ms prints
    // 1.50, and below 1 means ours was faster.
    std::printf(
        "portmap: discovery_ms=%.0f upnp_map_ms=%.0f upnpc_ms=%.0f upnp_ratio=%.2f natpmp_ms=%.1f "
        "natpmpc_ms=%.1f natpmp_ratio=%.2f upnp_off_map_ms=%.0f give_up_ms=%.0f give_up_silent_ms=%.0f\n",
        m("discovery_ms"), m("upnp_map_ms"), m("upnpc_ms"), m("upnp_map_ms") / m("upnpc_ms"), m("natpmp_ms"),
        m("natpmpc_ms"), m("natpmp_ms") / m("natpmpc_ms"), m("upnp_off_map_ms"), m("give_up_ms"),
        m("give_up_silent_ms"));
    return 0;
}
