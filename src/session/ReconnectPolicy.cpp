/*
 * Computes the growing, randomly spread pause before each reconnect attempt from a count that a
 * long enough connection clears, and decides from the way a connection ended whether to reconnect.
 */
#include "session/ReconnectPolicy.h"

#include <algorithm>
#include <cmath>

TReconnectPolicy::TReconnectPolicy() = default;

void TReconnectPolicy::dropped(VortexClock::time_point at)
{
    if (at - upSince_ >= s_.LastedLongEnough) attempts_ = 0;
}

std::chrono::milliseconds TReconnectPolicy::nextPause(double random01)
{
    ++attempts_;
    const double first = static_cast<double>(s_.FirstPause.count());
    const double longest = static_cast<double>(s_.LongestPause.count());
    // With the default settings attempts 1, 2 and 3 give 2000, 4000 and 8000 ms; the ninth would
    // give 512000 and is held at 300000.
    const double base = std::min(longest, first * std::pow(2.0, std::min(attempts_ - 1, 30)));
    const double r = std::clamp(random01, 0.0, 1.0);
    // The spread comes after the limit, so 300000 can become 360000.
    const double stretched = base * (1.0 + s_.Spread * (2.0 * r - 1.0));
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(std::max(stretched, 0.0))));
}

bool ShouldReconnect(const TConnectionEnd& end, bool wasRegistered, bool reconnecting)
{
    using K = TConnectionEndKind;
    switch (end.Kind) {
    case K::Asked:
    case K::NickRefused:
    case K::Tls:
        return false;
    case K::None:
    case K::Refused:
    case K::HostNotFound:
    case K::TimedOut:
    case K::Network:
    case K::ServerClosed:
    case K::ServerError:
    case K::Killed:
    case K::LagTimeout:
    case K::NotRegistered:
        return wasRegistered || reconnecting;
    }
    return false;
}
