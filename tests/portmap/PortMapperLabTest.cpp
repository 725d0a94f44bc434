// The port mapper against a real router daemon: miniupnpd in the NAT lab's router namespace, the
// mapper in the LAN namespace (this test's main thread enters it, so the mapper's worker starts
// there). What the mapper reports is checked against the router's own table.

#include "portmap/NatLab.h"
#include "portmap/PortMapper.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

// Collects what a PortMapper signals, so that tests can wait for an event and then check that no
// other came. Waiting on total() rather than on the hoped-for signal lets a failure end the wait
// early and be reported with its text.
struct Events {
    std::vector<PortMapInfo> mapped, renewed;
    std::vector<PortMapProblem> failed, lost;
    int unmapped = 0;
    int total() const { return int(mapped.size() + renewed.size() + failed.size() + lost.size()) + unmapped; }

    // Called before map(), so that no signal is missed. The lambdas keep `this`, so the object
    // must stay where it is afterwards.
    void listen(PortMapper& m)
    {
        QObject::connect(&m, &PortMapper::mapped, [this](const PortMapInfo& i) { mapped.push_back(i); });
        QObject::connect(&m, &PortMapper::renewed, [this](const PortMapInfo& i) { renewed.push_back(i); });
        QObject::connect(&m, &PortMapper::failed, [this](const PortMapProblem& p) { failed.push_back(p); });
        QObject::connect(&m, &PortMapper::lost, [this](const PortMapProblem& p) { lost.push_back(p); });
        QObject::connect(&m, &PortMapper::unmapped, [this] { ++unmapped; });
    }
};

// Shortens the waits to keep the tests quick. Port and lease are left at the mapper's defaults,
// which the tests expect to be 2342 and 3600 seconds.
PortMapperOptions LabOptions()
{
    PortMapperOptions o;
    o.discoveryWaitMs = 1000;
    o.natPmpWaitMs = 1000;
    o.exitWaitMs = 1500;
    return o;
}

// Looks at the kernel's rules, not at what the mapper or the daemon claims. The inside port must
// equal the outside one.
bool Forwarded(const NatLab& lab, std::uint16_t port, const std::string& to)
{
    const auto f = lab.forwards();
    return std::any_of(f.begin(), f.end(), [&](const RouterForward& r) {
        return r.protocol == "UDP" && r.externalPort == port && r.toAddress == to && r.toPort == port;
    });
}

// Matches on the address alone, whatever the protocol or port. It therefore also finds a mapping
// left behind on another outside port, which Forwarded() would miss.
bool ForwardsToUs(const NatLab& lab)
{
    const auto f = lab.forwards();
    return std::any_of(f.begin(), f.end(),
                       [](const RouterForward& r) { return r.toAddress == NatLab::kLanAddress; });
}

std::string Table(const NatLab& lab)
{
    std::string out;
    for (const auto& f : lab.forwards())
        out += f.protocol + " " + std::to_string(f.externalPort) + "->" + f.toAddress + ":" +
               std::to_string(f.toPort) + "; ";
    return out.empty() ? "(empty)" : out;
}

// Each test of this suite runs once per protocol. With UPnP on, both are on offer and the mapper
// is expected to choose UPnP; with it off, NAT-PMP has to do the work.
struct ProtocolCase {
    const char* name;
    bool upnp; // the router offers UPnP; NAT-PMP always
    const char* via;
};
const ProtocolCase kProtocols[] = {{"Upnp", true, "UPnP"}, {"NatPmpWithUpnpOff", false, "NAT-PMP"}};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type.
void PrintTo(const ProtocolCase& c, std::ostream* os)
{
    *os << c.name;
}
// The text becomes part of the test's name, so the case names may hold only letters, digits and
// underscores.
std::string CaseName(const testing::TestParamInfo<ProtocolCase>& info)
{
    return info.param.name;
}

class PortMapperProtocol : public testing::TestWithParam<ProtocolCase> {};
} // namespace

