#pragma once
// A home network in network namespaces of this run's own names: a LAN host behind a router that
// masquerades through nftables and runs miniupnpd (UPnP IGD and NAT-PMP), and a remote player on
// the router's outside. Every address lives inside these namespaces. Built by the constructor, torn
// down by the destructor (also when a test fails); namespaces of our naming left behind by a killed
// run are removed first.
//
//   lan  192.168.77.10 --- 192.168.77.1  router  198.51.100.1 --- 198.51.100.20/.21  remote
//
// The outside is TEST-NET-2, which miniupnpd deems reserved: it forwards only because the STUN
// server on the remote side tells it that nothing filters its outside.

#include "portmap/LabProcess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NatLabOptions {
    bool daemon = true; // miniupnpd runs in the router
    bool upnp = true;   // enable_upnp
    bool natPmp = true; // enable_natpmp
    bool stun = true;   // the router learns through STUN that it may forward
    // The router drops SSDP and NAT-PMP from the LAN instead of answering with ICMP port unreachable.
    bool silent = false;
    // Lines of miniupnpd's lease file before it starts ("UDP:2342:192.168.77.11:2342:0:other"): the
    // daemon restores them as mappings of its own.
    std::vector<std::string> leases;
};

// One forwarding in the router: what the kernel's nftables DNAT rules say.
struct RouterForward {
    std::string protocol; // "UDP", "TCP"
    std::uint16_t externalPort = 0;
    std::string toAddress;
    std::uint16_t toPort = 0;
};

// One mapping as miniupnpd lists it over UPnP (upnpc -l).
struct RouterLease {
    std::string protocol;
    std::uint16_t externalPort = 0;
    std::string toAddress;
    std::uint16_t toPort = 0;
    std::string description;
    long leaseLeft = 0; // seconds, 0 for a permanent one
};

class NatLab {
public:
    static constexpr const char* kLanAddress = "192.168.77.10";
    static constexpr const char* kRouterLanAddress = "192.168.77.1";
    static constexpr const char* kRouterOutsideAddress = "198.51.100.1";
    static constexpr const char* kRemoteAddress = "198.51.100.20";
    static constexpr int kHttpPort = 5000; // miniupnpd's, fixed so that upnpc can skip discovery

    explicit NatLab(NatLabOptions options = {});
    ~NatLab();
    NatLab(const NatLab&) = delete;
    NatLab& operator=(const NatLab&) = delete;

    const std::string& lan() const { return lan_; }
    const std::string& router() const { return router_; }
    const std::string& remote() const { return remote_; }
    const std::string& dir() const { return dir_; }

    // `argv` inside namespace `ns` (ip netns exec).
    CommandResult runIn(const std::string& ns, std::vector<std::string> argv,
                        std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    BackgroundProcess startIn(const std::string& ns, std::vector<std::string> argv,
                              const std::string& logName) const;

    std::vector<RouterForward> forwards() const;
    // Needs UPnP on in the router.
    std::vector<RouterLease> leases() const;

    // The router daemon: SIGKILL (a crash, no clean-up), SIGSTOP/SIGCONT (hung), and a fresh start
    // with an empty table, as after a power cycle.
    void killDaemon();
    void freezeDaemon();
    void thawDaemon();
    void restartDaemon();
    std::string daemonLog() const;

    // Namespaces of our naming whose run is gone are removed, with whatever still runs in them.
    static void RemoveStale();
    // A fresh base for this run's namespace names (kpm<pid>-<n>); "-lan", "-router" and "-remote"
    // follow it, so that RemoveStale knows them.
    static std::string NewBase();
    // The ip program; throws naming its package when it is missing.
    static std::string Ip();
    // The PIDs of what runs in a namespace.
    static std::vector<std::string> PidsIn(const std::string& ns);

private:
    void build();
    void startDaemon();
    void teardown() noexcept;

    NatLabOptions options_;
    std::string dir_;
    std::string source_; // tests/portmap in the source tree
    std::string lan_, router_, remote_;
    std::vector<std::string> created_;
    BackgroundProcess stun_;
    BackgroundProcess daemon_;
    int daemonStarts_ = 0;
};

// Puts the calling thread into a namespace of the lab until destroyed; threads it starts meanwhile
// stay there. Enter from the process's main thread: /proc/net (where libnatpmp reads the routes)
// shows the main thread's namespace.
class InNamespace {
public:
    explicit InNamespace(const std::string& ns);
    ~InNamespace();
    InNamespace(const InNamespace&) = delete;
    InNamespace& operator=(const InNamespace&) = delete;

private:
    int previous_ = -1;
};
