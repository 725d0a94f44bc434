#pragma once
// A real ngircd on a free loopback port for tests: generated configuration with DNS, ident and PAM
// off, started in the foreground and stopped by its PID. A missing ngircd fails with a message that
// names the Debian package.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

struct TestIrcServerOptions {
    std::string name = "irc1.test";
    // Lines of the message of the day; none gives reply 422 instead of 375/372/376.
    std::optional<std::string> motd;
    // Keep ngircd's flood penalties as shipped (MaxPenaltyTime left out) instead of turning them off.
    bool keepPenalties = false;
    // Seconds of silence before the server sends PING.
    int pingTimeout = 120;
    int pongTimeout = 20;
};

class TestIrcServer {
public:
    explicit TestIrcServer(TestIrcServerOptions options = {});
    ~TestIrcServer();
    TestIrcServer(const TestIrcServer&) = delete;
    TestIrcServer& operator=(const TestIrcServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1"; }
    std::string portText() const { return std::to_string(port_); }
    const std::string& name() const { return options_.name; }
    pid_t pid() const { return pid_; }
    // What ngircd wrote on stdout and stderr so far.
    std::string log() const;

    // Ends the server at once (SIGKILL), as a crash would; the destructor then has nothing to do.
    void kill();
    // Ends it with SIGTERM and waits.
    void stop();

private:
    bool start(std::string& why);
    void reap(int signal);

    TestIrcServerOptions options_;
    std::string dir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};