TEST_P(PortMapperProtocol, MapsWithTheRoutersAddressAndRemovesOnUnmap)
{
    NatLabOptions lo;
    lo.upnp = GetParam().upnp;
    NatLab lab(lo);
    // Entered before the mapper is built, so that its worker starts on the LAN side. Being
    // declared after the lab, it is destroyed first, and the thread is back outside before the
    // namespaces are deleted.
    InNamespace in(lab.lan());
    PortMapper mapper(LabOptions());
    Events ev;
    ev.listen(mapper);

    mapper.map();
    // map() returns while the work is still going on, so the state is Mapping until a signal
    // arrives.
    EXPECT_EQ(mapper.state(), PortMapper::State::Mapping);
    ASSERT_TRUE(WaitFor([&] { return ev.total() > 0; }, 15000)) << lab.daemonLog();
    ASSERT_EQ(ev.mapped.size(), 1u) << (ev.failed.empty() ? "" : ev.failed[0].text().toStdString());
    const PortMapInfo& info = ev.mapped[0];
    EXPECT_EQ(info.via, GetParam().via);
    EXPECT_EQ(info.port, 2342);
    EXPECT_EQ(info.externalAddress, NatLab::kRouterOutsideAddress);
    EXPECT_EQ(info.localAddress, NatLab::kLanAddress);
    EXPECT_EQ(info.leaseSeconds, 3600u);
    EXPECT_EQ(mapper.state(), PortMapper::State::Mapped);
    EXPECT_TRUE(Forwarded(lab, 2342, NatLab::kLanAddress)) << Table(lab);
    // upnpc can list the table only when the router offers UPnP; for NAT-PMP the kernel's rule
    // above is the evidence.
    if (GetParam().upnp) {
        const auto leases = lab.leases();
        ASSERT_EQ(leases.size(), 1u);
        EXPECT_EQ(leases[0].description, "Kestrune");
        // The 100 seconds of room cover the time between the grant and this listing.
        EXPECT_GT(leases[0].leaseLeft, 3500);
        EXPECT_LE(leases[0].leaseLeft, 3600);
    }

    // Asking again while mapped changes nothing.
    mapper.map();
    // The condition never holds, so this simply gives a second, unwanted event 300 ms to show up.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(ev.total(), 1);

    mapper.unmap();
    ASSERT_TRUE(WaitFor([&] { return ev.unmapped > 0; }, 10000));
    EXPECT_EQ(mapper.state(), PortMapper::State::Idle);
    // No wait is needed here: once unmapped has been signalled, the rule must already be gone from
    // the router.
    EXPECT_FALSE(ForwardsToUs(lab)) << Table(lab);
}

TEST_P(PortMapperProtocol, RenewsTheLeaseWhileMapped)
{
    NatLabOptions lo;
    lo.upnp = GetParam().upnp;
    NatLab lab(lo);
    InNamespace in(lab.lan());
    PortMapperOptions o = LabOptions();
    // A four-second lease is renewed after two, so the test sees several renewals without waiting
    // long.
    o.leaseSeconds = 4;
    PortMapper mapper(o);
    Events ev;
    ev.listen(mapper);
    mapper.map();
    ASSERT_TRUE(WaitFor([&] { return !ev.mapped.empty() || !ev.failed.empty(); }, 15000));
    ASSERT_EQ(ev.mapped.size(), 1u);
    EXPECT_EQ(ev.mapped[0].leaseSeconds, 4u);

    // A mapping of the same lease that nobody renews shows that the router does let leases run out.
    const CommandResult control =
        lab.runIn(lab.lan(), {"/usr/bin/natpmpc", "-a", "2400", "2400", "udp", "4"});
    ASSERT_EQ(control.status, 0) << control.output;
    ASSERT_TRUE(Forwarded(lab, 2400, NatLab::kLanAddress)) << Table(lab);
    // Without this check the mapping on 2342 could outlive its lease merely because the router
    // expires nothing, and the test would prove nothing about renewal.
    ASSERT_TRUE(WaitFor([&] { return !Forwarded(lab, 2400, NatLab::kLanAddress); }, 20000)) << Table(lab);

    // Three renewals at half time: six seconds into a four-second lease.
    ASSERT_TRUE(WaitFor([&] { return ev.renewed.size() >= 3; }, 10000));
    EXPECT_TRUE(ev.failed.empty() && ev.lost.empty());
    EXPECT_TRUE(Forwarded(lab, 2342, NatLab::kLanAddress)) << Table(lab);
    if (GetParam().upnp) {
        const auto leases = lab.leases();
        ASSERT_EQ(leases.size(), 1u);
        // More than zero also rules out a permanent mapping, which is listed with 0.
        EXPECT_GT(leases[0].leaseLeft, 0);
        EXPECT_LE(leases[0].leaseLeft, 4);
    }
    EXPECT_EQ(ev.renewed.back().externalAddress, NatLab::kRouterOutsideAddress);
}

