/*
 * Runs an irc2 or ircu server as a child process on loopback, with a configuration generated from
 * the test's options. The constructor prepares a temporary folder and a DNS stub, picks ports and
 * calls start(), which writes ircd.conf, launches the program under overlays of /etc and /usr/sbin
 * and polls until the client port listens. The ports and options stay in the object, so restart()
 * goes through the same start() and comes back under the same address. waitServers() looks from
 * outside: it logs in as an ordinary client through LusersProbe and reads how many servers the
 * network holds.
 */
#include "support/TestClassicIrcd.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

const char* programName(TestIrcdFamily f)
{
    return f == TestIrcdFamily::Irc2 ? "ircd" : "ircd-ircu";
}

// A plain blocking client that registers and asks LUSERS until the network holds enough servers. It
// answers PING, which ircu sends before it welcomes anyone.
class LusersProbe {
public:
    // A failed connect raises no error here; waitServers() then finds no usable connection and
    // returns false, and the caller tries again with a new probe.
    explicit LusersProbe(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        static int serial = 0;
        // Process 123456 names its third probe "lp3456x3". The two remainders keep the nick within
        // nine characters, the classic IRC limit, and the serial keeps successive probes from
        // colliding with one that the server has not dropped yet.
        const std::string nick =
            "lp" + std::to_string(::getpid() % 10000) + "x" + std::to_string(++serial % 100);
        send("NICK " + nick + "\r\nUSER probe 0 * :probe\r\n");
    }
    ~LusersProbe()
    {
        if (fd_ >= 0) {
            send("QUIT\r\n");
            ::close(fd_);
        }
    }

    // Returns true once a LUSERS reply counts at least the wanted servers, and false on timeout, a
    // lost connection or an ERROR line.
    bool waitServers(int servers, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Matches the end of the 251 reply: "... on 2 servers" captures 2, and the optional s also
        // accepts "1 server".
        const std::regex count("on ([0-9]+) servers?");
        bool welcomed = false;
        auto nextAsk = std::chrono::steady_clock::now();
        std::string line;
        while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
            // Nothing is asked before the welcome. After it the question is repeated every 300 ms,
            // because one reply tells only how the network stood at that moment.
            if (welcomed && std::chrono::steady_clock::now() >= nextAsk) {
                send("LUSERS\r\n");
                nextAsk = std::chrono::steady_clock::now() + 300ms;
            }
            // False means either no full line yet or a closed connection; in the second case fd_
            // is -1 and the loop condition ends the wait.
            if (!readLine(line, 100ms)) continue;
            // The text after the five characters of "PING " goes back unchanged, since ircu checks
            // it before letting the client register.
            if (line.rfind("PING ", 0) == 0) send("PONG " + line.substr(5) + "\r\n");
            const auto sp = line.find(' ');
            // Numeric replies carry the server's name first, as in ":irc2a.test 251 ...", so
            // dropping the first word leaves the numeric at the front.
            const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
            if (rest.rfind("001 ", 0) == 0) welcomed = true;
            std::smatch m;
            if (rest.rfind("251 ", 0) == 0 && std::regex_search(line, m, count) &&
                std::stoi(m[1].str()) >= servers)
                return true;
            // The server sends ERROR when it closes the link, so more waiting on this connection
            // is useless.
            if (line.rfind("ERROR", 0) == 0) return false;
        }
        return false;
    }

private:
    // MSG_NOSIGNAL turns a write to a connection the server has closed into an error instead of a
    // SIGPIPE that would end the test process. The result is ignored because the next read notices
    // the loss.
    void send(const std::string& text) const
    {
        [[maybe_unused]] auto n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    }
    // One recv may bring several lines or part of one, so the rest stays in buffer_ for the next
    // call. The wait applies to each poll, not to the whole line.
    bool readLine(std::string& line, std::chrono::milliseconds wait)
    {
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                buffer_.erase(0, nl + 1);
                return true;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                ::close(fd_);
                // Marks the probe as finished for waitServers() and keeps the destructor from
                // closing the descriptor a second time.
                fd_ = -1;
                return false;
            }
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }
    int fd_ = -1;
    std::string buffer_;
};
} // namespace

