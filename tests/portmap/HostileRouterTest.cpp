// The port mapper against a hostile router: a small responder of our own in the NAT lab's router
// namespace (hostile_router.py) in place of miniupnpd, answering SSDP, the description, SOAP and
// NAT-PMP as badly as the case asks. Whatever it does, the mapper ends with one report in bounded
// time, reads no more than its caps, asks no more than a few devices, and maps nothing for an outside
// address nobody can reach.

#include "portmap/MapText.h"
#include "portmap/NatLab.h"
#include "portmap/PortMapper.h"
#include "portmap/UpnpGateway.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <fstream>
#include <sstream>

namespace {
using namespace std::chrono_literals;

struct Reports {
    std::vector<PortMapInfo> mapped;
    std::vector<PortMapProblem> failed;
    int total() const { return int(mapped.size() + failed.size()); }
};

// The lab without miniupnpd; the responder is started anew for each case.
struct HostileLab {
    NatLab lab{NatLabOptions{.daemon = false, .leases = {}}};
    InNamespace in{lab.lan()};
    BackgroundProcess responder;
    int starts = 0;

    void start(std::vector<std::string> args)
    {
        responder.stop();
        args.insert(args.begin(), {"/usr/bin/python3", lab.sourceDir() + "/hostile_router.py"});
        responder = lab.startIn(lab.router(), args, "hostile-" + std::to_string(++starts) + ".log");
        ASSERT_TRUE(WaitFor([&] { return responder.log().find("ready") != std::string::npos; }, 10000))
            << responder.log();
    }
    // Lines of the responder's log that start with `what`: what the mapper asked of it.
    int asked(const std::string& what) const
    {
        std::istringstream in(responder.log());
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.rfind(what, 0) == 0 ? 1 : 0;
        return n;
    }
    // One mapping attempt, to its report; `ms` takes the time to it.
    Reports map(qint64* ms = nullptr)
    {
        PortMapperOptions o;
        o.natPmpWaitMs = 1000;
        PortMapper mapper(o);
        Reports r;
        QObject::connect(&mapper, &PortMapper::mapped, [&](const PortMapInfo& i) { r.mapped.push_back(i); });
        QObject::connect(&mapper, &PortMapper::failed,
                         [&](const PortMapProblem& p) { r.failed.push_back(p); });
        QElapsedTimer clock;
        clock.start();
        mapper.map();
        EXPECT_TRUE(WaitFor([&] { return r.total() > 0; }, 30000)) << "no report at all";
        if (ms) *ms = clock.elapsed();
        return r;
    }
};

// Peak resident memory of this process, in KiB.
long PeakKib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}
} // namespace

TEST(HostileRouter, AnOutsideAddressNobodyCanReachIsNeitherMappedNorOffered)
{
    struct Case {
        const char* address;
        bool natPmp; // told over NAT-PMP; UPnP otherwise
    };
    const Case cases[] = {
        {"255.255.255.255", false}, {"224.0.0.1", false}, {"240.0.0.1", false},
        {"10.0.0.2", false},        {"127.0.0.1", false}, {"100.64.0.9", false},
        {"255.255.255.255", true},  {"224.0.0.1", true},  {"192.168.1.1", true},
    };
    HostileLab h;
    for (const Case& c : cases) {
        if (c.natPmp)
            h.start({"--answers", "0", "--natpmp", c.address});
        else
            h.start({"--external", c.address});
        const Reports r = h.map();
        ASSERT_EQ(r.failed.size(), 1u) << c.address << (r.mapped.empty() ? "" : " was mapped");
        EXPECT_NE(r.failed[0].reason.indexOf("has no Internet address of its own"), -1)
            << r.failed[0].reason.toStdString();
        EXPECT_NE(r.failed[0].detail.indexOf(c.address), -1) << r.failed[0].detail.toStdString();
        EXPECT_EQ(h.asked(c.natPmp ? "natpmp public" : "soap GetExternalIPAddress"), 1) << c.address;
        EXPECT_EQ(h.asked("soap AddPortMapping") + h.asked("natpmp map"), 0)
            << c.address << ": a mapping was asked";
    }
    // The same responder with a public address maps: the refusals above are the addresses'.
    h.start({"--external", "198.51.100.1"});
    const Reports ok = h.map();
    ASSERT_EQ(ok.mapped.size(), 1u);
    EXPECT_EQ(ok.mapped[0].externalAddress, QStringLiteral("198.51.100.1"));
    EXPECT_EQ(h.asked("soap AddPortMapping"), 1);
}

