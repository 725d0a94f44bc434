#pragma once
// A real ngircd on a free loopback port for tests: generated configuration with DNS, ident and PAM
// off, started in the foreground and stopped by its PID. A missing ngircd fails with a message that
// names the Debian package. It runs as a non-root user of a user namespace of its own, so it never
// switches user and still ends when a crashed test does.

#include "support/TestProcess.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// A server link: the peer's name, and its port on the side that dials out (0 on the side that waits).
struct TestIrcLink {
    std::string peerName;
    std::uint16_t peerPort = 0;
    std::string password = "linkpw";
};

struct TestIrcServerOptions {
    std::string name = "irc1.test";
    // Lines of the message of the day; none gives reply 422 instead of 375/372/376.
    std::optional<std::string> motd;
    // Keep ngircd's flood penalties as shipped (MaxPenaltyTime left out) instead of turning them off.
    bool keepPenalties = false;
    // Seconds of silence before the server sends PING.
    int pingTimeout = 120;
    int pongTimeout = 20;
    // Also listen with TLS (certificate of TestCertificates::shared()) on tlsPort().
    bool tls = false;
    std::vector<TestIrcLink> links;
    // Seconds between attempts to (re)link a lost peer.
    int connectRetry = 60;
    // An IRC operator "oper" with this password (none when empty): it may SQUIT a link, as a network's
    // operators do, so a netsplit can happen while both servers and their users stay.
    std::string operPassword;
};

class TestIrcServer {
public:
    explicit TestIrcServer(TestIrcServerOptions options = {});
    ~TestIrcServer();
    TestIrcServer(const TestIrcServer&) = delete;
    TestIrcServer& operator=(const TestIrcServer&) = delete;

    // Two servers "a.test" and "b.test" linked to each other; b dials a. `base` sets the rest.
    static std::pair<std::unique_ptr<TestIrcServer>, std::unique_ptr<TestIrcServer>>
    linkedPair(TestIrcServerOptions base = {});

    std::uint16_t port() const { return port_; }
    std::uint16_t tlsPort() const { return tlsPort_; }
    std::string host() const { return "127.0.0.1"; }
    std::string portText() const { return std::to_string(port_); }
    const std::string& name() const { return options_.name; }
    pid_t pid() const { return process_.pid(); }
    // What ngircd wrote on stdout and stderr so far (over restarts).
    std::string log() const;
    // Waits until `text` shows in the log after offset `from` (log().size() taken earlier).
    bool waitForLog(const std::string& text, int timeoutMs = 10000, std::size_t from = 0) const;
    // The link to `peer` is up (ngircd logged the peer's registration after `from`).
    bool waitLinked(const std::string& peer, int timeoutMs = 15000, std::size_t from = 0) const;

    // Ends the server at once (SIGKILL), as a crash would; the destructor then has nothing to do.
    void kill();
    // Ends it with SIGTERM and waits.
    void stop();
    // SIGSTOP: the connections stay open but the server answers nothing, as a lagging server does.
    void pause();
    // SIGCONT after pause().
    void resume();
    // Starts it again on the same ports with the same configuration (after stop or kill).
    void restart();
    bool running() { return process_.running(); }

private:
    bool start(std::string& why);
    void writeConfig();

    TestIrcServerOptions options_;
    std::string dir_;
    std::uint16_t port_ = 0;
    std::uint16_t tlsPort_ = 0;
    TestProcess process_;
};
