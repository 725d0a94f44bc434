/*
 * Starts ircd-hybrid with a configuration cut from its shipped file, next to a small DNS responder
 * that runs on a thread of this object. The responder comes first, because its address goes into
 * the resolv.conf mounted over the server's own. Each start attempt then picks a port, writes the
 * configuration and waits for the port to show up as listening. The thread shares the socket, a
 * stop flag and a question counter with the object, so the socket may be closed only after the
 * thread has been joined.
 */
#include "support/TestHybrid.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

// The top-level block of a shipped ircd.conf that starts with `head` and, when given, holds `needle`.
std::string shippedBlock(const std::string& conf, const std::string& head, const std::string& needle = {})
{
    // With head "class {" and needle name = "users", each class block is collected in turn and
    // dropped when its closing line comes without the needle, until the right one is found.
    // Running out of lines throws, so a changed package file shows up at once.
    std::istringstream in(conf);
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        // The head counts only at the very start of a line, so an indented or commented-out block
        // is passed over.
        if (!inside && line.rfind(head, 0) == 0) {
            inside = true;
            block.clear();
        }
        if (!inside) continue;
        block += line + "\n";
        // Only a closing brace in the first column ends the block; indented ones belong to
        // something nested and are kept.
        if (line.rfind("};", 0) == 0) {
            inside = false;
            if (needle.empty() || block.find(needle) != std::string::npos) return block;
        }
    }
    throw std::runtime_error("TestHybrid: the shipped ircd.conf has no block " + head + " " + needle);
}

// Sets `key = value;` inside a block, failing loudly when the shipped file no longer has the key.
void setKey(std::string& block, const std::string& key, const std::string& value)
{
    // The pattern wants a line break before the key, so a key on the block's opening line is not
    // found, and a commented-out key does not match either. The key goes into the pattern
    // unescaped and must hold no regex characters. Group 1 keeps the indentation and the equals
    // sign. For the value 1000, a plain $1 would run together with the digits and be read as group
    // 11.
    const std::regex re("(\\n\\s*" + key + "\\s*=\\s*)[^;]*;");
    if (!std::regex_search(block, re)) throw std::runtime_error("TestHybrid: shipped ircd.conf lacks " + key);
    block = std::regex_replace(block, re, "$01" + value + ";"); // $01: the value may start with a digit
}

// A server is ready once its port is listening; checking /proc instead of connecting keeps the probe
// from counting against the reconnect throttle.
bool listening(std::uint16_t port)
{
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char want[32];
    std::snprintf(want, sizeof want, "0100007F:%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream f(line);
        std::string slot, local, remote, state;
        f >> slot >> local >> remote >> state;
        if (local == want && state == "0A") return true;
    }
    return false;
}
} // namespace

std::string TestHybrid::packageRoot()
{
    // A variable that is set but empty counts as not set.
    if (const char* r = std::getenv("KESTRUNE_IRCD_HYBRID_ROOT"); r != nullptr && *r != 0) return r;
    return "/opt/kestrune/ircd-hybrid";
}

TestHybrid::TestHybrid(TestHybridOptions options) : options_(std::move(options)), root_(packageRoot())
{
    if (::access((root_ + "/usr/sbin/ircd-hybrid").c_str(), X_OK) != 0)
        throw std::runtime_error(root_ +
                                 "/usr/sbin/ircd-hybrid is missing: scripts/setup-deps.sh unpacks the Debian "
                                 "package ircd-hybrid there (apt-get download ircd-hybrid; dpkg -x)");
    dir_ = testsupport::makeTempDir("hybrid");
    try {
        // Must run before resolv.conf is written, since the responder's address is known only once
        // its bind has succeeded.
        startDnsStub();
        testsupport::writeFile(dir_ + "/resolv.conf", "nameserver " + dnsAddress_ + "\n");
        std::string why;
        // The probed port can be taken by another process before the server binds it, so every
        // attempt picks a new one and writes the configuration again.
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
            // The wait also ends when the process dies, so a bad configuration fails at once
            // instead of after 10 s. Checking running() again afterwards tells the two endings
            // apart.
            if (testsupport::pollUntil([&] { return !process_.running() || listening(port_); }, 10s) &&
                process_.running())
                return;
            why = "ircd-hybrid did not listen:\n" + testsupport::readFile(dir_ + "/stdout.log") + log();
            process_.kill();
        }
        throw std::runtime_error("TestHybrid: ircd-hybrid did not start: " + why);
    } catch (...) {
        // No destructor runs for a half-built object, and destroying a std::thread that is still
        // joinable ends the whole program. So the thread has to be joined here before the
        // exception leaves.
        stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        throw;
    }
}

