/*
 * Builds a small home network from three network namespaces joined by veth pairs and runs
 * miniupnpd in the middle one, so that port mapping can be tried against real daemons. The
 * constructor checks root and the needed programs, clears leftovers of dead runs, then lets
 * build() make the links, load the nftables rules and start the STUN server before the daemon.
 * Tests read the outcome back from two sides: the kernel's rules and the daemon's own UPnP list.
 * Namespaces are recorded as they are created, and teardown() works from that record, so a
 * half-built lab is cleaned up like a whole one.
 */
#include "portmap/NatLab.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Namespace names: kpm<pid>-<n>-<role>. The PID tells a stale one (its run is gone) from one that
// a test running in parallel is using.
constexpr const char* kPrefix = "kpm";

std::string Ip()
{
    return RequireProgram({"/usr/sbin/ip", "/usr/bin/ip", "/sbin/ip", "/bin/ip"}, "iproute2");
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The leading flush makes loading these rules a full reset, which restartDaemon() relies on.
// Forwarding drops by default: LAN traffic and replies pass, while a new connection from outside
// passes only if miniupnpd has put a rule into its own chain.
std::string RouterRules(bool silent)
{
    // miniupnpd 2.3 only adds to chains of these default names; Debian's nft_init.sh does not work.
    std::string rules = R"(flush ruleset
table inet filter {
  chain forward { type filter hook forward priority 0; policy drop;
    ct state established,related accept; iifname "lan0" accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; jump prerouting_miniupnpd; }
  chain postrouting { type nat hook postrouting priority 100; jump postrouting_miniupnpd
    oifname "wan0" masquerade; }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
)";
    // The input chain has no policy of its own, so it accepts the rest and only these two UDP
    // ports go quiet. The table's closing brace is added at the return, which keeps this chain
    // inside it.
    if (silent)
        rules += "  chain input { type filter hook input priority 0; iifname \"lan0\" udp dport { 1900, 5351 "
                 "} drop; }\n";
    return rules + "}\n";
}

// The PID in a name of ours (kpm<pid>-<n>-<role>), else 0.
pid_t OwnerOf(const std::string& name)
{
    const std::string prefix = kPrefix;
    if (name.rfind(prefix, 0) != 0) return 0;
    // Nine digits fit pid_t without overflow. With a tenth digit, `at` still stands on a digit
    // instead of the dash and the name is rejected. "kpm4321-2-lan" gives 4321, while "kpm-2-lan"
    // gives 0.
    std::size_t at = prefix.size(), digits = 0;
    long pid = 0;
    for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) && digits < 9;
         ++at, ++digits)
        pid = pid * 10 + (name[at] - '0');
    if (digits == 0 || at >= name.size() || name[at] != '-') return 0;
    std::size_t serial = 0;
    for (++at; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])); ++at)
        ++serial;
    if (serial == 0 || at >= name.size() || name[at] != '-') return 0;
    const std::string role = name.substr(at + 1);
    // RemoveStale() kills processes and deletes namespaces on the strength of this answer, so a
    // name that merely starts alike must not match: "kpm4321-2-other" gives 0.
    if (role != "lan" && role != "router" && role != "remote") return 0;
    return static_cast<pid_t>(pid);
}

// The list is a snapshot taken by `ip netns pids`. Entries have at most nine digits, so the
// std::stol and pid_t conversions of the callers cannot overflow.
std::vector<std::string> NamespacePids(const std::string& ns)
{
    const CommandResult r = RunCommand({Ip(), "netns", "pids", ns}, 5s);
    std::vector<std::string> pids;
    std::istringstream in(r.output);
    // Only numbers: a namespace another run removed meanwhile answers with an error text instead.
    for (std::string pid; in >> pid;)
        if (!pid.empty() && pid.size() < 10 && std::all_of(pid.begin(), pid.end(), ::isdigit))
            pids.push_back(pid);
    return pids;
}
} // namespace

