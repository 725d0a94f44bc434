#include "session/LobbyRefresh.h"

#include <algorithm>

TLobbyRefresh::TLobbyRefresh() = default;

void TLobbyRefresh::userJoined(VortexClock::time_point at, const std::string& nick, bool extended)
{
    if (extended) return;
    if (joins_ == 0) {
        first_ = at;
        lone_ = nick;
    }
    last_ = at;
    ++joins_;
}

std::optional<VortexClock::time_point> TLobbyRefresh::due() const
{
    if (joins_ == 0) return std::nullopt;
    return std::min(last_ + s_.Settle, first_ + s_.LongestWait);
}

std::string TLobbyRefresh::take(VortexClock::time_point now, const std::string& lobby)
{
    const auto when = due();
    if (!when || now < *when) return {};
    const bool burst = joins_ >= s_.BurstJoins;
    joins_ = 0;
    // A nickname is no mask unless it holds a mask's characters; such a one is asked with the lobby.
    if (!burst && lone_.find_first_of("*?,") == std::string::npos) return std::exchange(lone_, {});
    lone_.clear();
    return lobby;
}

void TLobbyRefresh::reset()
{
    afterNames_ = false;
    joins_ = 0;
}