std::string TestHybrid::config() const
{
    const std::string shipped = testsupport::readFile(root_ + "/etc/ircd-hybrid/ircd.conf");
    if (shipped.empty()) throw std::runtime_error("TestHybrid: no shipped ircd.conf under " + root_);
    // All test clients share one address, so the shipped per-address limits would soon turn them
    // away. The other settings of the class stay as shipped.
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

void TestHybrid::startDnsStub()
{
    dnsFd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (dnsFd_ < 0) throw std::runtime_error("TestHybrid: no UDP socket for the DNS stub");
    // The server's resolver always asks port 53; any 127.x address is on loopback.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const unsigned r = static_cast<unsigned>(::getpid() + attempt * 7919);
        const std::string addr =
            "127." + std::to_string(100 + r % 100) + "." + std::to_string((r / 100) % 250 + 1) + ".53";
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        ::inet_pton(AF_INET, addr.c_str(), &a.sin_addr);
        if (::bind(dnsFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            dnsAddress_ = addr;
            // The thread starts only after the bind and after the address is stored, so it never
            // sees a socket without a port.
            dnsThread_ = std::thread([this] { runDnsStub(); });
            return;
        }
    }
    throw std::runtime_error(
        "TestHybrid: cannot bind the DNS stub on a 127.x address, port 53 (needs root or "
        "a network namespace of the test's own)");
}

void TestHybrid::runDnsStub()
{
    unsigned char buf[1500];
    while (!dnsStop_) {
        pollfd p{dnsFd_, POLLIN, 0};
        // The 50 ms limit bounds how long stop() waits for the thread to notice the flag when no
        // questions arrive.
        if (::poll(&p, 1, 50) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(dnsFd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // A DNS header is 12 bytes; anything shorter cannot be answered.
        if (n < 12) continue;
        // Keep the header and the first question; answer "no such name" with nothing else.
        std::size_t end = 12;
        // Steps over the name label by label, each a length byte followed by that many characters.
        // For "ab.c" the position goes 12, 15, 17, where the zero byte ends the name. Adding 5
        // passes that byte, the type and the class, giving 22 as the length of the reply. A name
        // running past the received bytes is dropped by the check below.
        while (end < static_cast<std::size_t>(n) && buf[end] != 0)
            end += buf[end] + 1u;
        end += 5;
        if (end > static_cast<std::size_t>(n)) continue;
        // The mask also clears the authoritative and truncated bits, so a plain query's 0x01
        // becomes 0x81.
        buf[2] = static_cast<unsigned char>(0x80 | (buf[2] & 0x79)); // QR, keep opcode and RD
        buf[3] = 0x83;                                               // RA, NXDOMAIN
        // The counts must match what is sent: one question and no records. Extra records in the
        // query, such as EDNS options, are cut off with the rest, so their count has to be zeroed
        // too.
        buf[4] = 0;
        buf[5] = 1;
        for (int i = 6; i < 12; ++i)
            buf[i] = 0;
        ::sendto(dnsFd_, buf, end, 0, reinterpret_cast<sockaddr*>(&from), len);
        ++dnsQuestions_;
    }
}

std::string TestHybrid::log() const
{
    // Joined in a fixed order, not by time, so a position in this text is no stable mark: growth
    // of an earlier file shifts the later ones.
    return testsupport::readFile(dir_ + "/stdout.log") + testsupport::readFile(dir_ + "/ircd.log") +
           testsupport::readFile(dir_ + "/users.log");
}

void TestHybrid::stop()
{
    // The server goes first, so it has its resolver until it ends. The socket is closed after the
    // join, or the thread could poll a descriptor number already reused elsewhere. The joinable
    // and descriptor checks let the destructor repeat this after an explicit stop.
    process_.stop();
    dnsStop_ = true;
    if (dnsThread_.joinable()) dnsThread_.join();
    if (dnsFd_ >= 0) ::close(dnsFd_);
    dnsFd_ = -1;
}

TestHybrid::~TestHybrid()
{
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}
