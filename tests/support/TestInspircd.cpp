/*
 * Runs inspircd, and on request atheme-services linked to it, from configurations generated into
 * one temporary folder. The constructor brings up the IRC server first and the services second,
 * because atheme dials the link port that startIrcd() has chosen. The server names, linkPort_ and
 * the link password appear in both configurations and must agree, or the link is refused. Shutdown
 * runs the other way round, and the folder goes last.
 */
#include "support/TestInspircd.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {
constexpr const char* kInspircd = "/usr/sbin/inspircd";
constexpr const char* kAtheme = "/usr/bin/atheme-services";
// Used for both directions on both ends, so sendpass, recvpass, send_password and receive_password
// all match.
constexpr const char* kLinkPassword = "lp";
using namespace std::chrono_literals;
} // namespace

TestInspircd::TestInspircd(TestInspircdOptions options) : options_(std::move(options))
{
    // Both programs are checked before the folder exists, so a missing one leaves nothing behind.
    testsupport::requireProgram(kInspircd, "inspircd");
    if (options_.services) testsupport::requireProgram(kAtheme, "atheme-services");
    dir_ = testsupport::makeTempDir("inspircd");
    // A throwing constructor gets no destructor call, so a failure in either start is cleaned up
    // here; when atheme fails, inspircd may already be running.
    try {
        startIrcd();
        if (options_.services) startServices();
    } catch (...) {
        services_.stop();
        ircd_.stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        throw;
    }
}

void TestInspircd::startIrcd()
{
    std::string why;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Both ports are drawn again on each attempt, since another process may bind one after the
        // probe. The configuration is rebuilt with them every time.
        port_ = testsupport::freeLoopbackPort();
        linkPort_ = testsupport::freeLoopbackPort();
        std::ostringstream c;
        c << "<config format=\"xml\">\n"
          << "<server name=\"" << options_.name << "\" description=\"test\" network=\"TestNet\" id=\"001\">\n"
          << "<admin name=\"test\" nick=\"test\" email=\"test@localhost\">\n"
          << "<bind address=\"127.0.0.1\" port=\"" << port_ << "\" type=\"clients\">\n"
          << "<bind address=\"127.0.0.1\" port=\"" << linkPort_
          << "\" type=\"servers\">\n"
          // The shipped class (timeout, threshold, sendq, recvq as Debian ships them); only the
          // per-IP limits are raised and host and ident look-ups are off.
          << "<connect name=\"main\" allow=\"*\" timeout=\"60\" threshold=\"10\" pingfreq=\"120\""
          << " hardsendq=\"262144\" softsendq=\"8192\" recvq=\"8192\" localmax=\"1000\" globalmax=\"1000\""
          << " limit=\"5000\" maxconnwarn=\"off\" resolvehostnames=\"no\" useident=\"no\">\n"
          << "<dns server=\"127.0.0.1\" timeout=\"1\">\n"
          << "<pid file=\"" << dir_ << "/inspircd.pid\">\n"
          << "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" flush=\"1\" target=\""
          << dir_ << "/ircd.log\">\n"
          << "<module name=\"cap\">\n";
        for (const std::string& m : options_.modules)
            c << "<module name=\"" << m << "\">\n";
        // The link block names the peer and the address and port for the link, the uline gives
        // that server its services rights, and the sasl target sends SASL requests to it. All
        // three must carry the name that startServices() writes into serverinfo.
        if (options_.services) {
            c << "<module name=\"spanningtree\"><module name=\"services_account\"><module name=\"sasl\">\n"
              << "<module name=\"svshold\"><module name=\"chghost\"><module name=\"cban\">\n"
              << "<link name=\"services.test\" ipaddr=\"127.0.0.1\" port=\"" << linkPort_
              << "\" allowmask=\"127.0.0.0/8\" sendpass=\"" << kLinkPassword << "\" recvpass=\""
              << kLinkPassword << "\">\n"
              << "<uline server=\"services.test\" silent=\"yes\">\n"
              << "<sasl target=\"services.test\" requiressl=\"no\">\n";
        }
        testsupport::writeFile(dir_ + "/inspircd.conf", c.str());

        TestProcessRecipe recipe;
        recipe.program = kInspircd;
        recipe.args = {"--config=" + dir_ + "/inspircd.conf", "--nofork"};
        recipe.asNonRoot = true; // inspircd refuses root without --runasroot; not root, it dies with the test
        recipe.logPath = dir_ + "/stdout.log";
        recipe.workDir = dir_;
        if (!ircd_.start(recipe, why)) continue;
        // Only the client port is awaited. Matching it against the process id keeps a listener of
        // some other process from passing as ready, and a dead process ends the wait early.
        if (testsupport::pollUntil(
                [&] { return !ircd_.running() || testsupport::listeningOn(port_, ircd_.pid()); }, 10s) &&
            ircd_.running())
            return;
        // The logs are read now because the next attempt replaces this reason; the final exception
        // carries only the last one.
        why = "inspircd did not accept connections: " + testsupport::readFile(dir_ + "/stdout.log") + log();
        ircd_.kill();
    }
    throw std::runtime_error("TestInspircd: inspircd did not start: " + why);
}

