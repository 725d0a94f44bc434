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
// bucket's due time on by its cost, and a line may go while that time is less than the credit ahead
// of now). Servers count commands this way. Measured with their shipped settings (bench/irc-flood):
// ngircd takes 3 lines of a burst at once and then about 3 a second (WHO #channel one a second);
// inspircd 10 at once and then one a second, closing a link whose unread lines pass 8 KiB; ircd-hybrid
// 5 channel messages at once and then one a second (2 a second fall behind), 10 private notices at
// once (it drops the rest without a word), and it closes a link whose unread lines pass 2,560 bytes.
// Five at once and then one every 1.1 s stays inside all three, and refills slower than any of them
// forgets.
//
// Bytes count too. What each family lets wait unread, measured with long lines written at once
// (bench/irc-flood): ircu drops a client past 1,024 bytes ("Excess Flood"), ircd-hybrid between 3.8
// and 5.7 KB, irc2 past 8,000 (and past about 6 KB once more arrives: "EOF From Client"), inspircd
// past 8 KiB ("RecvQ exceeded"); ngircd only slows down. So whatever the server, a burst holds at most
// BurstBytes (three 255-character lines; five invitations would not fit), refilled at BurstBytes per
// interval. And the older daemons charge for length: ircu 2 s plus 1 s per 120 bytes of each line,
// irc2 1 s plus 1 s per 100 bytes plus 1 s per target, each reading while a client owes less than
// 10 s (both keep up with a 255-character line every 4 s, and fall behind at one every 3 s). For them
// a line costs Interval plus its bytes at BytesPerSecond, against a credit that leaves a second for
// their whole-second clocks. The others take such lines at one a second.
class TOutputPacer {
public:
    struct Settings {
        int Burst = 5;
        std::chrono::milliseconds Interval{1100};
        std::size_t BurstBytes = 900;
        // 0: length costs nothing.
        double BytesPerSecond = 0;
        // How far ahead of now the costs may run; 0: a burst of Burst lines.
        std::chrono::milliseconds Credit{0};
    };

    // A full burst is allowed again.
    void reset() { due_ = bytesDue_ = {}; }
    // Whether a line of `bytes` (CR LF included) may go now.
    bool mayGo(VortexClock::time_point now, const Settings& s, std::size_t bytes) const
    {
        return now >= nextAt(s, bytes);
    }
    // When a line of `bytes` may go.
    VortexClock::time_point nextAt(const Settings& s, std::size_t bytes) const;
    // One line of `bytes` went on its turn.
    void sent(VortexClock::time_point now, const Settings& s, std::size_t bytes);

private:
    static VortexClock::duration credit(const Settings& s);
    static VortexClock::duration cost(const Settings& s, std::size_t bytes);
    static VortexClock::duration burstCost(const Settings& s, std::size_t bytes);
    VortexClock::time_point due_{};      // when the server has worked off what we sent
    VortexClock::time_point bytesDue_{}; // when the last burst's bytes count as read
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
