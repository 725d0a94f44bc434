/*
 * Runs ngircd from a generated configuration in a temporary folder. The constructor picks ports,
 * writes the configuration and calls start(), with fresh ports if that fails. restart() calls
 * start() alone, so the file on disk and the port members stay as they were and clients or linked
 * peers find the server at the same address. The wait methods work by searching the log file,
 * which also covers earlier runs.
 */
#include "support/TestIrcServer.h"

#include "support/TestCertificates.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {
constexpr const char* kNgircd = "/usr/sbin/ngircd";
using namespace std::chrono_literals;
} // namespace

TestIrcServer::TestIrcServer(TestIrcServerOptions options) : options_(std::move(options))
{
    testsupport::requireProgram(kNgircd, "ngircd");
    if (options_.tls) TestCertificates::shared(); // fails here, naming openssl, before ngircd starts
    dir_ = testsupport::makeTempDir("ircd");
    // Named as IncludeDir in the configuration and left empty, so no drop-in settings from a
    // system folder are read.
    std::filesystem::create_directory(dir_ + "/include");
    ::chmod((dir_ + "/include").c_str(), 0755);

    std::string why;
    // The free port may be taken between probing and ngircd's bind; try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = testsupport::freeLoopbackPort();
        // Zero means no TLS listener, and start() then waits for the plain port only.
        tlsPort_ = options_.tls ? testsupport::freeLoopbackPort() : 0;
        writeConfig();
        if (start(why)) return;
    }
    // The log lies in dir_, so it has to be read before the folder is removed.
    const std::string all = why + "\n" + log();
    std::filesystem::remove_all(dir_);
    throw std::runtime_error("TestIrcServer: ngircd did not start: " + all);
}

std::pair<std::unique_ptr<TestIrcServer>, std::unique_ptr<TestIrcServer>>
TestIrcServer::linkedPair(TestIrcServerOptions base)
{
    // Name and links are overwritten in both copies, so whatever `base` holds for them has no
    // effect.
    TestIrcServerOptions a = base, b = base;
    a.name = "a.test";
    b.name = "b.test";
    // Port 0 makes writeConfig() leave out Host and Port, so this server has no address to dial
    // and waits for the other.
    a.links = {{"b.test", 0, "linkpw"}};
    auto first = std::make_unique<TestIrcServer>(a);
    // The first server's port is known only once it has been constructed, which fixes the order.
    // Returning does not mean that the link is up; waitLinked() tells that.
    b.links = {{"a.test", first->port(), "linkpw"}};
    auto second = std::make_unique<TestIrcServer>(b);
    return {std::move(first), std::move(second)};
}

void TestIrcServer::writeConfig()
{
    std::ostringstream conf;
    conf << "[Global]\n"
         << "\tName = " << options_.name << "\n"
         << "\tInfo = Kestrune test server\n"
         << "\tAdminInfo1 = test\n\tAdminInfo2 = test\n\tAdminEMail = test@localhost\n"
         << "\tListen = 127.0.0.1\n"
         << "\tPorts = " << port_ << "\n"
         << "\tNetwork = TestNet\n"
         // The ids it already has in its user namespace, so it switches to nothing else.
         << "\tServerUID = " << TestProcessRecipe::kNonRootId << "\n"
         << "\tServerGID = " << TestProcessRecipe::kNonRootId << "\n";
    // Without a message of the day the configuration names a file that is never written, instead
    // of leaving the key out and getting ngircd's default path.
    if (options_.motd) {
        testsupport::writeFile(dir_ + "/motd.txt", *options_.motd);
        conf << "\tMotdFile = " << dir_ << "/motd.txt\n";
    } else {
        conf << "\tMotdFile = " << dir_ << "/no-motd.txt\n";
    }
    // In ngircd a zero for the connection and join limits means unlimited, which tests need
    // because all their clients share one address.
    conf << "[Limits]\n"
         << "\tMaxConnections = 0\n\tMaxConnectionsIP = 0\n\tMaxJoins = 0\n\tMaxNickLength = 30\n"
         << "\tPingTimeout = " << options_.pingTimeout << "\n"
         << "\tPongTimeout = " << options_.pongTimeout << "\n"
         << "\tConnectRetry = " << options_.connectRetry << "\n";
    if (!options_.keepPenalties) conf << "\tMaxPenaltyTime = 0\n";
    conf << "[Options]\n\tDNS = no\n\tIdent = no\n\tPAM = no\n"
         << "\tIncludeDir = " << dir_ << "/include\n";
    if (options_.tls) {
        const auto& c = TestCertificates::shared();
        conf << "[SSL]\n"
             << "\tCertFile = " << c.certPath << "\n"
             << "\tKeyFile = " << c.keyPath << "\n"
             << "\tDHFile = " << c.dhPath << "\n"
             << "\tPorts = " << tlsPort_ << "\n";
    }
    if (!options_.operPassword.empty())
        conf << "[Operator]\n\tName = oper\n\tPassword = " << options_.operPassword << "\n";
    // One password serves both directions, so the peer's own block for this server must hold the
    // same one.
    for (const auto& link : options_.links) {
        conf << "[Server]\n"
             << "\tName = " << link.peerName << "\n"
             << "\tMyPassword = " << link.password << "\n"
             << "\tPeerPassword = " << link.password << "\n";
        if (link.peerPort != 0) conf << "\tHost = 127.0.0.1\n\tPort = " << link.peerPort << "\n";
    }
    testsupport::writeFile(dir_ + "/ngircd.conf", conf.str());
}

