// The pure rules of port mapping: codes to problems, which failure is reported, the player's texts,
// the address checks and the renewal time.

#include "portmap/MapText.h"
#include "portmap/UpnpTransport.h"

#include <gtest/gtest.h>

using namespace portmap;

TEST(MapText, UpnpCodesToProblems)
{
    struct Case {
        int code;
        MapProblem problem;
    };
    constexpr Case kCases[] = {
        {718, MapProblem::PortTaken}, // ConflictInMappingEntry
        {606, MapProblem::Refused},   // Action not authorized (secure mode, port outside the allowed range)
        {501, MapProblem::Refused},   // Action Failed
        {402, MapProblem::Refused},   // Invalid Args
        {-3, MapProblem::NoRouter},   // UPNPCOMMAND_HTTP_ERROR
        {-4, MapProblem::NoRouter},   // UPNPCOMMAND_INVALID_RESPONSE
        {kUpnpUnreachable, MapProblem::NoRouter},
        {kUpnpTimedOut, MapProblem::BadAnswer}, // a router that drips its answer
        {kUpnpTooLarge, MapProblem::BadAnswer},
        {kUpnpMalformed, MapProblem::BadAnswer},
        {kUpnpNoGateway, MapProblem::BadAnswer},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ProblemFromUpnpCode(c.code), c.problem) << c.code;
}

TEST(MapText, NatPmpCodesToProblems)
{
    struct Case {
        int code;
        MapProblem problem;
    };
    constexpr Case kCases[] = {
        {-52, MapProblem::NoPublicAddress}, // result 3: the gateway has no outside address
        {-51, MapProblem::Refused},         // result 2: not authorized
        {-53, MapProblem::Refused},         // result 4: out of resources
        {-14, MapProblem::Refused},         // answers, but not NAT-PMP version 0
        {-7, MapProblem::NoRouter},         // no gateway support: ICMP back or nine silent tries
        {-3, MapProblem::NoRouter},         // no default gateway
        {-1000, MapProblem::NoRouter},      // our own deadline
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ProblemFromNatPmpCode(c.code), c.problem) << c.code;
}

TEST(MapText, MoreTellingFailureWinsAndKeepsAddressesOfBoth)
{
    const MapFailure upnpSilent{MapProblem::NoRouter, 2342, "", "", "no UPnP gateway answered"};
    const MapFailure natPmpNoAddress{MapProblem::NoPublicAddress, 2342, "192.168.1.5", "", "NAT-PMP -52"};
    MapFailure f = MoreTelling(upnpSilent, natPmpNoAddress);
    EXPECT_EQ(f.problem, MapProblem::NoPublicAddress);
    EXPECT_EQ(f.localAddress, "192.168.1.5");
    EXPECT_EQ(f.detail, "NAT-PMP -52");

    // UPnP found the gateway and was told the port is taken; NAT-PMP was not even offered.
    const MapFailure upnpTaken{MapProblem::PortTaken, 2342, "192.168.1.5", "203.0.113.7", "UPnP 718"};
    const MapFailure natPmpSilent{MapProblem::NoRouter, 2342, "192.168.1.5", "", "NAT-PMP -7"};
    f = MoreTelling(upnpTaken, natPmpSilent);
    EXPECT_EQ(f.problem, MapProblem::PortTaken);
    EXPECT_EQ(f.externalAddress, "203.0.113.7");

    // Equally telling: UPnP's, since it is asked first and its gateway saw us.
    const MapFailure upnpRefused{MapProblem::Refused, 2342, "10.0.0.2", "", "UPnP 606"};
    const MapFailure natPmpRefused{MapProblem::Refused, 2342, "10.0.0.2", "198.51.100.1", "NAT-PMP -51"};
    f = MoreTelling(upnpRefused, natPmpRefused);
    EXPECT_EQ(f.detail, "UPnP 606");
    EXPECT_EQ(f.externalAddress, "198.51.100.1");
}

