#pragma once
// The games open right now, as this program has heard of them: a row per host from the lobby's
// adverts, and a row per Chocolate Doom server that answered on the local network. Pure: the caller
// passes the time and says what happened; nothing here sends or shows anything.
//
// A lobby row lives as long as its advert's time to live, or until its host withdraws it, leaves the
// lobby or quits; a nickname change moves it. A host has one game at a time, so a new advert of the
// same host replaces the old one. A network row lives until two searches in a row miss it.

#include "lobby/ChocolateQuery.h"
#include "lobby/OpenGameMessages.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One round of queries to a row's server.
struct OpenGameProbe {
    std::optional<TQueryReply> reply;              // the last answer of the round; none: nothing came
    std::optional<std::chrono::microseconds> ping; // the quickest answer of the round
    std::chrono::steady_clock::time_point at{};    // when the round ended
};

struct OpenGame {
    std::string host; // the host's nickname; empty for a row from the local network
    TGameAdvert advert;
    std::string address; // where the game is queried and joined
    std::uint16_t port = 0;
    std::chrono::steady_clock::time_point heard{};   // lobby rows: the last advert
    std::chrono::steady_clock::time_point expires{}; // lobby rows
    int missedSearches = 0;                          // network rows
    std::optional<OpenGameProbe> probe;
    bool lan() const { return host.empty(); }
    // The server's answer, when it is newer than what the advert says of the seats and the state.
    const TQueryReply* freshReply() const;
    // The row's key: the host in lower case, or "address:port" for a network row.
    std::string key() const;
};

class OpenGameList {
public:
    using Clock = std::chrono::steady_clock;
    // A stranger may advertise under many nicknames, the network may hold many servers: beyond this
    // many rows, what is new is not taken.
    static constexpr std::size_t kMaxRows = 200;

    // Each returns whether the list changed.
    bool advertised(const std::string& host, const TGameAdvert& advert, Clock::time_point now);
    bool ended(const std::string& host, const std::string& id);
    bool hostLeft(const std::string& host); // parted, was kicked, or quit
    bool renamed(const std::string& from, const std::string& to);
    bool expire(Clock::time_point now);
    std::optional<Clock::time_point> nextExpiry() const;

    // A local-network search: each server that answered, then the end of the search.
    bool lanAnswered(const std::string& address, std::uint16_t port, const TQueryReply& reply,
                     std::chrono::microseconds ping, Clock::time_point now);
    bool lanSearchEnded(const std::vector<std::string>& answeredKeys);

    // A round of queries to the row with this key ended.
    bool probed(const std::string& key, const OpenGameProbe& probe);

    void clearLobby();
    const std::vector<OpenGame>& games() const { return games_; }
    const OpenGame* find(const std::string& key) const;

private:
    OpenGame* findHost(const std::string& host);
    std::vector<OpenGame> games_;
};

// A port text as a port number; 0 when it is none.
std::uint16_t PortNumber(const std::string& text);
