#pragma once
// The two older server families Debian packages, each on a free loopback port: ircd-irc2 2.11 and
// ircd-ircu 2.10. scripts/setup-deps.sh puts them under /opt/kestrune (irc2 unpacked from its package;
// ircu built from its Debian source with a connection limit that fits this machine, since the
// packaged binary refuses to start wherever the file limit is below a million). Their flood rules are
// compiled in, so tests meet them as shipped; only what keeps loopback test clients out is changed
// (per-address limits, ircu's clone throttle).
//
// Both read fixed paths (/etc/ircd, /usr/sbin), so each runs in a mount namespace of its own that lays
// the test's folder over /etc/ircd and the unpacked programs over /usr/sbin, as a non-root user of a
// user namespace of its own. Host look-ups reach a stub that answers "no such name" at once.
//
// A linked pair (linkedPair) is two servers of one family, the second dialling the first; killing,
// pausing or restarting one of them splits and rejoins the network.

#include "support/TestDnsStub.h"
#include "support/TestProcess.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class TestIrcdFamily { Irc2, Ircu };

struct TestClassicIrcdLink {
    std::string peerName;
    std::uint16_t peerPort = 0; // the side that dials out; 0 on the side that waits
    std::string password = "linkpw";
};

struct TestClassicIrcdOptions {
    // Empty: "irc2a.test" or "ircua.test".
    std::string name;
    // Tells servers of a network apart: irc2's server id "00<n>A", ircu's numeric n.
    int serverNumber = 1;
    std::vector<TestClassicIrcdLink> links;
    std::optional<std::string> motd = std::string("Kestrune test server");
};

class TestClassicIrcd {
public:
    explicit TestClassicIrcd(TestIrcdFamily family, TestClassicIrcdOptions options = {});
    ~TestClassicIrcd();
    TestClassicIrcd(const TestClassicIrcd&) = delete;
    TestClassicIrcd& operator=(const TestClassicIrcd&) = delete;

    // Two linked servers "<family>a.test" and "<family>b.test"; b dials a.
    static std::pair<std::unique_ptr<TestClassicIrcd>, std::unique_ptr<TestClassicIrcd>>
    linkedPair(TestIrcdFamily family, TestClassicIrcdOptions base = {});

    // Where the programs are looked for (KESTRUNE_IRCD_IRC2_ROOT, KESTRUNE_IRCD_IRCU_ROOT override).
    static std::string packageRoot(TestIrcdFamily family);
    static const char* familyName(TestIrcdFamily family);

    TestIrcdFamily family() const { return family_; }
    std::uint16_t port() const { return port_; }
    // Where a peer server dials in: ircu takes servers on a port of their own, irc2 on the clients' one.
    std::uint16_t linkPort() const { return linkPort_ ? linkPort_ : port_; }
    std::string host() const { return "127.0.0.1"; }
    std::string portText() const { return std::to_string(port_); }
    const std::string& name() const { return options_.name; }
    pid_t pid() const { return process_.pid(); }
    std::string log() const;
    int dnsQuestions() const { return dns_->questions(); }
    // A client here sees `servers` servers in the network (LUSERS), within the time.
    bool waitServers(int servers, int timeoutMs = 30000) const;
    // The link of a pair is up: both servers are seen from here.
    bool waitLinked(int timeoutMs = 30000) const { return waitServers(2, timeoutMs); }

    void kill();    // SIGKILL, as a crash
    void stop();    // SIGTERM and wait
    void pause();   // SIGSTOP: connections stay open, nothing is answered
    void resume();  // SIGCONT
    void restart(); // again on the same port with the same configuration, after stop or kill
    bool running() { return process_.running(); }

private:
    bool start(std::string& why);
    std::string config() const;

    TestIrcdFamily family_;
    TestClassicIrcdOptions options_;
    std::string root_;
    std::string dir_;
    std::uint16_t port_ = 0;
    std::uint16_t linkPort_ = 0;
    std::unique_ptr<TestDnsStub> dns_;
    TestProcess process_;
};