// Launches ngircd with the configuration already on disk and waits until it listens. On false,
// `why` holds the reason and no process is left running, so the caller can simply try again.
bool TestIrcServer::start(std::string& why)
{
    TestProcessRecipe recipe;
    recipe.program = kNgircd;
    recipe.args = {"--nodaemon", "--config", dir_ + "/ngircd.conf"};
    recipe.logPath = dir_ + "/ngircd.log";
    // Started as root, ngircd would switch to nobody, and a changed user id clears the signal that
    // ends it with a crashed test; in its own user namespace it is not root and never switches.
    recipe.asNonRoot = true;
    if (!process_.start(recipe, why)) return false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!process_.running()) {
            const auto st = process_.exitStatus();
            // The status is in wait() form and needs decoding: 256 becomes exit code 1. The -1
            // stands for no status at all.
            why = "ngircd exited with status " + std::to_string(st ? WEXITSTATUS(*st) : -1);
            return false;
        }
        // Both listeners ours: a port another test's server took first would pass for ready.
        if (testsupport::listeningOn(port_, process_.pid()) &&
            (tlsPort_ == 0 || testsupport::listeningOn(tlsPort_, process_.pid())))
            return true;
        std::this_thread::sleep_for(5ms);
    }
    why = "ngircd did not accept connections within 10 s";
    // A process left behind here could still take the port and get in the way of the next attempt.
    process_.kill();
    return false;
}

void TestIrcServer::restart()
{
    process_.stop();
    std::string why;
    // The old listener's port may take a moment to be free again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The pauses add up to 2 s over 20 attempts, but an attempt in which ngircd runs without
        // listening takes another 10 s.
        if (start(why)) return;
        std::this_thread::sleep_for(100ms);
    }
    throw std::runtime_error("TestIrcServer: ngircd did not start again on port " + portText() + ": " + why +
                             "\n" + log());
}

bool TestIrcServer::waitForLog(const std::string& text, int timeoutMs, std::size_t from) const
{
    // The whole file is read again on each poll. With `from` at 500, a match that begins at 480 is
    // ignored and one at 500 counts, so an offset taken before an action hides older lines with
    // the same text.
    return testsupport::pollUntil(
        [&] {
            const std::string l = log();
            return l.size() > from && l.find(text, from) != std::string::npos;
        },
        std::chrono::milliseconds(timeoutMs));
}

bool TestIrcServer::waitLinked(const std::string& peer, int timeoutMs, std::size_t from) const
{
    // The quotes are part of the searched text, so waiting for "a.test" is not satisfied by a peer
    // named "aa.test".
    return waitForLog("Server \"" + peer + "\" registered", timeoutMs, from);
}

void TestIrcServer::kill()
{
    process_.kill();
}

void TestIrcServer::stop()
{
    process_.stop();
}

void TestIrcServer::pause()
{
    process_.pause();
}

void TestIrcServer::resume()
{
    process_.resume();
}

std::string TestIrcServer::log() const
{
    return testsupport::readFile(dir_ + "/ngircd.log");
}

TestIrcServer::~TestIrcServer()
{
    // Ended before the folder goes, since ngircd's log and configuration are in it.
    process_.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}
