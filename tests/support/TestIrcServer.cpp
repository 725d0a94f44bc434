#include "support/TestIrcServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr const char* kNgircd = "/usr/sbin/ngircd";

std::uint16_t freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("TestIrcServer: no socket for a free port");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("TestIrcServer: cannot bind a loopback port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

bool accepts(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

void writeWorldReadable(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
    // Run as root, ngircd drops to nobody before it reads the MOTD.
    ::chmod(path.c_str(), 0644);
}
} // namespace

TestIrcServer::TestIrcServer(TestIrcServerOptions options) : options_(std::move(options))
{
    if (::access(kNgircd, X_OK) != 0)
        throw std::runtime_error(std::string(kNgircd) +
                                 " is missing: install the Debian package ngircd (scripts/setup-deps.sh)");
    char templ[] = "/tmp/kestrune-ircd-XXXXXX";
    if (::mkdtemp(templ) == nullptr) throw std::runtime_error("TestIrcServer: mkdtemp failed");
    dir_ = templ;
    ::chmod(dir_.c_str(), 0755);
    std::filesystem::create_directory(dir_ + "/include");
    ::chmod((dir_ + "/include").c_str(), 0755);

    std::string why;
    // The free port may be taken between probing and ngircd's bind; try a few.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (start(why)) return;
    const std::string all = why + "\n" + log();
    std::filesystem::remove_all(dir_);
    throw std::runtime_error("TestIrcServer: ngircd did not start: " + all);
}

bool TestIrcServer::start(std::string& why)
{
    port_ = freeLoopbackPort();
    std::ostringstream conf;
    conf << "[Global]\n"
         << "\tName = " << options_.name << "\n"
         << "\tInfo = Kestrune test server\n"
         << "\tAdminInfo1 = test\n\tAdminInfo2 = test\n\tAdminEMail = test@localhost\n"
         << "\tListen = 127.0.0.1\n"
         << "\tPorts = " << port_ << "\n"
         << "\tNetwork = TestNet\n";
    if (options_.motd) {
        writeWorldReadable(dir_ + "/motd.txt", *options_.motd);
        conf << "\tMotdFile = " << dir_ << "/motd.txt\n";
    } else {
        conf << "\tMotdFile = " << dir_ << "/no-motd.txt\n";
    }
    conf << "[Limits]\n"
         << "\tMaxConnections = 0\n\tMaxConnectionsIP = 0\n\tMaxJoins = 0\n\tMaxNickLength = 30\n"
         << "\tPingTimeout = " << options_.pingTimeout << "\n"
         << "\tPongTimeout = " << options_.pongTimeout << "\n";
    if (!options_.keepPenalties) conf << "\tMaxPenaltyTime = 0\n";
    conf << "[Options]\n\tDNS = no\n\tIdent = no\n\tPAM = no\n"
         << "\tIncludeDir = " << dir_ << "/include\n";
    const std::string confPath = dir_ + "/ngircd.conf";
    writeWorldReadable(confPath, conf.str());
    const std::string logPath = dir_ + "/ngircd.log";

    const pid_t child = ::fork();
    if (child < 0) {
        why = "fork failed";
        return false;
    }
    if (child == 0) {
        const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        ::execl(kNgircd, kNgircd, "--nodaemon", "--config", confPath.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = child;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            why = "ngircd exited with status " + std::to_string(WEXITSTATUS(status));
            pid_ = -1;
            return false;
        }
        if (accepts(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    why = "ngircd did not accept connections within 10 s";
    reap(SIGKILL);
    return false;
}

void TestIrcServer::reap(int signal)
{
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
}

void TestIrcServer::kill()
{
    reap(SIGKILL);
}

void TestIrcServer::stop()
{
    reap(SIGTERM);
}

std::string TestIrcServer::log() const
{
    std::ifstream in(dir_ + "/ngircd.log");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TestIrcServer::~TestIrcServer()
{
    reap(SIGTERM);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}