NatLab::NatLab(NatLabOptions options) : options_(std::move(options))
{
    if (::geteuid() != 0)
        throw std::runtime_error(
            "the NAT lab builds network namespaces and veth pairs (ip netns add) and needs "
            "root; run the tests as root, e.g. through ./test.sh");
    Ip();
    RequireProgram({"/usr/sbin/nft"}, "nftables");
    RequireProgram({"/usr/sbin/miniupnpd"}, "miniupnpd-nftables");
    RequireProgram({"/usr/bin/upnpc"}, "miniupnpc");
    RequireProgram({"/usr/bin/natpmpc"}, "natpmpc");
    RequireProgram({"/usr/bin/python3"}, "python3");
    source_ = std::string(KESTRUNE_SOURCE_DIR) + "/tests/portmap";

    // The checks above come first, so a machine without root or a program fails before anything is
    // created or removed.
    RemoveStale();
    const std::string base = NewBase();
    lan_ = base + "-lan";
    router_ = base + "-router";
    remote_ = base + "-remote";

    // mkdtemp writes the final name into this array, so it has to be writable, and dir_ is set
    // only after the call.
    char templ[] = "/tmp/kestrune-natlab-XXXXXX";
    if (::mkdtemp(templ) == nullptr) throw std::runtime_error("NatLab: mkdtemp failed");
    dir_ = templ;
    try {
        build();
    } catch (...) {
        // A destructor does not run for an object whose constructor throws, so what build()
        // managed to create has to be removed here.
        teardown();
        throw;
    }
}

NatLab::~NatLab()
{
    teardown();
}

std::string NatLab::NewBase()
{
    // The counter is shared by the whole process, so several labs in one run get different names:
    // with PID 4321 first kpm4321-1, then kpm4321-2.
    static int serial = 0;
    return std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

std::string NatLab::Ip()
{
    // The leading :: selects the helper at the top of this file; a plain Ip() here would call
    // itself without end.
    return ::Ip();
}

std::vector<std::string> NatLab::PidsIn(const std::string& ns)
{
    return NamespacePids(ns);
}

void NatLab::RemoveStale()
{
    DIR* d = ::opendir("/run/netns");
    // Without this directory no named namespace exists yet, so there is nothing to clean.
    if (d == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        const pid_t owner = OwnerOf(n);
        // Signal 0 only tests whether the process exists. ESRCH alone counts as gone, since EPERM
        // would mean a living process of another user. The test for owner > 0 keeps out foreign
        // names, and kill(0, ...) would address our own process group.
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) stale.push_back(n);
    }
    ::closedir(d);
    // Names are collected first and deleted afterwards, so the directory does not change while it
    // is being read. Processes are killed before the deletion because one left inside would keep
    // the namespace and its interfaces alive after the name is gone.
    for (const auto& ns : stale) {
        // Whatever still runs in there was started by the run that died (daemons, games).
        for (const auto& pid : NamespacePids(ns))
            ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
        RunCommand({Ip(), "netns", "del", ns}, 5s);
    }
}

