#pragma once
// How fast the engine lets lines go, and how often it answers queries of others; both without I/O,
// on the times the caller gives.

#include "irc/VortexLink.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

// A short burst at once, then one line per interval (a generic cell rate: each line moves the
// bucket's due time on by one interval, and a line may go while that time is less than a burst
// ahead of now). Servers count commands this way. Measured with their shipped settings
// (bench/irc-flood): ngircd takes 3 lines of a burst at once and then about 3 a second (WHO #channel
// one a second); inspircd 10 at once and then one a second, closing a link whose unread lines pass
// 8 KiB; ircd-hybrid 5 channel messages at once and then one a second (2 a second fall behind), 10
// private notices at once (it drops the rest without a word), and it closes a link whose unread
// lines pass 2,560 bytes. Five at once and then one every 1.1 s stays inside all three, and refills
// slower than any of them forgets.
class TOutputPacer {
public:
    struct Settings {
        int Burst = 5;
        std::chrono::milliseconds Interval{1100};
    };

    // A full burst is allowed again.
    void reset() { due_ = {}; }
    bool mayGo(VortexClock::time_point now, const Settings& s) const { return due_ <= now + ahead(s); }
    // When the next line may go.
    VortexClock::time_point nextAt(const Settings& s) const { return due_ - ahead(s); }
    // One line went, held back or not (urgent lines count too, so what follows them waits longer).
    void sent(VortexClock::time_point now, const Settings& s) { due_ = std::max(due_, now) + s.Interval; }

private:
    static VortexClock::duration ahead(const Settings& s)
    {
        return s.Interval * (s.Burst > 0 ? s.Burst - 1 : 0);
    }
    VortexClock::time_point due_{};
};

// Automatic answers to other users: at most one per sender in a window, and at most `total` in any
// window, the rest dropped. It remembers only the answers of the last window, so what it keeps never
// exceeds `total` entries however many senders ask.
class TReplyBudget {
public:
    TReplyBudget(std::chrono::milliseconds window, std::size_t total) : window_(window), total_(total) {}

    // True when an answer to sender may go now; it is then counted.
    bool take(std::string_view sender, VortexClock::time_point now);
    std::size_t remembered() const { return recent_.size(); }
    void clear() { recent_.clear(); }

private:
    struct Answer {
        VortexClock::time_point at;
        std::string sender; // folded to upper case, as nicknames compare
    };
    std::chrono::milliseconds window_;
    std::size_t total_;
    std::deque<Answer> recent_; // oldest first
};
