#pragma once
// A loopback IRC server for the lobby benchmark: it registers one client, answers its join of the
// lobby, then plays bursts of server traffic. Each burst ends with a PING; the burst's time runs from
// its first line sent to the client's PONG, so it covers the client having handled every line.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class LobbyFeeder {
public:
    LobbyFeeder(); // listens on 127.0.0.1, a free port
    ~LobbyFeeder();
    std::uint16_t port() const { return port_; }

    // Blocking; run on the feeder's own thread.
    void accept();
    // Reads client lines until one starts with prefix; returns it.
    std::string waitFor(const std::string& prefix);
    void send(const std::string& lines); // CR LF included
    // Sends the burst, then a PING, and waits for the PONG; seconds from the first byte sent.
    double burst(const std::string& lines);

private:
    std::string readLine();

    int listen_ = -1;
    int conn_ = -1;
    std::uint16_t port_ = 0;
    std::string in_;
    int pings_ = 0;
};