void NatLab::build()
{
    const std::string ip = Ip();
    for (const std::string* ns : {&lan_, &router_, &remote_}) {
        const CommandResult r = RunCommand({ip, "netns", "add", *ns}, 10s);
        if (r.status != 0)
            throw std::runtime_error("`ip netns add " + *ns + "` failed: " + r.output +
                                     "(it needs root of the machine; a user namespace of `unshare --user` is "
                                     "not enough, since it mounts under /run/netns)");
        // Recorded at once, before the next command can throw, so that teardown() deletes exactly
        // the namespaces this lab made.
        created_.push_back(*ns);
        RunChecked({ip, "-n", *ns, "link", "set", "lo", "up"});
    }
    // Both ends are made inside their namespaces, so parallel labs never meet on the names.
    RunChecked(
        {ip, "link", "add", "lan0", "netns", lan_, "type", "veth", "peer", "name", "lan0", "netns", router_});
    RunChecked({ip, "link", "add", "wan0", "netns", router_, "type", "veth", "peer", "name", "wan0", "netns",
                remote_});
    // The /24 gives each end a direct route to its neighbour. The LAN host alone gets a default
    // route below; the remote side stays without one, which the test without a gateway depends on.
    const auto address = [&](const std::string& ns, const std::string& dev, const std::string& a) {
        RunChecked({ip, "-n", ns, "addr", "add", a + "/24", "dev", dev});
        RunChecked({ip, "-n", ns, "link", "set", dev, "up"});
    };
    address(lan_, "lan0", kLanAddress);
    address(router_, "lan0", kRouterLanAddress);
    address(router_, "wan0", kRouterOutsideAddress);
    address(remote_, "wan0", kRemoteAddress);
    address(remote_, "wan0", "198.51.100.21"); // the STUN server's other address
    // The default route also carries SSDP's 239.255.255.250.
    RunChecked({ip, "-n", lan_, "route", "add", "default", "via", kRouterLanAddress});
    // This setting belongs to the network namespace, so the machine's own forwarding stays as it
    // was.
    RunChecked({ip, "netns", "exec", router_, "sysctl", "-qw", "net.ipv4.ip_forward=1"});
    // The file stays in dir_ because restartDaemon() loads it again.
    WriteFile(dir_ + "/router.nft", RouterRules(options_.silent));
    RunChecked({ip, "netns", "exec", router_, "/usr/sbin/nft", "-f", dir_ + "/router.nft"});

    stun_ =
        startIn(remote_, {"/usr/bin/python3", source_ + "/stun_server.py", kRemoteAddress, "198.51.100.21"},
                "stun.log");
    // miniupnpd gives up on STUN for 3 s when its first request finds nobody listening.
    const auto deadline = Clock::now() + 10s;
    // With -H ss prints no header, so empty output means that nobody listens on the STUN port yet.
    // Checking running() in the loop reports a server that died at once, with its log, instead of
    // waiting out the ten seconds.
    while (runIn(remote_, {"ss", "-Hul", "sport = :3478"}, 5s).output.empty()) {
        if (!stun_.running() || Clock::now() > deadline)
            throw std::runtime_error("the lab's STUN server did not start: " + stun_.log());
        std::this_thread::sleep_for(20ms);
    }
    if (options_.daemon) startDaemon();
}

void NatLab::startDaemon()
{
    // The count gives each start its own log file, so readiness is not read from an earlier
    // daemon's lines, and it marks the first start, the only one that gets the preset leases.
    ++daemonStarts_;
    std::ostringstream conf;
    conf << "ext_ifname=wan0\n"
         << "listening_ip=lan0\n"
         << "http_port=" << kHttpPort << "\n"
         << "enable_upnp=" << (options_.upnp ? "yes" : "no") << "\n"
         << "enable_natpmp=" << (options_.natPmp ? "yes" : "no") << "\n"
         << "secure_mode=yes\n"
         << "uuid=3c1e5a2f-7d4b-4e8a-9a51-0b2e6f3d7c01\n"
         << "lease_file=" << dir_ << "/leases\n";
    if (options_.stun) conf << "ext_perform_stun=yes\next_stun_host=" << kRemoteAddress << "\n";
    // The first matching line decides, so the final deny catches what the allow line leaves over:
    // port 2342 is granted to a LAN host, port 1000 is not.
    conf << "allow 1024-65535 192.168.77.0/24 1024-65535\n"
         << "deny 0-65535 0.0.0.0/0 0-65535\n";
    WriteFile(dir_ + "/miniupnpd.conf", conf.str());
    std::string leases;
    if (daemonStarts_ == 1)
        for (const auto& l : options_.leases)
            leases += l + "\n";
    WriteFile(dir_ + "/leases", leases);

    daemon_ = startIn(
        router_,
        {"/usr/sbin/miniupnpd", "-d", "-4", "-f", dir_ + "/miniupnpd.conf", "-P", dir_ + "/miniupnpd.pid"},
        "miniupnpd-" + std::to_string(daemonStarts_) + ".log");
    // Only features that are switched on are waited for, since the others would not print their
    // line. The lab counts as started when all the listed lines are in the log, in whatever order
    // they came.
    std::vector<std::string> ready;
    if (options_.stun) ready.emplace_back("Port forwarding is now enabled");
    if (options_.upnp) ready.emplace_back("HTTP listening on port");
    if (options_.natPmp) ready.emplace_back("Listening for NAT-PMP");
    const auto deadline = Clock::now() + 10s;
    for (;;) {
        const std::string log = daemon_.log();
        bool all = true;
        for (const auto& r : ready)
            all = all && log.find(r) != std::string::npos;
        if (all) return;
        if (!daemon_.running()) throw std::runtime_error("miniupnpd ended at start: " + log);
        if (Clock::now() > deadline) throw std::runtime_error("miniupnpd was not ready within 10 s: " + log);
        std::this_thread::sleep_for(20ms);
    }
}

