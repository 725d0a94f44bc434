#pragma once
// Notices the program sends by itself, not because the user typed them: open-game adverts, answers to
// newcomers, the newcomer's question. They keep a pace of their own on top of the engine's, a short
// burst and then one every 2 s, so that however many open games the lobby holds, what they send by
// themselves never crowds out what people type, and never comes near a server's flood limits. Pure:
// the session keeps the timer.

#include "irc/VortexPacing.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

class TAutoNotices {
public:
    struct Line {
        std::string to;
        std::string text;
        std::string tag; // what the line belongs to, so that lines no longer true can be taken back
        bool operator==(const Line&) const = default;
    };
    static constexpr std::size_t kMostWaiting = 100;
    // Lines only: the engine's own pace counts their bytes.
    static constexpr TOutputPacer::Settings kPace{
        .Burst = 3, .Interval = std::chrono::milliseconds(2000), .BurstBytes = 0};

    // False when kMostWaiting lines wait already: the line is not taken.
    bool push(Line line);
    // Every waiting line of that tag goes.
    void drop(std::string_view tag);
    // The next line, when the pace lets one go now.
    std::optional<Line> take(VortexClock::time_point now);
    // When the next waiting line may go; none when nothing waits.
    std::optional<VortexClock::time_point> nextAt() const;
    std::size_t waiting() const { return waiting_.size(); }
    void clear() { waiting_.clear(); }

private:
    std::deque<Line> waiting_;
    TOutputPacer pacer_;
};