TEST_P(PortMapperProtocol, DestructorRemovesTheMapping)
{
    NatLabOptions lo;
    lo.upnp = GetParam().upnp;
    NatLab lab(lo);
    InNamespace in(lab.lan());
    {
        // The inner block ends the mapper's life. The table is read right after it without
        // waiting, so the destructor itself has to finish the removal before it returns.
        PortMapper mapper(LabOptions());
        Events ev;
        ev.listen(mapper);
        mapper.map();
        ASSERT_TRUE(WaitFor([&] { return !ev.mapped.empty(); }, 15000));
        ASSERT_TRUE(Forwarded(lab, 2342, NatLab::kLanAddress)) << Table(lab);
    }
    EXPECT_FALSE(ForwardsToUs(lab)) << Table(lab);
}

TEST_P(PortMapperProtocol, DestructorReturnsInBoundWhenTheRouterHangs)
{
    NatLabOptions lo;
    lo.upnp = GetParam().upnp;
    NatLab lab(lo);
    InNamespace in(lab.lan());
    // Held by pointer so that reset() runs the destructor at a chosen moment and it can be timed.
    auto mapper = std::make_unique<PortMapper>(LabOptions());
    Events ev;
    ev.listen(*mapper);
    mapper->map();
    ASSERT_TRUE(WaitFor([&] { return !ev.mapped.empty(); }, 15000));

    // Frozen only after the mapping exists, so the destructor has something to remove and a router
    // that accepts requests but does not answer.
    lab.freezeDaemon();
    QElapsedTimer clock;
    clock.start();
    mapper.reset();
    // Read before the daemon is thawed, so that an answer from the resumed router cannot shorten
    // the measured time.
    const qint64 ms = clock.elapsed();
    lab.thawDaemon();
    // exitWaitMs is 1500; the removal itself would wait for miniupnpc's or our NAT-PMP timeout.
    EXPECT_LT(ms, 4000);
    std::cout << "destructor with a hung router: " << ms << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Lab, PortMapperProtocol, testing::ValuesIn(kProtocols), CaseName);

namespace {
// Two ways for a router to be no help: port unreachable tells the mapper quickly that nobody
// listens, while dropped requests leave only its own time limits to end the attempt.
struct SilentCase {
    const char* name;
    bool silent; // the router drops requests instead of answering with ICMP
};
const SilentCase kNoRouter[] = {{"PortUnreachable", false}, {"RequestsDropped", true}};

void PrintTo(const SilentCase& c, std::ostream* os)
{
    *os << c.name;
}

class PortMapperNoRouter : public testing::TestWithParam<SilentCase> {};
} // namespace

TEST_P(PortMapperNoRouter, FailsInTimeWithTheAddressToForwardByHand)
{
    NatLabOptions lo;
    // The router still exists and is the default gateway, but runs no mapping daemon. The mapper
    // can therefore name its own LAN address in the advice although nobody answers.
    lo.daemon = false;
    lo.silent = GetParam().silent;
    NatLab lab(lo);
    InNamespace in(lab.lan());
    PortMapper mapper(LabOptions());
    Events ev;
    ev.listen(mapper);
    QElapsedTimer clock;
    clock.start();
    mapper.map();
    // Left alone, libnatpmp would keep resending to a silent gateway for two minutes.
    ASSERT_TRUE(WaitFor([&] { return ev.total() > 0; }, 20000));
    const qint64 ms = clock.elapsed();
    ASSERT_EQ(ev.failed.size(), 1u);
    const PortMapProblem& p = ev.failed[0];
    EXPECT_NE(p.reason.indexOf("No router answered"), -1) << p.reason.toStdString();
    EXPECT_EQ(p.localAddress, NatLab::kLanAddress);
    EXPECT_EQ(p.port, 2342);
    EXPECT_NE(p.advice.indexOf("forward UDP port 2342 to 192.168.77.10"), -1) << p.advice.toStdString();
    EXPECT_EQ(mapper.state(), PortMapper::State::Idle);
    // The search and the NAT-PMP wait are set to 1000 ms each, so ten seconds leave ample room for
    // a slow machine while still catching a wait that ignores its limit.
    EXPECT_LT(ms, 10000);
    std::cout << "gave up after " << ms << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Lab, PortMapperNoRouter, testing::ValuesIn(kNoRouter),
                         [](const testing::TestParamInfo<SilentCase>& i) {
                             return std::string(i.param.name);
                         });