// Runs from the destructor and from the constructor's catch, so it must cope with a lab that is
// only partly built and must not throw.
void NatLab::teardown() noexcept
{
    try {
        daemon_.stop();
        stun_.stop();
        const std::string ip = Ip();
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
            for (const auto& pid : NamespacePids(*it))
                ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
            RunCommand({ip, "netns", "del", *it}, 5s);
        }
        created_.clear();
    } catch (...) {
    }
    // Outside the try block, so the directory goes even when removing a namespace failed. The
    // error_code form reports trouble without throwing.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

CommandResult NatLab::runIn(const std::string& ns, std::vector<std::string> argv,
                            std::chrono::milliseconds limit) const
{
    argv.insert(argv.begin(), {Ip(), "netns", "exec", ns});
    return RunCommand(argv, limit);
}

BackgroundProcess NatLab::startIn(const std::string& ns, std::vector<std::string> argv,
                                  const std::string& logName) const
{
    // `ip netns exec` replaces itself with the program, so no wrapper process stays between the
    // handle and the daemon that freezeDaemon() and killDaemon() signal.
    argv.insert(argv.begin(), {Ip(), "netns", "exec", ns});
    return BackgroundProcess(argv, dir_ + "/" + logName);
}

std::vector<RouterForward> NatLab::forwards() const
{
    const std::string out = RunChecked({Ip(), "netns", "exec", router_, "/usr/sbin/nft", "list", "chain",
                                        "inet", "filter", "prerouting_miniupnpd"});
    std::vector<RouterForward> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // iif "wan0" @nh,72,8 0x11 th dport 2342 dnat ip to 192.168.77.10:2342
        const auto at = line.find("@nh,72,8 ");
        // Chain headers and braces lack this match and are skipped. @nh,72,8 reads eight bits from
        // bit 72 of the IPv4 header, that is byte 9, the protocol: 0x11 is 17, UDP.
        if (at == std::string::npos) continue;
        char protocol[16] = "", to[16] = "";
        unsigned port = 0, toPort = 0;
        if (std::sscanf(line.c_str() + at, "@nh,72,8 %15s th dport %u dnat ip to %15[0-9.]:%u", protocol,
                        &port, to, &toPort) != 4)
            continue;
        const std::string p = protocol;
        found.push_back({p == "0x11"  ? "UDP"
                         : p == "0x6" ? "TCP"
                                      : p,
                         static_cast<std::uint16_t>(port), to, static_cast<std::uint16_t>(toPort)});
    }
    return found;
}

