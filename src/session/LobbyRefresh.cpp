#include "session/LobbyRefresh.h"

#include <algorithm>

TLobbyRefresh::TLobbyRefresh() = default;

void TLobbyRefresh::userJoined(VortexClock::time_point at, bool extended)
{
    if (extended) return;
    if (joins_ == 0) first_ = at;
    last_ = at;
    ++joins_;
}

std::optional<VortexClock::time_point> TLobbyRefresh::due() const
{
    if (joins_ == 0) return std::nullopt;
    return std::min(last_ + s_.Settle, first_ + s_.LongestWait);
}

bool TLobbyRefresh::take(VortexClock::time_point now)
{
    const auto when = due();
    if (!when || now < *when) return false;
    const bool burst = joins_ >= s_.BurstJoins;
    joins_ = 0;
    return burst;
}

void TLobbyRefresh::reset()
{
    afterNames_ = false;
    joins_ = 0;
}
