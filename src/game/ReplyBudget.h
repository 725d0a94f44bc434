#pragma once
// Automatic answers to other users (profile replies) within a budget: at most one per sender per
// half minute and a few in all per half minute, so that no stranger can make us flood the server
// into disconnecting us. Pure: the caller passes the time.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <string>

class ReplyBudget {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kPerSender{30};
    static constexpr std::chrono::seconds kWindow{30};
    static constexpr std::size_t kInWindow = 5;

    // True when an answer to `sender` may go now; it is then counted.
    bool allow(const std::string& sender, Clock::time_point now);

    std::size_t rememberedSenders() const { return lastTo_.size(); }

private:
    std::deque<Clock::time_point> sent_;              // answers within the window, oldest first
    std::map<std::string, Clock::time_point> lastTo_; // by nickname in lower case
};

// A received nickname we may send to: one target, never a channel. A ',' would make the server send
// to several targets, and '#', '&', '+' or '!' in front names a channel.
bool IsReplyTarget(const std::string& nick);
