#pragma once
// When the lobby connection drops without the user asking, we connect again by ourselves: after a
// couple of seconds at first, doubling to a few minutes, each pause stretched or shortened by up to a
// fifth at random so that the users of a server that went away do not all come back in the same
// second. A connection that lasted starts the count afresh. Pure: the session keeps the timer.

#include "irc/Vortex.h"

#include <chrono>

class TReconnectPolicy {
public:
    struct Settings {
        std::chrono::milliseconds FirstPause{2000};
        std::chrono::milliseconds LongestPause{300000};
        double Spread = 0.2;
        // A connection up at least this long was a good one: the next drop starts again at FirstPause.
        std::chrono::milliseconds LastedLongEnough{120000};
    };

    TReconnectPolicy();
    explicit TReconnectPolicy(Settings settings) : s_(settings) {}
    Settings& settings() { return s_; }

    // The user chose Connect or Disconnect: no count carries over.
    void reset() { attempts_ = 0; }
    // The lobby was reached (registration complete) at `at`.
    void connected(VortexClock::time_point at) { upSince_ = at; }
    // The connection that was up dropped at `at`.
    void dropped(VortexClock::time_point at);
    // The pause before the next attempt, which it counts; random01 is a number in [0, 1).
    std::chrono::milliseconds nextPause(double random01);
    // The attempt the last nextPause was for: 1 for the first one after a drop.
    int attempt() const { return attempts_; }

private:
    Settings s_;
    int attempts_ = 0;
    VortexClock::time_point upSince_{};
};

// Whether an ended connection is one to come back to by ourselves. Not when the user ended it, when
// no nickname was taken, nor when a certificate did not verify (the user has to look at those); a
// failed first attempt is reported, not repeated. Once we are coming back, attempts that fail for the
// network's reasons are tried again.
bool ShouldReconnect(const TConnectionEnd& end, bool wasRegistered, bool reconnecting);