TEST(MapText, OnlyAPublicUnicastAddressIsAnOutsideAddress)
{
    struct Case {
        const char* address;
        bool usable;
    };
    constexpr Case kCases[] = {
        // Public, TEST-NET ones among them (the lab's outside is TEST-NET-2).
        {"198.51.100.1", true},
        {"203.0.113.250", true},
        {"8.8.8.8", true},
        {"172.32.0.1", true},
        {"100.128.0.1", true},
        {"223.255.255.255", true},
        {"1.0.0.0", true},
        // Behind another router: private, shared (carrier NAT), loopback, link-local, "this network".
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"192.168.77.1", false},
        {"100.64.0.1", false},
        {"100.127.255.1", false},
        {"127.0.0.1", false},
        {"169.254.3.4", false},
        {"0.0.0.0", false},
        {"0.1.2.3", false},
        // Reaching no one player: multicast, reserved, broadcast.
        {"224.0.0.1", false},
        {"239.255.255.250", false},
        {"240.0.0.1", false},
        {"255.255.255.255", false},
        // Not an address at all.
        {"", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"256.1.1.1", false},
        {" 1.2.3.4", false},
        {"1.2.3.4 ", false},
        {"1..2.3", false},
        {"1.2.3.1234", false},
        {"-1.2.3.4", false},
        {"fe80::1", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(IsUsableAddress(c.address), c.usable) << c.address;
}

TEST(MapText, ReasonsNameThePortAndTheCause)
{
    struct Case {
        MapProblem problem;
        const char* words;
    };
    constexpr Case kCases[] = {
        {MapProblem::PortTaken, "already forwards UDP port 2342 to another computer"},
        {MapProblem::NoPublicAddress, "no Internet address of its own"},
        {MapProblem::Refused, "refused to forward UDP port 2342"},
        {MapProblem::BadAnswer, "forward UDP port 2342 could not be used (too slow, too large or garbled)"},
        {MapProblem::NoRouter, "No router answered the request to forward UDP port 2342"},
    };
    for (const auto& c : kCases) {
        const MapFailure f{c.problem, 2342, "192.168.77.10", "", "code"};
        EXPECT_NE(FailureReason(f).find(c.words), std::string::npos) << FailureReason(f);
        // A lost mapping says it was lost, then why.
        const std::string lost = LostReason(f);
        EXPECT_EQ(lost.rfind("The router no longer forwards UDP port 2342.", 0), 0u) << lost;
    }
}

TEST(MapText, ByHandAdviceNamesPortAndAddress)
{
    EXPECT_EQ(
        ByHandAdvice(2342, "192.168.77.10"),
        "For players outside your network to join, forward UDP port 2342 to 192.168.77.10 in the router's "
        "settings.");
    // Without any route to a gateway there is no address to name.
    EXPECT_EQ(
        ByHandAdvice(5029, ""),
        "For players outside your network to join, forward UDP port 5029 to this computer in the router's "
        "settings.");
}

TEST(MapText, RenewAtHalfTimeNeverForPermanent)
{
    using std::chrono::milliseconds;
    struct Case {
        std::uint32_t lease;
        std::optional<milliseconds> delay;
    };
    const Case kCases[] = {
        {0, std::nullopt},                          // permanent (725 fallback): nothing to renew
        {3600, milliseconds(1800000)},              // the default lease
        {7, milliseconds(3500)},                    // odd seconds keep their half second
        {1, milliseconds(500)},                     // shortest lease: still before its end
        {604800, milliseconds(302400000)},          // miniupnpd's cap
        {4294967295u, milliseconds(2147483647500)}, // no overflow on the largest lease
    };
    for (const auto& c : kCases)
        EXPECT_EQ(RenewDelay(c.lease), c.delay) << c.lease;
}

TEST(MapText, ProtocolNames)
{
    EXPECT_EQ(ViaName(MapVia::Upnp), "UPnP");
    EXPECT_EQ(ViaName(MapVia::NatPmp), "NAT-PMP");
}
