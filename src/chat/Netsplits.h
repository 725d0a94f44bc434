#pragma once
// Netsplits folded for the display. When the link between two servers breaks, each side reports every
// user behind the other as a QUIT whose reason is the two servers' names ("hub.test leaf.test", or
// "*.net *.split" where the network hides its servers). Thousands of quit lines would push the whole
// conversation out of the display: the quits of one split make one line, and the joins of the same
// users when the link comes back make one more. The lists follow every user as before; only the
// display folds.

#include "irc/VortexLink.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The two server names of a netsplit's quit reason: two names of a server's shape (letters, digits,
// '-', '_', '*', dots between them), different from each other, one blank between them and nothing
// else. Nothing for any other reason ("Quit: a.b c.d", "Ping timeout").
struct TSplitServers {
    std::string_view near, far;
};
std::optional<TSplitServers> NetsplitServers(std::string_view reason);

// One folded line: the quits of a split, or the joins of its users coming back.
struct TNetFold {
    std::uint64_t id = 0; // never reused, so a line of a fold that has ended is never taken for another
    bool netjoin = false;
    std::string near, far;
    std::size_t count = 0;
    std::vector<std::string> first; // the first nicknames, in the order they came
};
// "* Netsplit hub.test <-> leaf.test, 2,500 quit: ann, bob, ... and 2,490 more"; for a netjoin
// "* Netjoin hub.test <-> leaf.test, 2,500 back: ...". Each nickname is decoded on its own.
QString NetFoldLine(const TNetFold& fold);
// 2500 as "2,500".
std::string GroupedCount(std::size_t n);

class TNetsplits {
public:
    // Quits (and joins) of one fold follow each other within this; a later one starts a line of its own.
    static constexpr std::chrono::seconds FoldGap{5};
    // How long after a split its users' joins still count as their return.
    static constexpr std::chrono::minutes Remembered{15};
    // Nicknames a line names before "and N more".
    static constexpr std::size_t ShownNicks = 10;
    // Bounds on what is remembered for netjoins: splits, and users per split.
    static constexpr std::size_t MaxSplits = 4;
    static constexpr std::size_t MaxUsersPerSplit = 20000;

    struct Verdict {
        // Null: an ordinary line. The fold lives on while its line may still be rewritten, even after
        // this forgets it.
        std::shared_ptr<const TNetFold> fold;
        bool fresh = false; // the fold's first event: its line is new
    };
    // A user quit: folded when the reason has the netsplit shape.
    Verdict quit(std::string_view nick, std::string_view reason, VortexClock::time_point now);
    // A user joined: folded when a remembered split took that nickname.
    Verdict join(std::string_view nick, VortexClock::time_point now);
    // The folds whose last event is longer ago than FoldGap; they take no more events. Their lines are
    // final.
    std::vector<std::uint64_t> closeQuiet(VortexClock::time_point now);
    // Every fold ended, nothing remembered (the connection ended, the display was cleared).
    std::vector<std::uint64_t> reset();
    bool empty() const { return splits_.empty(); }
    bool anyOpen() const;

private:
    struct Split {
        std::shared_ptr<TNetFold> quits, joins;
        std::string reason; // as it came
        bool quitsOpen = true, joinsOpen = false;
        VortexClock::time_point lastQuit, lastJoin;
        std::unordered_set<std::string> away; // folded nicknames of the users still away
    };
    void forget(VortexClock::time_point now);
    static Verdict add(const std::shared_ptr<TNetFold>& fold, bool fresh, std::string_view nick);

    std::deque<Split> splits_; // oldest first
    std::uint64_t nextId_ = 1;
};