const char* TestClassicIrcd::familyName(TestIrcdFamily family)
{
    return family == TestIrcdFamily::Irc2 ? "irc2" : "ircu";
}

std::string TestClassicIrcd::packageRoot(TestIrcdFamily family)
{
    // A variable that is set but empty counts as unset, and the default folder is used.
    const char* env = family == TestIrcdFamily::Irc2 ? "KESTRUNE_IRCD_IRC2_ROOT" : "KESTRUNE_IRCD_IRCU_ROOT";
    if (const char* r = std::getenv(env); r != nullptr && *r != 0) return r;
    return family == TestIrcdFamily::Irc2 ? "/opt/kestrune/ircd-irc2" : "/opt/kestrune/ircd-ircu";
}

TestClassicIrcd::TestClassicIrcd(TestIrcdFamily family, TestClassicIrcdOptions options)
    : family_(family), options_(std::move(options)), root_(packageRoot(family))
{
    if (options_.name.empty()) options_.name = std::string(familyName(family_)) + "a.test";
    const std::string program = root_ + "/usr/sbin/" + programName(family_);
    // Checked before the temporary folder is made, so a missing package leaves nothing to clean
    // up.
    if (::access(program.c_str(), X_OK) != 0)
        throw std::runtime_error(program + " is missing: scripts/setup-deps.sh puts " +
                                 (family_ == TestIrcdFamily::Irc2
                                      ? "the unpacked Debian package ircd-irc2 there (needs m4)"
                                      : "ircd-ircu there, built from its Debian source"));
    dir_ = testsupport::makeTempDir(familyName(family_));
    // The destructor does not run for an object whose constructor throws, so the catch block below
    // has to do its work.
    try {
        dns_ = std::make_unique<TestDnsStub>();
        // The layer laid over /etc: the server's folder, and a resolv.conf that names the stub (a bind
        // mount under the overlay would not show through it).
        const std::string layer = dir_ + "/etc-layer";
        std::filesystem::create_directories(layer);
        std::filesystem::create_directories(dir_ + "/ircd");
        // Through this link the server's /etc/ircd is the writable folder beside the layer, where
        // its configuration, logs and pid file go.
        std::filesystem::create_directory_symlink(dir_ + "/ircd", layer + "/ircd");
        testsupport::writeFile(layer + "/resolv.conf", dns_->resolvConf());
        // The overlaid /etc/ircd holds only what is put there, so the package's own m4 file must
        // be copied in.
        if (family_ == TestIrcdFamily::Irc2)
            std::filesystem::copy_file(root_ + "/etc/ircd/ircd.m4", dir_ + "/ircd/ircd.m4");
        if (options_.motd) testsupport::writeFile(dir_ + "/ircd/ircd.motd", *options_.motd + "\n");
        // Every file the server writes goes into its own folder, which its user owns.
        std::filesystem::permissions(dir_ + "/ircd", std::filesystem::perms::all);
        std::string why;
        // A port found free can be taken by another process before the server binds it, so each of
        // the three attempts picks new ones.
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = testsupport::freeLoopbackPort();
            // For irc2 this stays 0, which makes linkPort() answer with the client port.
            if (family_ == TestIrcdFamily::Ircu) linkPort_ = testsupport::freeLoopbackPort();
            if (start(why)) return;
        }
        throw std::runtime_error(std::string("TestClassicIrcd: ") + programName(family_) +
                                 " did not start: " + why);
    } catch (...) {
        // The process must be gone before its folder is removed. The error code keeps a failed
        // removal from replacing the exception being passed on.
        stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        throw;
    }
}

