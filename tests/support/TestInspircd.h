#pragma once
// A real inspircd 3 on a free loopback port, optionally with atheme-services linked as services.test
// for SASL PLAIN, each stopped by its PID. The connect class keeps the shipped flood settings
// (threshold 10, commandrate 1000, fakelag) and only raises the per-IP limits, since every test
// client comes from 127.0.0.1. No DNS and no ident look-ups. Both run as a non-root user of a user
// namespace of their own and end with the test process.

#include "support/TestProcess.h"

#include <cstdint>
#include <string>

struct TestInspircdOptions {
    std::string name = "irc.test";
    // Link atheme-services with the account kAccount/kPassword seeded, and wait until it offers SASL.
    bool services = false;
};

class TestInspircd {
public:
    static constexpr const char* kAccount = "alice";
    static constexpr const char* kPassword = "s3cretpw";

    explicit TestInspircd(TestInspircdOptions options = {});
    ~TestInspircd();
    TestInspircd(const TestInspircd&) = delete;
    TestInspircd& operator=(const TestInspircd&) = delete;

    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1"; }
    const std::string& name() const { return options_.name; }
    pid_t pid() const { return ircd_.pid(); }
    pid_t servicesPid() const { return services_.pid(); }
    std::string log() const;         // inspircd's log file
    std::string servicesLog() const; // atheme's log file
    void stop();

private:
    void startIrcd();
    void startServices();

    TestInspircdOptions options_;
    std::string dir_;
    std::uint16_t port_ = 0;
    std::uint16_t linkPort_ = 0;
    TestProcess ircd_;
    TestProcess services_;
};
