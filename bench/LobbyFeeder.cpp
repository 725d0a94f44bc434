/*
 * Plays the server end of one TCP connection on loopback with blocking sockets. The constructor
 * already listens, so port() can be given to a client before accept() is called; accept() must
 * succeed before anything is read or sent. Received bytes collect in in_, which readLine() cuts
 * into lines for waitFor(), and burst() joins send() and waitFor() into one timed round trip.
 */
#include "LobbyFeeder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

LobbyFeeder::LobbyFeeder()
{
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() below reads back which one.
    a.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0)
        throw std::runtime_error("feeder: cannot listen on loopback");
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

LobbyFeeder::~LobbyFeeder()
{
    if (conn_ >= 0) ::close(conn_);
    if (listen_ >= 0) ::close(listen_);
}

void LobbyFeeder::accept()
{
    conn_ = ::accept(listen_, nullptr, nullptr);
    if (conn_ < 0) throw std::runtime_error("feeder: accept failed");
    int one = 1;
    ::setsockopt(conn_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

std::string LobbyFeeder::readLine()
{
    for (;;) {
        auto lf = in_.find('\n');
        if (lf != std::string::npos) {
            std::string line = in_.substr(0, lf);
            // Bytes after the LF stay for the next call: "A\r\nB" returns "A" and leaves "B"
            // waiting for its own LF.
            in_.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        char buf[4096];
        const ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
        if (n <= 0) throw std::runtime_error("feeder: the client closed the connection");
        in_.append(buf, static_cast<std::size_t>(n));
    }
}

std::string LobbyFeeder::waitFor(const std::string& prefix)
{
    for (;;) {
        std::string line = readLine();
        // Lines that don't match are dropped, so waits must follow the order in which the client
        // sends.
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
}

void LobbyFeeder::send(const std::string& lines)
{
    std::size_t done = 0;
    while (done < lines.size()) {
        // May take only part of the data, hence the loop; MSG_NOSIGNAL makes a closed peer an
        // error return instead of a SIGPIPE.
        const ssize_t n = ::send(conn_, lines.data() + done, lines.size() - done, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("feeder: send failed");
        done += static_cast<std::size_t>(n);
    }
}

double LobbyFeeder::burst(const std::string& lines)
{
    // A new number for each burst keeps an earlier PONG from ending this wait.
    const std::string token = "burst" + std::to_string(++pings_);
    const auto t0 = std::chrono::steady_clock::now();
    send(lines);
    send("PING :" + token + "\r\n");
    waitFor("PONG " + token);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