// Name, number and links in base are overwritten; the other options apply to both servers.
// Returning does not mean that the two are linked yet: waitLinked() tells that.
std::pair<std::unique_ptr<TestClassicIrcd>, std::unique_ptr<TestClassicIrcd>>
TestClassicIrcd::linkedPair(TestIrcdFamily family, TestClassicIrcdOptions base)
{
    TestClassicIrcdOptions a = base, b = base;
    const std::string stem = familyName(family);
    a.name = stem + "a.test";
    b.name = stem + "b.test";
    a.serverNumber = 1;
    b.serverNumber = 2;
    // Port 0 makes the first server wait for its peer. It must be built first, because the second
    // needs the link port that it chose.
    a.links = {{b.name, 0, "linkpw"}};
    auto first = std::make_unique<TestClassicIrcd>(family, a);
    b.links = {{a.name, first->linkPort(), "linkpw"}};
    auto second = std::make_unique<TestClassicIrcd>(family, b);
    return {std::move(first), std::move(second)};
}

// Uses the ports as they are now, so it must run after they are picked. Names and passwords go in
// unescaped: a "%" for irc2 or a double quote for ircu would break the line.
std::string TestClassicIrcd::config() const
{
    std::ostringstream c;
    const int n = options_.serverNumber;
    if (family_ == TestIrcdFamily::Irc2) {
        c << "M%" << options_.name << "%127.0.0.1%Kestrune test server%%00" << n << "A\n"
          << "A%Kestrune test%test@localhost%%%TestNet\n"
          // The shipped client class, with room for many clients from one address.
          << "Y%1%90%%1000%512000%1000.1000%1000.1000\n"
          << "Y%2%60%5%1%512000%%\n"
          // N: the address is the host; no look-up result is shown or used.
          << "I%127.0.0.1/32%%%0%1%N\n"
          << "P%127.0.0.1%%%" << port_ << "%\n";
        for (const auto& l : options_.links) {
            c << "C%127.0.0.1%" << l.password << "%" << l.peerName << "%"
              << (l.peerPort ? std::to_string(l.peerPort) : std::string()) << "%2%\n"
              << "N%127.0.0.1%" << l.password << "%" << l.peerName << "%%2%\n";
        }
        return c.str();
    }
    c << "General { name = \"" << options_.name
      << "\"; description = \"Kestrune test server\"; numeric = " << n << "; };\n"
      << "Admin { Location = \"Kestrune test\"; Contact = \"test@localhost\"; };\n"
      // The shipped client class ("Other"), with room for many clients.
      << "Class { name = \"Other\"; pingfreq = 1 minutes 30 seconds; sendq = 160000; maxlinks = 1000; };\n"
      << "Class { name = \"Server\"; pingfreq = 1 minutes; connectfreq = 5 seconds; maxlinks = 1;"
      << " sendq = 9000000; };\n"
      << "Client { host = \"*@*\"; ip = \"*@*\"; class = \"Other\"; maxlinks = 1000; };\n"
      << "motd { host = \"*\"; file = \"ircd.motd\"; };\n"
      << "Port { port = " << port_ << "; vhost = \"127.0.0.1\"; };\n"
      << "Port { port = " << linkPort_ << "; vhost = \"127.0.0.1\"; server = yes; };\n";
    // A peerPort of 0 is written as port 1 with autoconnect off, so the waiting side has a
    // complete Connect block but does not dial by itself.
    for (const auto& l : options_.links)
        c << "Connect { name = \"" << l.peerName << "\"; host = \"127.0.0.1\"; password = \"" << l.password
          << "\"; port = " << (l.peerPort ? l.peerPort : 1)
          << "; class = \"Server\"; autoconnect = " << (l.peerPort ? "yes" : "no") << "; hub; };\n";
    // Every test client comes from 127.0.0.1: the clone throttle (4 in 40 s) would turn them away. A
    // lost link is dialled again at the next check of the connections, every ten minutes as shipped.
    c << "features {\n \"NODNS\" = \"TRUE\";\n \"IPCHECK_CLONE_LIMIT\" = \"1000\";\n"
      << " \"CONNECTFREQUENCY\" = \"5\";\n"
      << " \"HUB\" = \"TRUE\";\n \"LOG\" = \"SYSTEM\" \"FILE\" \"ircd.log\";\n \"LOG\" = \"NETWORK\" "
         "\"FILE\" \"ircd.log\";\n"
      // Beside its configuration: it will not run without locking it.
      << " \"PPATH\" = \"ircd.pid\";\n};\n";
    return c.str();
}

