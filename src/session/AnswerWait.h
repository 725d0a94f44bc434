#pragma once
// A question whose answer is on its way (Populate List's WHO, Get Addr's USERHOST, a profile lookup):
// asking again meanwhile would only queue a line behind it, holding back what the user types next. One
// that never gets its answer (a server may refuse a WHO without ending it, a player may be gone) is
// given up after half a minute, in which the other side answers one asker once.

#include <chrono>
#include <map>
#include <optional>
#include <string>

class TAnswerWait {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kPatience{30};

    bool waiting(Clock::time_point now) const { return asked_ && now - *asked_ < kPatience; }
    void asked(Clock::time_point now) { asked_ = now; }
    void answered() { asked_.reset(); }

private:
    std::optional<Clock::time_point> asked_;
};

// One wait for each of several asked, by a key the caller folds (a nickname in lower case). Only the
// user's own questions add to it, and a wait that is over is forgotten at the next look.
class TAnswerWaits {
public:
    using Clock = TAnswerWait::Clock;

    bool waiting(const std::string& key, Clock::time_point now)
    {
        std::erase_if(asked_,
                      [now](const auto& entry) { return now - entry.second >= TAnswerWait::kPatience; });
        return asked_.contains(key);
    }
    void asked(const std::string& key, Clock::time_point now) { asked_[key] = now; }

private:
    std::map<std::string, Clock::time_point> asked_;
};
