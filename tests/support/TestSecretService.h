#pragma once
// A Secret Service of the test's own: a private D-Bus session bus (dbus-daemon) with gnome-keyring
// unlocked on it, each stopped by its PID, its keyring files in a temporary home. While it lives, the
// test process's DBUS_SESSION_BUS_ADDRESS points at that bus, so libraries that store passwords
// (QtKeychain through libsecret) use it and never the user's own keyring.

#include "support/TestProcess.h"

#include <optional>
#include <string>

class TestSecretService {
public:
    TestSecretService();
    ~TestSecretService();
    TestSecretService(const TestSecretService&) = delete;
    TestSecretService& operator=(const TestSecretService&) = delete;

    const std::string& busAddress() const { return busAddress_; }
    pid_t busPid() const { return bus_.pid(); }
    pid_t keyringPid() const { return keyring_.pid(); }
    std::string log() const;

    // The environment a test that wants "no secret store at all" runs under: no session bus address,
    // no display to start one from. Restores the previous values when it goes out of scope.
    class NoSessionBus {
    public:
        NoSessionBus();
        ~NoSessionBus();
        NoSessionBus(const NoSessionBus&) = delete;
        NoSessionBus& operator=(const NoSessionBus&) = delete;

    private:
        std::optional<std::string> bus_, display_;
    };

private:
    std::string dir_;
    std::string busAddress_;
    std::optional<std::string> previousAddress_;
    TestProcess bus_;
    TestProcess keyring_;
};