// Returns true only when the process is alive and listening. On failure it fills why and leaves no
// process behind, so the callers can simply try again.
bool TestClassicIrcd::start(std::string& why)
{
    testsupport::writeFile(dir_ + "/ircd/ircd.conf", config());
    TestProcessRecipe recipe;
    // This is the path inside the server's own mount namespace, where the overlay below puts the
    // package's programs.
    recipe.program = "/usr/sbin/" + std::string(programName(family_));
    if (family_ == TestIrcdFamily::Irc2) {
        // No iauth (ident is asked by the server itself and refused at once on loopback); a lone
        // server has no split checks; -T last and bare: no tune file.
        recipe.args = {"-s"};
        // A server with links must not be started as standalone, as it has a network to join.
        if (options_.links.empty()) recipe.args.insert(recipe.args.end(), {"-p", "standalone"});
        recipe.args.push_back("-T");
    } else {
        recipe.args = {"-n", "-f", "/etc/ircd/ircd.conf"};
    }
    recipe.logPath = dir_ + "/stdout.log";
    recipe.asNonRoot = true;
    recipe.overlays["/etc"] = dir_ + "/etc-layer";
    // The server checks its own path, and irc2 looks for its helpers beside it.
    recipe.overlays["/usr/sbin"] = root_ + "/usr/sbin";
    recipe.workDir = dir_ + "/ircd";
    if (!process_.start(recipe, why)) return false;
    // The poll also ends when the process dies, so a rejected configuration does not cost the full
    // ten seconds. The second running() check tells the two outcomes apart.
    if (testsupport::pollUntil(
            [&] { return !process_.running() || testsupport::listeningOn(port_, process_.pid()); }, 10s) &&
        process_.running())
        return true;
    // Read before the kill below, so the message reports how the server itself ended.
    const auto status = process_.exitStatus();
    why = (status ? "it ended (wait status " + std::to_string(*status) + ")"
                  : std::string("it did not listen")) +
          ":\n" + log();
    process_.kill();
    return false;
}

bool TestClassicIrcd::waitServers(int servers, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A server that is still linking may drop a fresh client: ask again on a new connection.
    while (std::chrono::steady_clock::now() < deadline) {
        LusersProbe probe(port_);
        // Each new probe gets only the time that is left, so all attempts together keep to the one
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (probe.waitServers(servers, left)) return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

std::string TestClassicIrcd::log() const
{
    // Start-up messages go to stdout.log, while ircd.log is the file named by the LOG features in
    // ircu's configuration.
    return testsupport::readFile(dir_ + "/stdout.log") + testsupport::readFile(dir_ + "/ircd/ircd.log");
}

// The folder, ports and DNS stub stay, so restart() can bring the same server back.
void TestClassicIrcd::kill()
{
    process_.kill();
}

void TestClassicIrcd::stop()
{
    process_.stop();
}

void TestClassicIrcd::pause()
{
    process_.pause();
}

void TestClassicIrcd::resume()
{
    process_.resume();
}

// port_ and linkPort_ are not picked again, so clients and a peer configured with the old port
// find the server once more.
void TestClassicIrcd::restart()
{
    process_.stop();
    std::string why;
    // The port may still be held a moment by the connections the old process left behind.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (start(why)) return;
        std::this_thread::sleep_for(250ms);
    }
    throw std::runtime_error("TestClassicIrcd: restart failed: " + why);
}

TestClassicIrcd::~TestClassicIrcd()
{
    // The server ends first, while the stub can still answer its look-ups and before the folder it
    // writes to is removed.
    stop();
    if (dns_) dns_->stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}