std::vector<RouterLease> NatLab::leases() const
{
    const std::string url =
        std::string("http://") + kRouterLanAddress + ":" + std::to_string(kHttpPort) + "/rootDesc.xml";
    const CommandResult r = runIn(lan_, {"/usr/bin/upnpc", "-u", url, "-l"});
    std::vector<RouterLease> found;
    std::istringstream in(r.output);
    for (std::string l; std::getline(in, l);) {
        //  0 UDP  2342->192.168.77.10:2342  'Kestrune' '' 3598
        char protocol[8] = "", to[16] = "";
        unsigned index = 0, port = 0, toPort = 0;
        int used = 0;
        // %n stores how many characters were read but does not count in the result, so five fields
        // are expected and `used` stays 0 if the scan stopped before it.
        if (std::sscanf(l.c_str(), " %u %7s %u->%15[0-9.]:%u %n", &index, protocol, &port, to, &toPort,
                        &used) != 5 ||
            used == 0)
            continue;
        // Then 'description' 'remote host' lease; either text may be empty.
        std::size_t quote[4];
        // Four quotes enclose the two texts. For 'Kestrune' '' 3598 the description lies between
        // the first pair, and the number after the fourth quote is the lease left.
        std::size_t from = std::size_t(used);
        bool whole = true;
        for (auto& q : quote) {
            q = l.find('\'', from);
            if (q == std::string::npos) whole = false;
            if (!whole) break;
            from = q + 1;
        }
        if (!whole) continue;
        RouterLease e;
        e.protocol = protocol;
        e.externalPort = static_cast<std::uint16_t>(port);
        e.toAddress = to;
        e.toPort = static_cast<std::uint16_t>(toPort);
        e.description = l.substr(quote[0] + 1, quote[1] - quote[0] - 1);
        e.leaseLeft = std::strtol(l.c_str() + quote[3] + 1, nullptr, 10);
        found.push_back(e);
    }
    // An empty table is a valid answer only if upnpc got as far as asking for entries, which its
    // output then names. Otherwise the listing itself failed, and returning an empty list would
    // hide that.
    if (found.empty() && r.output.find("GetGenericPortMappingEntry") == std::string::npos)
        throw std::runtime_error("upnpc -l did not list the router's table: " + r.output);
    return found;
}

void NatLab::killDaemon()
{
    // SIGKILL goes out before stop(), so miniupnpd cannot take back its nftables rules: its
    // forwards stay in the kernel until the rules are loaded anew.
    daemon_.signal(SIGKILL);
    daemon_.stop();
}

void NatLab::freezeDaemon()
{
    // A stopped process keeps its sockets open, so the kernel sends no port unreachable and
    // requests simply stay unanswered, unlike after killDaemon().
    daemon_.signal(SIGSTOP);
}

void NatLab::thawDaemon()
{
    daemon_.signal(SIGCONT);
}

void NatLab::restartDaemon()
{
    // The order matters: the old daemon must be gone before the rules are flushed, and the empty
    // chains must exist before the new one adds to them.
    killDaemon();
    // A router after a power cycle: no rules of earlier mappings, no lease file.
    RunChecked({Ip(), "netns", "exec", router_, "/usr/sbin/nft", "-f", dir_ + "/router.nft"});
    startDaemon();
}

std::string NatLab::daemonLog() const
{
    return daemon_.log();
}

InNamespace::InNamespace(const std::string& ns)
{
    // setns() moves only the calling thread, hence thread-self rather than self. O_CLOEXEC keeps
    // the descriptors out of started programs, where they would hold the namespace alive.
    previous_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (previous_ < 0 || target < 0 || ::setns(target, CLONE_NEWNET) != 0) {
        // Saved before the close() calls, which may change errno.
        const int err = errno;
        if (target >= 0) ::close(target);
        if (previous_ >= 0) ::close(previous_);
        throw std::runtime_error("cannot enter network namespace " + ns + ": " + std::strerror(err));
    }
    ::close(target);
}

// Has to run on the thread that built the object, because setns() acts on the calling thread.
InNamespace::~InNamespace()
{
    ::setns(previous_, CLONE_NEWNET);
    ::close(previous_);
}