// Needs a running inspircd and the linkPort_ of the attempt that succeeded. Unlike startIrcd() it
// makes a single attempt, and any failure is thrown to the constructor, which then stops both
// processes.
void TestInspircd::startServices()
{
    const std::string data = dir_ + "/atheme";
    std::filesystem::create_directory(data);
    std::ostringstream c;
    for (const char* m : {"protocol/inspircd", "backend/opensex", "nickserv/main", "nickserv/register",
                          "nickserv/identify", "saslserv/main", "saslserv/plain"})
        c << "loadmodule \"modules/" << m << "\";\n";
    // The uplink is named after the IRC server, and serverinfo repeats the name from inspircd's
    // link block; each side identifies the other by these names.
    c << "serverinfo { name = \"services.test\"; desc = \"Services\"; numeric = \"00A\"; recontime = 1;\n"
      << " netname = \"TestNet\"; adminname = \"test\"; adminemail = \"test@localhost\";"
      << " registeremail = \"test@localhost\"; };\n"
      << "uplink \"" << options_.name << "\" { host = \"127.0.0.1\"; port = " << linkPort_
      << "; send_password = \"" << kLinkPassword << "\"; receive_password = \"" << kLinkPassword << "\"; };\n"
      << "nickserv { nick = \"NickServ\"; user = \"NickServ\"; host = \"services.test\"; real = "
         "\"NickServ\"; };\n"
      << "saslserv { nick = \"SaslServ\"; user = \"SaslServ\"; host = \"services.test\"; real = "
         "\"SaslServ\"; };\n"
      << "general { ratelimit_uses = 0; ratelimit_period = 0; };\n";
    testsupport::writeFile(data + "/atheme.conf", c.str());
    // atheme rewrites its database, so every run gets a fresh seed.
    testsupport::writeFile(data + "/services.db",
                           std::string("DBV 12\n") + "MU AAAAAAAAB " + kAccount + " " + kPassword +
                               " alice@example.test 1700000000 1700000000 + default\n" + "MN " + kAccount +
                               " " + kAccount + " 1700000000 1700000000\n",
                           0600);

    TestProcessRecipe recipe;
    recipe.program = kAtheme;
    // Absolute paths throughout: atheme works from its own folder.
    recipe.args = {"-n",
                   "-c",
                   data + "/atheme.conf",
                   "-D",
                   data,
                   "-l",
                   data + "/atheme.log",
                   "-p",
                   data + "/atheme.pid"};
    recipe.logPath = data + "/stdout.log";
    recipe.asNonRoot = true;
    std::string why;
    if (!services_.start(recipe, why)) throw std::runtime_error("TestInspircd: atheme did not start: " + why);
    // The line is looked for in inspircd's log, not atheme's: the end of the netburst means the
    // IRC server has taken in the services' own users, so a test can use SASL right after the
    // constructor. The wait also ends if atheme exits, and the second running() check turns that
    // into a failure.
    if (!testsupport::pollUntil(
            [&] {
                // The log marks the server name in bold (\x02).
                return !services_.running() ||
                       log().find("Received end of netburst from \x02services.test") != std::string::npos;
            },
            15s) ||
        !services_.running()) {
        // Empty when there is no exit status to report, as when atheme is still running but never
        // linked; the message then leaves that part out.
        const auto st = services_.exitStatus();
        throw std::runtime_error("TestInspircd: atheme did not link" +
                                 (st ? " (ended with status " + std::to_string(*st) + ")" : std::string()) +
                                 ": " + testsupport::readFile(recipe.logPath) + log());
    }
}

std::string TestInspircd::log() const
{
    return testsupport::readFile(dir_ + "/ircd.log");
}

std::string TestInspircd::servicesLog() const
{
    // The folder is made by startServices(), so this file exists only when services were asked
    // for.
    return testsupport::readFile(dir_ + "/atheme/atheme.log");
}

void TestInspircd::stop()
{
    // Atheme ends before its uplink does, so it never sees the link drop and does not try to dial
    // again.
    services_.stop();
    ircd_.stop();
}

TestInspircd::~TestInspircd()
{
    // Both processes write into dir_, so they must have ended before it is removed.
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}
