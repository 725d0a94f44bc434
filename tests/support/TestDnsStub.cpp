/*
 * Answers DNS queries over UDP from a background thread, turning each readable query into a "no
 * such name" reply in the same buffer. The constructor binds a loopback address before it starts
 * the thread, and stop() ends it through an atomic flag.
 */
#include "support/TestDnsStub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

TestDnsStub::TestDnsStub()
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("TestDnsStub: no UDP socket");
    // Resolvers always ask port 53; any 127.x address is on loopback, so several tests can each have one.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const unsigned r = static_cast<unsigned>(::getpid() + attempt * 7919);
        const std::string addr =
            "127." + std::to_string(100 + r % 100) + "." + std::to_string((r / 100) % 250 + 1) + ".53";
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        ::inet_pton(AF_INET, addr.c_str(), &a.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            address_ = addr;
            thread_ = std::thread([this] { run(); });
            return;
        }
    }
    ::close(fd_);
    throw std::runtime_error("TestDnsStub: cannot bind a 127.x address, port 53 (needs root or a network "
                             "namespace of the test's own)");
}

void TestDnsStub::run()
{
    unsigned char buf[1500];
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 50 ms limit lets the loop see stop_ even when no query comes.
        if (::poll(&p, 1, 50) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // A DNS header is 12 bytes; anything shorter cannot be answered.
        if (n < 12) continue;
        // Keep the header and the first question; answer "no such name" with nothing else.
        std::size_t end = 12;
        while (end < static_cast<std::size_t>(n) && buf[end] != 0)
            end += buf[end] + 1u;
        // Skips the name's closing zero byte, two bytes of type and two of class. For "a.test" the
        // name ends at 19 and the question at 24.
        end += 5;
        if (end > static_cast<std::size_t>(n)) continue;
        buf[2] = static_cast<unsigned char>(0x80 | (buf[2] & 0x79)); // QR, keep opcode and RD
        buf[3] = 0x83;                                               // RA, NXDOMAIN
        // One question and no records: whatever followed the question is cut off, so its counts
        // must be zero.
        buf[4] = 0;
        buf[5] = 1;
        for (int i = 6; i < 12; ++i)
            buf[i] = 0;
        ::sendto(fd_, buf, end, 0, reinterpret_cast<sockaddr*>(&from), len);
        ++questions_;
    }
}

void TestDnsStub::stop()
{
    stop_ = true;
    // The thread uses fd_, so it must end before the socket is closed. A second call finds nothing
    // left to do.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

TestDnsStub::~TestDnsStub()
{
    stop();
}