// Differs from the tests above in that there is no route to a gateway at all. Then no local
// address can be determined either, so the problem carries an empty one and the advice speaks of
// "this computer" instead.
TEST(PortMapperLab, WithoutAnyGatewayFailsAtOnceAndAdvisesThisComputer)
{
    // The remote side has an address but no default route: no gateway to ask, no multicast route.
    NatLabOptions lo;
    lo.daemon = false;
    NatLab lab(lo);
    InNamespace in(lab.remote());
    PortMapper mapper(LabOptions());
    Events ev;
    ev.listen(mapper);
    QElapsedTimer clock;
    clock.start();
    mapper.map();
    ASSERT_TRUE(WaitFor([&] { return ev.total() > 0; }, 20000));
    ASSERT_EQ(ev.failed.size(), 1u);
    EXPECT_LT(clock.elapsed(), 5000);
    const PortMapProblem& p = ev.failed[0];
    EXPECT_NE(p.reason.indexOf("No router answered"), -1) << p.reason.toStdString();
    EXPECT_TRUE(p.localAddress.isEmpty()) << p.localAddress.toStdString();
    EXPECT_NE(p.advice.indexOf("forward UDP port 2342 to this computer"), -1) << p.advice.toStdString();
    std::cout << "no gateway: failed after " << clock.elapsed() << " ms (" << p.detail.toStdString() << ")\n";
}

namespace {
// Cases in which the router does answer but will not map. The failure must then carry the router's
// reason rather than claim that no router answered.
struct CauseCase {
    const char* name;
    bool stun; // off: miniupnpd takes its TEST-NET outside address for a private one
    // Off for the refused port: miniupnpd 2.3.1 answers a NAT-PMP request it may not grant only after
    // trying every other outside port, logging each, for every resend.
    bool natPmp;
    std::uint16_t port; // the router allows 1024-65535 only
    const char* reason;
};
// In the first case STUN is off, so miniupnpd does not trust its outside address and grants
// nothing. In the second the address is fine, but 1000 lies below the allowed 1024.
const CauseCase kCauses[] = {
    {"NoPublicAddress", false, true, 2342, "has no Internet address of its own"},
    {"PortNotAllowed", true, false, 1000, "The router refused to forward UDP port 1000."},
};
void PrintTo(const CauseCase& c, std::ostream* os)
{
    *os << c.name;
}

class PortMapperRefusal : public testing::TestWithParam<CauseCase> {};
} // namespace

TEST_P(PortMapperRefusal, NamesTheRoutersReasonAndMapsNothing)
{
    NatLabOptions lo;
    lo.stun = GetParam().stun;
    lo.natPmp = GetParam().natPmp;
    NatLab lab(lo);
    InNamespace in(lab.lan());
    PortMapperOptions o = LabOptions();
    // The port is set on the mapper, not in the lab: the router's rules are the same in both
    // cases.
    o.port = GetParam().port;
    PortMapper mapper(o);
    Events ev;
    ev.listen(mapper);
    mapper.map();
    ASSERT_TRUE(WaitFor([&] { return ev.total() > 0; }, 15000));
    ASSERT_EQ(ev.failed.size(), 1u);
    const PortMapProblem& p = ev.failed[0];
    // The detail is printed too, since it holds the protocol's code behind the player's text.
    EXPECT_NE(p.reason.indexOf(GetParam().reason), -1)
        << p.reason.toStdString() << " / " << p.detail.toStdString();
    EXPECT_EQ(p.localAddress, NatLab::kLanAddress);
    EXPECT_NE(p.advice.indexOf("forward UDP port " + QString::number(GetParam().port) + " to 192.168.77.10"),
              -1)
        << p.advice.toStdString();
    // A refusal must not leave a mapping behind, on this port or another.
    EXPECT_FALSE(ForwardsToUs(lab)) << Table(lab);
}

