/*
 * Runs one ircd-hybrid process per object, fed with a configuration that is partly cut out of the
 * package's shipped file. The constructor makes a temporary folder, starts the DNS stub, then
 * writes the configuration and launches the server until it listens. config() reads options_,
 * root_, dir_ and port_, so all four must be set before it is called. The configuration, logs, pid
 * file and ban databases live in dir_, which is removed only after the process has been stopped.
 */
#include "support/TestHybrid.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

// The top-level block of a shipped ircd.conf that starts with `head` and, when given, holds `needle`.
std::string shippedBlock(const std::string& conf, const std::string& head, const std::string& needle = {})
{
    std::istringstream in(conf);
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        // Only a match in column 0 opens a block, so indented or commented-out text never does.
        if (!inside && line.rfind(head, 0) == 0) {
            inside = true;
            block.clear();
        }
        if (!inside) continue;
        block += line + "\n";
        // Nested blocks close with an indented "};", which does not match here and so stays part
        // of the text.
        if (line.rfind("};", 0) == 0) {
            inside = false;
            // A block without the needle is dropped and the search goes on: "class {" with the
            // "users" name passes over other classes until that one.
            if (needle.empty() || block.find(needle) != std::string::npos) return block;
        }
    }
    throw std::runtime_error("TestHybrid: the shipped ircd.conf has no block " + head + " " + needle);
}

// Sets `key = value;` inside a block, failing loudly when the shipped file no longer has the key.
void setKey(std::string& block, const std::string& key, const std::string& value)
{
    // Group 1 keeps the line break, indentation, key and equals sign. Only whitespace may stand
    // between the line break and the key, so "#max_number = 5;" is not matched. The key goes into
    // the pattern unescaped and must hold no regex characters.
    const std::regex re("(\\n\\s*" + key + "\\s*=\\s*)[^;]*;");
    if (!std::regex_search(block, re)) throw std::runtime_error("TestHybrid: shipped ircd.conf lacks " + key);
    block = std::regex_replace(block, re, "$01" + value + ";"); // $01: the value may start with a digit
}

} // namespace

std::string TestHybrid::packageRoot()
{
    // A variable that is set but empty counts as unset.
    if (const char* r = std::getenv("KESTRUNE_IRCD_HYBRID_ROOT"); r != nullptr && *r != 0) return r;
    return "/opt/kestrune/ircd-hybrid";
}

TestHybrid::TestHybrid(TestHybridOptions options) : options_(std::move(options)), root_(packageRoot())
{
    // Checked before anything is created, so this throw leaves nothing to clean up.
    if (::access((root_ + "/usr/sbin/ircd-hybrid").c_str(), X_OK) != 0)
        throw std::runtime_error(root_ +
                                 "/usr/sbin/ircd-hybrid is missing: scripts/setup-deps.sh unpacks the Debian "
                                 "package ircd-hybrid there (apt-get download ircd-hybrid; dpkg -x)");
    dir_ = testsupport::makeTempDir("hybrid");
    // The destructor does not run for a constructor that throws, so the catch block has to do its
    // work.
    try {
        dns_ = std::make_unique<TestDnsStub>();
        testsupport::writeFile(dir_ + "/resolv.conf", dns_->resolvConf());
        std::string why;
        // The port can be taken between the probe and the server's bind. Each attempt therefore
        // picks a new one and rewrites the configuration, which contains it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = testsupport::freeLoopbackPort();
            testsupport::writeFile(dir_ + "/ircd.conf", config());
            TestProcessRecipe recipe;
            recipe.program = root_ + "/usr/sbin/ircd-hybrid";
            recipe.args = {"-foreground",      "-configfile", dir_ + "/ircd.conf", "-pidfile",
                           dir_ + "/ircd.pid", "-logfile",    dir_ + "/ircd.log",  "-klinefile",
                           dir_ + "/kline.db", "-dlinefile",  dir_ + "/dline.db",  "-xlinefile",
                           dir_ + "/xline.db", "-resvfile",   dir_ + "/resv.db"};
            recipe.logPath = dir_ + "/stdout.log";
            recipe.asNonRoot = true;
            recipe.bindMounts["/etc/resolv.conf"] = dir_ + "/resolv.conf";
            // Its modules are looked for under the path it was built for.
            recipe.overlays["/usr/lib"] = root_ + "/usr/lib";
            recipe.workDir = dir_;
            if (!process_.start(recipe, why)) continue;
            // The poll also ends when the process dies, so a failed bind does not cost the full 10
            // s; running() is then asked again to tell the two outcomes apart.
            if (testsupport::pollUntil(
                    [&] { return !process_.running() || testsupport::listeningOn(port_, process_.pid()); },
                    10s) &&
                process_.running())
                return;
            why = "ircd-hybrid did not listen:\n" + testsupport::readFile(dir_ + "/stdout.log") + log();
            process_.kill();
        }
        throw std::runtime_error("TestHybrid: ircd-hybrid did not start: " + why);
    } catch (...) {
        stop();
        std::error_code ec;
        // The error_code overload does not throw on a file system error, so the original exception
        // goes on to the caller.
        std::filesystem::remove_all(dir_, ec);
        throw;
    }
}

std::string TestHybrid::config() const
{
    const std::string shipped = testsupport::readFile(root_ + "/etc/ircd-hybrid/ircd.conf");
    if (shipped.empty()) throw std::runtime_error("TestHybrid: no shipped ircd.conf under " + root_);
    std::string users = shippedBlock(shipped, "class {", "name = \"users\"");
    setKey(users, "number_per_ip_local", "1000");
    setKey(users, "number_per_ip_global", "1000");
    setKey(users, "number_per_cidr", "1000");
    setKey(users, "max_number", "1000");
    std::string general = shippedBlock(shipped, "general {");
    setKey(general, "disable_auth", "yes");
    if (!options_.keepThrottle) setKey(general, "throttle_time", "0 seconds");
    // Debian's file still carries two keys that this server's parser refuses.
    general = std::regex_replace(general, std::regex("\\n\\s*enable_(owner|admin)\\s*=[^;]*;"), "");

    std::ostringstream c;
    c << "serverinfo { name = \"" << options_.name << "\"; description = \"Kestrune test server\";"
      << " network_name = \"TestNet\"; network_description = \"test\"; hub = no; };\n"
      << "admin { name = \"test\"; description = \"test\"; email = \"<test@localhost>\"; };\n"
      << users << "listen { host = \"127.0.0.1\"; port = " << port_ << "; };\n"
      << "auth { user = \"*@*\"; class = \"users\"; };\n"
      << general << "log { use_logging = yes; file { type = user; name = \"" << dir_
      << "/users.log\"; }; };\n";
    return c.str();
}

std::string TestHybrid::log() const
{
    // Joined file by file, not by time: a later position in the text does not mean a later event.
    return testsupport::readFile(dir_ + "/stdout.log") + testsupport::readFile(dir_ + "/ircd.log") +
           testsupport::readFile(dir_ + "/users.log");
}

void TestHybrid::stop()
{
    // The server goes first, so its resolver still answers while it shuts down. dns_ is null when
    // the constructor failed before creating the stub.
    process_.stop();
    if (dns_) dns_->stop();
}

TestHybrid::~TestHybrid()
{
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}
