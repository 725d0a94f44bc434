#pragma once
// A local network in two network namespaces of this run's own names: the player's side holds a
// bridge with its address, and a second computer hangs on that bridge through a veth pair. Every
// address lives inside these namespaces; broadcasts stay on the bridge. Built by the constructor,
// torn down by the destructor, stale ones of a killed run removed first (NatLab's naming).
//
//   player  br0 10.77.0.1/24  ==bridge==  veth  ---  10.77.0.2/24  neighbour

#include "portmap/LabProcess.h"

#include <string>
#include <vector>

class LanBridge {
public:
    static constexpr const char* kPlayerAddress = "10.77.0.1";
    static constexpr const char* kNeighbourAddress = "10.77.0.2";

    LanBridge();
    ~LanBridge();
    LanBridge(const LanBridge&) = delete;
    LanBridge& operator=(const LanBridge&) = delete;

    const std::string& player() const { return player_; }
    const std::string& neighbour() const { return neighbour_; }
    const std::string& dir() const { return dir_; }

    CommandResult runIn(const std::string& ns, std::vector<std::string> argv) const;
    BackgroundProcess startIn(const std::string& ns, std::vector<std::string> argv,
                              const std::string& logName) const;

private:
    void teardown() noexcept;
    std::string player_, neighbour_, dir_;
    std::vector<std::string> created_;
};
