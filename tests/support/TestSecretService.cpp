/*
 * Gives a test a Secret Service of its own: a private D-Bus session daemon with gnome-keyring on
 * it, both working in a temporary directory. The constructor starts the bus, then the keyring,
 * waits until the keyring owns its bus name, and only then points the test's environment at the
 * bus. The destructor puts the environment back and ends both. NoSessionBus does the opposite for
 * its lifetime and hides any session bus. Both change process-wide variables, so nested objects
 * must end in reverse order.
 */
#include "support/TestSecretService.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace {
constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kDbusSend = "/usr/bin/dbus-send";
constexpr const char* kKeyring = "/usr/bin/gnome-keyring-daemon";
using namespace std::chrono_literals;

// Copies the value, since a later setenv may invalidate the pointer. Unset and empty stay
// distinct, so restoreEnv can bring back either.
std::optional<std::string> getEnv(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void restoreEnv(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}
} // namespace

TestSecretService::TestSecretService()
{
    // Checked before the directory is made, so a missing program leaves nothing behind.
    testsupport::requireProgram(kDbusDaemon, "dbus-daemon");
    testsupport::requireProgram(kDbusSend, "dbus-bin");
    testsupport::requireProgram(kKeyring, "gnome-keyring");
    dir_ = testsupport::makeTempDir("secrets");
    std::filesystem::create_directories(dir_ + "/home");
    std::filesystem::create_directories(dir_ + "/run");
    ::chmod((dir_ + "/run").c_str(), 0700); // gnome-keyring insists on a private runtime folder
    busAddress_ = "unix:path=" + dir_ + "/bus";
    try {
        std::string why;
        TestProcessRecipe bus;
        bus.program = kDbusDaemon;
        bus.args = {"--session", "--nofork", "--nopidfile", "--address=" + busAddress_};
        bus.logPath = dir_ + "/dbus.log";
        if (!bus_.start(bus, why)) throw std::runtime_error(why);
        // A daemon that died also ends the wait, so a failed start need not use up the 10 seconds;
        // the second running() check tells the two cases apart.
        if (!testsupport::pollUntil([&] { return std::filesystem::exists(dir_ + "/bus") || !bus_.running(); },
                                    10s) ||
            !bus_.running())
            throw std::runtime_error("dbus-daemon did not listen: " + log());

        TestProcessRecipe keyring;
        keyring.program = kKeyring;
        keyring.args = {"--foreground", "--unlock", "--components=secrets"};
        // Own home and runtime folders keep the test away from the user's real keyrings.
        keyring.setEnv = {{"DBUS_SESSION_BUS_ADDRESS", busAddress_},
                          {"HOME", dir_ + "/home"},
                          {"XDG_RUNTIME_DIR", dir_ + "/run"}};
        keyring.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
        keyring.stdinText = "testpw"; // the new login keyring's password; --unlock reads it here
        keyring.logPath = dir_ + "/keyring.log";
        if (!keyring_.start(keyring, why)) throw std::runtime_error(why);
        // Until the name is owned, a client's call would make D-Bus start a second, locked daemon.
        const bool owned = testsupport::pollUntil(
            [&] {
                // Only stops the polling early; the check after the wait turns it into an error.
                if (!keyring_.running()) return true;
                std::string out;
                testsupport::runToEnd({kDbusSend, "--bus=" + busAddress_, "--print-reply",
                                       "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                                      out);
                return out.find("boolean true") != std::string::npos;
            },
            15s);
        if (!owned || !keyring_.running())
            throw std::runtime_error("gnome-keyring did not take org.freedesktop.secrets: " + log());
    } catch (const std::exception& e) {
        // The destructor does not run when a constructor throws, so the cleanup is repeated here.
        // The messages took in log() before the directory goes.
        keyring_.stop();
        bus_.stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        throw std::runtime_error(std::string("TestSecretService: ") + e.what());
    }
    // Done last, so a failed start leaves the test's environment untouched.
    previousAddress_ = getEnv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
}

std::string TestSecretService::log() const
{
    return testsupport::readFile(dir_ + "/dbus.log") + testsupport::readFile(dir_ + "/keyring.log");
}

TestSecretService::~TestSecretService()
{
    // The environment goes back first, then the keyring stops before the bus it is connected to.
    restoreEnv("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
    keyring_.stop();
    bus_.stop();
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

// DISPLAY goes too, because D-Bus clients can use it to find or launch a session bus. The
// initialisers save both values before the body clears them.
TestSecretService::NoSessionBus::NoSessionBus()
    : bus_(getEnv("DBUS_SESSION_BUS_ADDRESS")), display_(getEnv("DISPLAY"))
{
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
}

TestSecretService::NoSessionBus::~NoSessionBus()
{
    restoreEnv("DBUS_SESSION_BUS_ADDRESS", bus_);
    restoreEnv("DISPLAY", display_);
}
