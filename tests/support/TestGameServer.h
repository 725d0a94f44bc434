#pragma once
// The real Chocolate Doom as a game server for a test: headless, with a HOME of its own (it writes
// its configuration there) and line-buffered output in a log, stopped by its PID. Started on a port
// of the test's choosing; ready once that UDP port is bound.

#include "support/TestProcess.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kChocolateDoom = "/usr/games/chocolate-doom";
inline constexpr const char* kFreedoom2 = "/usr/share/games/doom/freedoom2.wad";

class TestGameServer {
public:
    // args after the program, "-port <port> -nogui" added; throws naming the package when the game
    // or Freedoom is missing, or when the server is not listening within 20 s.
    TestGameServer(std::uint16_t port, std::vector<std::string> args);
    ~TestGameServer();
    std::uint16_t port() const { return port_; }
    std::string log() const;
    pid_t pid() const { return process_.pid(); }

private:
    std::uint16_t port_;
    std::string dir_;
    TestProcess process_;
};

// What `chocolate-doom -version` prints, without its line end.
std::string ChocolateDoomVersion();
