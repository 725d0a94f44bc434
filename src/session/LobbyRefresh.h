#pragma once
// When the Players list asks the server again by itself: once the lobby is (re)joined and its names
// have arrived, and after a burst of joins (a netjoin after a split brings everybody back within a
// second) once the burst has settled: one WHO of the whole lobby, never one per user. A lone join is
// asked about alone. With extended-join the realnames come with the joins and no WHO is needed for
// them. Pure: the session keeps the timer and sends the WHO.

#include "irc/VortexLink.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

class TLobbyRefresh {
public:
    struct Settings {
        std::chrono::milliseconds Settle{1500};      // quiet after the last join of a burst
        std::chrono::milliseconds LongestWait{8000}; // from its first join, however long it goes on
        int BurstJoins = 2;                          // a lone join is no burst
    };

    TLobbyRefresh();
    Settings& settings() { return s_; }
    explicit TLobbyRefresh(Settings settings) : s_(settings) {}

    // Our own join of the lobby: its names list is on the way.
    void lobbyJoined() { afterNames_ = true; }
    // The lobby's names list ended: true when the WHO should go now.
    bool namesEnded() { return std::exchange(afterNames_, false); }
    // Another user joined the lobby; extended: the join carried the realname.
    void userJoined(VortexClock::time_point at, const std::string& nick, bool extended);
    // When to look again; empty when nothing waits.
    std::optional<VortexClock::time_point> due() const;
    // At `now`: what to ask WHO about now, the joins then being answered; empty when nothing is due.
    // The lobby for a burst, the one nickname for a lone join.
    std::string take(VortexClock::time_point now, const std::string& lobby);
    void reset();

private:
    Settings s_;
    bool afterNames_ = false;
    int joins_ = 0;
    std::string lone_; // the nickname of the first join of a burst
    VortexClock::time_point first_{}, last_{};
};