TEST(HostileRouter, AnswersTooLargeAreCutOffAtTheCap)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* detail;
    };
    const Case cases[] = {
        {"a 300 MB description with its length", {"--description", "huge-length"}, "larger than any router"},
        {"a description in endless chunks", {"--description", "huge-chunked"}, "larger than any router"},
        {"a 300 MB SOAP answer", {"--soap", "huge-length"}, "larger than any router"},
        {"a SOAP answer in endless chunks", {"--soap", "huge-chunked"}, "larger than any router"},
    };
    HostileLab h;
    const long before = PeakKib();
    for (const Case& c : cases) {
        h.start(c.args);
        const Reports r = h.map();
        ASSERT_EQ(r.failed.size(), 1u) << c.what;
        EXPECT_NE(r.failed[0].reason.indexOf("could not be used"), -1) << r.failed[0].reason.toStdString();
        EXPECT_NE(r.failed[0].detail.indexOf(c.detail), -1)
            << c.what << ": " << r.failed[0].detail.toStdString();
        EXPECT_EQ(h.asked("soap AddPortMapping"), 0) << c.what;
    }
    const long grown = PeakKib() - before;
    std::cout << "peak resident memory grew " << grown << " KiB over the four answers\n";
    EXPECT_LT(grown, 32 * 1024) << "a router's answer is never held whole";
}

TEST(HostileRouter, ADripFedDescriptionEndsWithAReportInTime)
{
    HostileLab h;
    h.start({"--description", "drip"});
    qint64 ms = 0;
    const Reports r = h.map(&ms);
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_NE(r.failed[0].reason.indexOf("too slow"), -1) << r.failed[0].reason.toStdString();
    EXPECT_NE(r.failed[0].detail.indexOf("no whole answer in time"), -1) << r.failed[0].detail.toStdString();
    std::cout << "a description at one byte a second: reported after " << ms << " ms\n";
}

TEST(HostileRouter, ManyAnswersAskFewDevicesOnce)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool mapped;
        int descriptions; // fetched
    };
    const Case cases[] = {
        // One device answering each of the five search types: one description read, not five.
        {"one device, five answers", {"--answers", "5", "--locations", "1"}, true, 1},
        // A flood of devices none of which forwards ports: a few looked at, then the report.
        {"3,000 answers of 3,000 devices",
         {"--answers", "3000", "--locations", "3000", "--description", "not-a-gateway"},
         false,
         int(portmap::UpnpGateway::kMaxDevices)},
        // A description elsewhere than at the answering device is not fetched at all.
        {"answers pointing elsewhere", {"--location-host", "198.51.100.20"}, false, 0},
    };
    HostileLab h;
    for (const Case& c : cases) {
        h.start(c.args);
        qint64 ms = 0;
        const Reports r = h.map(&ms);
        EXPECT_EQ(r.mapped.size(), c.mapped ? 1u : 0u) << c.what;
        EXPECT_EQ(h.asked("http GET"), c.descriptions) << c.what;
        std::cout << c.what << ": " << h.asked("http GET") << " descriptions, " << h.asked("soap ")
                  << " SOAP calls, reported after " << ms << " ms\n";
    }
}

TEST(HostileRouter, AMappingWhoseOutsideAddressStopsBeingPublicIsRemoved)
{
    HostileLab h;
    h.start({"--external", "198.51.100.1"});
    PortMapperOptions o;
    o.natPmpWaitMs = 1000;
    o.leaseSeconds = 4; // renewed after two seconds
    PortMapper mapper(o);
    std::vector<PortMapInfo> mapped;
    std::vector<PortMapProblem> lost;
    QObject::connect(&mapper, &PortMapper::mapped, [&](const PortMapInfo& i) { mapped.push_back(i); });
    QObject::connect(&mapper, &PortMapper::lost, [&](const PortMapProblem& p) { lost.push_back(p); });
    mapper.map();
    ASSERT_TRUE(WaitFor([&] { return !mapped.empty(); }, 15000));

    // The router now sits behind another one: its next renewal finds a private outside address.
    h.start({"--external", "10.0.0.2"});
    ASSERT_TRUE(WaitFor([&] { return !lost.empty(); }, 15000));
    EXPECT_NE(lost[0].reason.indexOf("no longer forwards UDP port 2342"), -1) << lost[0].reason.toStdString();
    EXPECT_NE(lost[0].detail.indexOf("10.0.0.2"), -1) << lost[0].detail.toStdString();
    EXPECT_EQ(h.asked("soap DeletePortMapping"), 1) << "the mapping is taken back";
}
