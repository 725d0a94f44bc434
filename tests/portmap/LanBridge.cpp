/*
 * Builds a small LAN out of two network namespaces: the player's holds a bridge whose one port is
 * a veth cable to the neighbour's, with both addresses in one /24. The constructor either finishes
 * the whole network or undoes it and throws. Programs are then run inside a namespace by name, and
 * destruction kills what still runs there before deleting both.
 */
#include "portmap/LanBridge.h"

#include "portmap/NatLab.h"

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

using namespace std::chrono_literals;

LanBridge::LanBridge()
{
    if (::geteuid() != 0)
        throw std::runtime_error(
            "the LAN bridge builds network namespaces (ip netns add) and needs root; run "
            "the tests as root, e.g. through ./test.sh");
    const std::string ip = NatLab::Ip();
    NatLab::RemoveStale();
    const std::string base = NatLab::NewBase();
    player_ = base + "-lan";
    neighbour_ = base + "-remote";
    char templ[] = "/tmp/kestrune-lan-XXXXXX";
    if (::mkdtemp(templ) == nullptr) throw std::runtime_error("LanBridge: mkdtemp failed");
    dir_ = templ;
    // A constructor that throws gets no destructor call, so a failure halfway must be undone here.
    try {
        for (const std::string* ns : {&player_, &neighbour_}) {
            const CommandResult r = RunCommand({ip, "netns", "add", *ns}, 10s);
            if (r.status != 0) throw std::runtime_error("`ip netns add " + *ns + "` failed: " + r.output);
            // Noted before the next command can fail, because teardown deletes only what is
            // listed.
            created_.push_back(*ns);
            RunChecked({ip, "-n", *ns, "link", "set", "lo", "up"});
        }
        RunChecked({ip, "-n", player_, "link", "add", "br0", "type", "bridge"});
        // Each end is created directly in its namespace, so neither name can clash with an
        // interface of the host.
        RunChecked({ip, "link", "add", "port0", "netns", player_, "type", "veth", "peer", "name", "eth0",
                    "netns", neighbour_});
        RunChecked({ip, "-n", player_, "link", "set", "port0", "master", "br0"});
        RunChecked({ip, "-n", player_, "link", "set", "port0", "up"});
        // The address belongs to the bridge, since a port attached to it only passes frames on.
        RunChecked({ip, "-n", player_, "addr", "add", std::string(kPlayerAddress) + "/24", "dev", "br0"});
        RunChecked({ip, "-n", player_, "link", "set", "br0", "up"});
        RunChecked(
            {ip, "-n", neighbour_, "addr", "add", std::string(kNeighbourAddress) + "/24", "dev", "eth0"});
        RunChecked({ip, "-n", neighbour_, "link", "set", "eth0", "up"});
    } catch (...) {
        teardown();
        throw;
    }
}

LanBridge::~LanBridge()
{
    teardown();
}

void LanBridge::teardown() noexcept
{
    try {
        const std::string ip = NatLab::Ip();
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
            // A process left inside would keep the namespace alive after its name is deleted.
            for (const auto& pid : NatLab::PidsIn(*it))
                ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
            RunCommand({ip, "netns", "del", *it}, 5s);
        }
        created_.clear();
    } catch (...) {
    }
    // Outside the try block, so the directory goes even when deleting the namespaces threw.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

CommandResult LanBridge::runIn(const std::string& ns, std::vector<std::string> argv) const
{
    argv.insert(argv.begin(), {NatLab::Ip(), "netns", "exec", ns});
    return RunCommand(argv);
}

BackgroundProcess LanBridge::startIn(const std::string& ns, std::vector<std::string> argv,
                                     const std::string& logName) const
{
    argv.insert(argv.begin(), {NatLab::Ip(), "netns", "exec", ns});
    // The log lies in the bridge's own directory and vanishes with it, so read it before then.
    return BackgroundProcess(argv, dir_ + "/" + logName);
}
