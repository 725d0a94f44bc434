#pragma once
// A real ircd-hybrid 8.2 on a free loopback port, run from the package that scripts/setup-deps.sh
// unpacks (installing it would remove ngircd). Its `general` block and its "users" class are taken
// from the package's shipped ircd.conf, so flood limits are the shipped ones; only what keeps a
// loopback test client out is changed: no ident (need_ident, and no ident look-up), higher per-IP
// limits, and by default no reconnect throttle.
//
// ircd-hybrid refuses to run as root and always asks DNS for the client's host name, so it runs in
// its own user and mount namespace, under a non-root uid, with a resolv.conf that points at a stub
// on loopback that answers every question with "no such name" at once.

#include "support/TestDnsStub.h"
#include "support/TestProcess.h"

#include <cstdint>
#include <memory>
#include <string>

struct TestHybridOptions {
    std::string name = "hybrid.test";
    // Keep the shipped reconnect throttle (one connection per IP in 2 s) instead of turning it off.
    bool keepThrottle = false;
};

class TestHybrid {
public:
    explicit TestHybrid(TestHybridOptions options = {});
    ~TestHybrid();
    TestHybrid(const TestHybrid&) = delete;
    TestHybrid& operator=(const TestHybrid&) = delete;

    // Where the unpacked package is looked for (KESTRUNE_IRCD_HYBRID_ROOT overrides).
    static std::string packageRoot();

    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1"; }
    const std::string& name() const { return options_.name; }
    pid_t pid() const { return process_.pid(); }
    std::string log() const;
    // How many questions the DNS stub answered.
    int dnsQuestions() const { return dns_ ? dns_->questions() : 0; }
    void stop();

private:
    std::string config() const;

    TestHybridOptions options_;
    std::string root_;
    std::string dir_;
    std::uint16_t port_ = 0;
    std::unique_ptr<TestDnsStub> dns_;
    TestProcess process_;
};