INSTANTIATE_TEST_SUITE_P(Lab, PortMapperRefusal, testing::ValuesIn(kCauses),
                         [](const testing::TestParamInfo<CauseCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_P(PortMapperProtocol, PortForwardedToAnotherComputerIsReportedAndLeftAlone)
{
    NatLabOptions lo;
    lo.upnp = GetParam().upnp;
    // The daemon restores this line at its start, so the port belongs to a neighbour before the
    // mapper asks for it.
    lo.leases = {"UDP:2342:192.168.77.11:2342:0:other"};
    NatLab lab(lo);
    // Checked before mapping, so that a lease file the daemon did not take up is not mistaken for
    // a fault of the mapper.
    ASSERT_TRUE(Forwarded(lab, 2342, "192.168.77.11")) << Table(lab);
    InNamespace in(lab.lan());
    PortMapper mapper(LabOptions());
    Events ev;
    ev.listen(mapper);
    mapper.map();
    ASSERT_TRUE(WaitFor([&] { return ev.total() > 0; }, 15000));
    ASSERT_EQ(ev.failed.size(), 1u);
    EXPECT_NE(ev.failed[0].reason.indexOf("already forwards UDP port 2342 to another computer"), -1)
        << ev.failed[0].reason.toStdString() << " / " << ev.failed[0].detail.toStdString();
    EXPECT_EQ(ev.failed[0].externalAddress, NatLab::kRouterOutsideAddress);
    // NAT-PMP offered another outside port; invited players would be sent to 2342, so it went back.
    EXPECT_TRUE(Forwarded(lab, 2342, "192.168.77.11")) << Table(lab);
    // Which other port NAT-PMP offered is not known here, so the check goes by address and not by
    // port.
    EXPECT_FALSE(ForwardsToUs(lab)) << Table(lab);
}

TEST(PortMapperLab, UnmapDuringDiscoveryEndsTheAttempt)
{
    NatLab lab;
    InNamespace in(lab.lan());
    PortMapper mapper(LabOptions());
    Events ev;
    ev.listen(mapper);
    mapper.map();
    // The search lasts 1000 ms, so after 200 ms unmap() falls in the middle of it.
    WaitFor([] { return false; }, 200); // the SSDP search is under way
    QElapsedTimer clock;
    clock.start();
    mapper.unmap();
    // unmap() does not wait for the attempt to end; the state turns to Idle by the time unmapped
    // is signalled.
    EXPECT_EQ(mapper.state(), PortMapper::State::Unmapping);
    ASSERT_TRUE(WaitFor([&] { return ev.unmapped > 0; }, 5000));
    std::cout << "unmapped " << clock.elapsed() << " ms after unmap() during discovery\n";
    // The search's own end would have found the router: nothing of it may come late.
    WaitFor([] { return false; }, 2000);
    // The one event is unmapped itself: the interrupted attempt reported neither success nor
    // failure.
    EXPECT_EQ(ev.total(), 1);
    EXPECT_EQ(mapper.state(), PortMapper::State::Idle);
    EXPECT_FALSE(ForwardsToUs(lab)) << Table(lab);

    // And the mapper maps again afterwards.
    mapper.map();
    ASSERT_TRUE(WaitFor([&] { return !ev.mapped.empty() || !ev.failed.empty(); }, 15000));
    // The count covers both attempts, so exactly one shows that the first never reported a
    // mapping.
    ASSERT_EQ(ev.mapped.size(), 1u);
    EXPECT_TRUE(Forwarded(lab, 2342, NatLab::kLanAddress)) << Table(lab);
}

TEST(PortMapperLab, UnmapEndsTheWaitForASilentGateway)
{
    NatLabOptions lo;
    lo.daemon = false;
    lo.silent = true;
    NatLab lab(lo);
    InNamespace in(lab.lan());
    PortMapperOptions o = LabOptions();
    // Far longer than the test allows. If unmap() did not break into the wait, the five-second
    // limit below would be exceeded.
    o.natPmpWaitMs = 60000;
    PortMapper mapper(o);
    Events ev;
    ev.listen(mapper);
    mapper.map();
    WaitFor([] { return false; }, 2500); // past the one-second SSDP search, into the NAT-PMP wait
    QElapsedTimer clock;
    clock.start();
    mapper.unmap();
    ASSERT_TRUE(WaitFor([&] { return ev.unmapped > 0; }, 10000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(ev.total(), 1);
}

TEST(PortMapperLab, LostWhenTheRouterDiesAndMappedAgainWhenItIsBack)
{
    NatLab lab;
    InNamespace in(lab.lan());
    PortMapperOptions o = LabOptions();
    // The loss is noticed when a renewal fails. With a four-second lease that is due after two
    // seconds, well within the wait below.
    o.leaseSeconds = 4;
    o.retryAfterLossMs = 500;
    PortMapper mapper(o);
    Events ev;
    ev.listen(mapper);
    mapper.map();
    ASSERT_TRUE(WaitFor([&] { return !ev.mapped.empty(); }, 15000));

    // Only the daemon dies; the gateway itself stays reachable, so the mapper still knows its LAN
    // address when it reports the loss.
    lab.killDaemon();
    ASSERT_TRUE(WaitFor([&] { return !ev.lost.empty(); }, 15000));
    EXPECT_EQ(mapper.state(), PortMapper::State::Retrying);
    const PortMapProblem& p = ev.lost[0];
    EXPECT_NE(p.reason.indexOf("no longer forwards UDP port 2342"), -1) << p.reason.toStdString();
    EXPECT_EQ(p.localAddress, NatLab::kLanAddress);
    EXPECT_NE(p.advice.indexOf("192.168.77.10"), -1);

    lab.restartDaemon();
    // The count includes the mapping from before the crash, so two means that a retry succeeded.
    // The restart emptied the table, so the rule checked below must come from that retry.
    ASSERT_TRUE(WaitFor([&] { return ev.mapped.size() == 2; }, 20000)) << lab.daemonLog();
    EXPECT_EQ(ev.lost.size(), 1u); // once, however many retries failed
    EXPECT_EQ(mapper.state(), PortMapper::State::Mapped);
    EXPECT_TRUE(Forwarded(lab, 2342, NatLab::kLanAddress)) << Table(lab);
}

TEST(NatLabFixture, RemovesStaleNamespacesOfDeadRunsOnly)
{
    // A PID that surely belongs to no running process: a child that has ended and been reaped.
    const pid_t child = ::fork();
    // _exit() skips the exit handlers and buffered output that the child copied from the test
    // program.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    // The child had to be reaped first: until then it remains as a zombie, kill(pid, 0) still
    // succeeds and the namespace would count as in use.
    const std::string stale = "kpm" + std::to_string(child) + "-1-lan";
    // Carries our own PID, so its owner is alive and it must survive. The high serial keeps it
    // clear of the labs of this process, which count up from 1.
    const std::string live = "kpm" + std::to_string(::getpid()) + "-999-lan";
    ASSERT_EQ(RunCommand({"ip", "netns", "add", stale}).status, 0);
    ASSERT_EQ(RunCommand({"ip", "netns", "add", live}).status, 0);

    std::string labLan;
    {
        NatLabOptions lo;
        // Cleaning happens in the constructor before anything is built, so the mapping daemon is
        // not needed.
        lo.daemon = false;
        NatLab lab(lo);
        labLan = lab.lan();
        EXPECT_TRUE(std::filesystem::exists("/run/netns/" + labLan));
        EXPECT_FALSE(std::filesystem::exists("/run/netns/" + stale));
        EXPECT_TRUE(std::filesystem::exists("/run/netns/" + live));
    }
    EXPECT_FALSE(std::filesystem::exists("/run/netns/" + labLan));
    RunCommand({"ip", "netns", "del", live});
    // Normally gone already; this covers the case where the lab failed to remove it, so the result
    // is not checked.
    RunCommand({"ip", "netns", "del", stale});
}
