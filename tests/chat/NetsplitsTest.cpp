// Which quits and joins fold into a netsplit's or a netjoin's line, and what the line says.
#include "chat/Netsplits.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

using namespace std::chrono_literals;

TEST(NetsplitServers, TwoServerNamesAndNothingElse)
{
    struct Case {
        std::string reason;
        std::optional<std::pair<std::string, std::string>> servers;
    };
    const Case cases[] = {
        {"hub.test leaf.test", {{"hub.test", "leaf.test"}}},
        {"a.test b.test", {{"a.test", "b.test"}}},                 // ngircd
        {"irc2a.test irc2b.test", {{"irc2a.test", "irc2b.test"}}}, // irc2
        {"*.net *.split", {{"*.net", "*.split"}}},                 // ircu, servers hidden
        {"irc-1.eu.example_net.org irc2.us.example.org",
         {{"irc-1.eu.example_net.org", "irc2.us.example.org"}}},
        {"Quit: a.test b.test", std::nullopt}, // what a user's own reason looks like on most servers
        {"Ping timeout", std::nullopt},
        {"Read error: Connection reset by peer", std::nullopt},
        {"hub.test", std::nullopt},
        {"hub.test leaf", std::nullopt}, // a server name has a dot
        {"hub.test  leaf.test", std::nullopt},
        {"hub.test leaf.test later", std::nullopt},
        {" hub.test leaf.test", std::nullopt},
        {"hub.test leaf.test ", std::nullopt},
        {"hub.test HUB.TEST", std::nullopt}, // one server cannot split from itself
        {".hub.test leaf.test", std::nullopt},
        {"hub..test leaf.test", std::nullopt},
        {"hub.test leaf.test.", std::nullopt},
        {"hub.test leaf/test", std::nullopt},
        {"bob@hub.test leaf.test", std::nullopt},
        {"hub.test l\xC3\xA9\x61\x66.test", std::nullopt},
        {std::string(101, 'a') + ".x b.test", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = NetsplitServers(c.reason);
        ASSERT_EQ(got.has_value(), c.servers.has_value()) << c.reason;
        if (!got) continue;
        EXPECT_EQ(got->near, c.servers->first) << c.reason;
        EXPECT_EQ(got->far, c.servers->second) << c.reason;
    }
}

TEST(NetFoldLine, ServersCountAndTheFirstNicknames)
{
    struct Case {
        bool netjoin;
        std::size_t count;
        std::vector<std::string> first;
        QString line;
    };
    const Case cases[] = {
        {false, 1, {"bob"}, "* Netsplit a.test <-> b.test, 1 quit: bob"},
        {false, 3, {"amy", "bob", "cid"}, "* Netsplit a.test <-> b.test, 3 quit: amy, bob, cid"},
        {true, 2, {"amy", "caf\xE9"}, QString::fromUtf8("* Netjoin a.test <-> b.test, 2 back: amy, café")},
        {false, 2500, {"u0", "u1"}, "* Netsplit a.test <-> b.test, 2,500 quit: u0, u1 and 2,498 more"},
        {true, 1234567, {"u0"}, "* Netjoin a.test <-> b.test, 1,234,567 back: u0 and 1,234,566 more"},
    };
    for (const Case& c : cases) {
        const TNetFold fold{1, c.netjoin, "a.test", "b.test", c.count, c.first};
        EXPECT_EQ(NetFoldLine(fold), c.line);
    }
    EXPECT_EQ(GroupedCount(0), "0");
    EXPECT_EQ(GroupedCount(999), "999");
    EXPECT_EQ(GroupedCount(1000), "1,000");
}

// One lobby's events in order, each with what the display makes of it: an ordinary line, or a fold
// (named by the order in which folds began) that it starts or joins.
TEST(Netsplits, QuitsCloseTogetherFoldAndTheSameUsersComingBackFoldAgain)
{
    enum Kind { Quit, Join, CloseQuiet };
    struct Step {
        Kind kind;
        std::string nick, reason;
        std::chrono::milliseconds at;
        int fold; // -1: an ordinary line; for CloseQuiet the number of folds that end
        bool fresh = false;
    };
    const Step steps[] = {
        {Quit, "amy", "Quit: bye", 0ms, -1},
        {Quit, "bob", "hub.test leaf.test", 10ms, 0, true},
        {Quit, "Cid", "hub.test leaf.test", 11ms, 0},
        {Quit, "dan", "*.net *.split", 12ms, 1, true}, // another split at the same time
        {Quit, "eve", "Ping timeout", 13ms, -1},
        {Quit, "fay", "hub.test leaf.test", 4000ms, 0},  // within the gap of the last quit
        {Join, "amy", "", 4500ms, -1},                   // she quit on her own
        {CloseQuiet, "", "", 8000ms, 1},                 // *.net's quits have gone quiet
        {Quit, "gus", "*.net *.split", 8100ms, 2, true}, // so a new line
        {Join, "cid", "", 9500ms, 3, true},              // nicknames compare ignoring case
        {Join, "bob", "", 9600ms, 3},
        {Join, "bob", "", 9700ms, -1}, // back already
        {Join, "zed", "", 9800ms, -1},
        {CloseQuiet, "", "", 20000ms, 3}, // fay's split, gus's, the netjoin
        {Join, "fay", "", 30000ms, 4, true},
        {Join, "dan", "", 16min + 13ms, -1}, // too long after the split to be its return
    };
    TNetsplits splits;
    const VortexClock::time_point t0{};
    std::vector<std::shared_ptr<const TNetFold>> folds;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.nick + " at " + std::to_string(s.at.count()));
        if (s.kind == CloseQuiet) {
            EXPECT_EQ(splits.closeQuiet(t0 + s.at).size(), std::size_t(s.fold));
            continue;
        }
        const auto v =
            s.kind == Quit ? splits.quit(s.nick, s.reason, t0 + s.at) : splits.join(s.nick, t0 + s.at);
        if (s.fold < 0) {
            EXPECT_FALSE(v.fold);
            continue;
        }
        ASSERT_TRUE(v.fold);
        EXPECT_EQ(v.fresh, s.fresh);
        if (s.fresh) {
            ASSERT_EQ(folds.size(), std::size_t(s.fold));
            folds.push_back(v.fold);
        }
        EXPECT_EQ(v.fold, folds.at(std::size_t(s.fold)));
    }
    ASSERT_EQ(folds.size(), 5u);
    EXPECT_EQ(NetFoldLine(*folds[0]), "* Netsplit hub.test <-> leaf.test, 3 quit: bob, Cid, fay");
    EXPECT_EQ(NetFoldLine(*folds[1]), "* Netsplit *.net <-> *.split, 1 quit: dan");
    EXPECT_EQ(NetFoldLine(*folds[2]), "* Netsplit *.net <-> *.split, 1 quit: gus");
    EXPECT_EQ(NetFoldLine(*folds[3]), "* Netjoin hub.test <-> leaf.test, 2 back: cid, bob");
    EXPECT_EQ(NetFoldLine(*folds[4]), "* Netjoin hub.test <-> leaf.test, 1 back: fay");
    std::set<std::uint64_t> ids;
    for (const auto& f : folds)
        ids.insert(f->id);
    EXPECT_EQ(ids.size(), folds.size()) << "every fold has an id of its own";
    EXPECT_TRUE(splits.reset().empty()) << "every fold had ended";
}

TEST(Netsplits, ABigSplitNamesTenAndRemembersWithinBounds)
{
    TNetsplits splits;
    const VortexClock::time_point t0{};
    std::shared_ptr<const TNetFold> fold;
    for (int i = 0; i < 25000; ++i)
        fold = splits.quit("u" + std::to_string(i), "hub.test leaf.test", t0).fold;
    ASSERT_TRUE(fold);
    EXPECT_EQ(NetFoldLine(*fold),
              "* Netsplit hub.test <-> leaf.test, 25,000 quit: u0, u1, u2, u3, u4, u5, u6, "
              "u7, u8, u9 and 24,990 more");
    // Users past the bound are shown but not waited for.
    EXPECT_TRUE(splits.join("u19999", t0 + 1s).fold);
    EXPECT_FALSE(splits.join("u20000", t0 + 1s).fold);
    // The oldest split is forgotten when too many follow each other.
    for (std::size_t k = 0; k < TNetsplits::MaxSplits; ++k)
        EXPECT_TRUE(
            splits.quit("v" + std::to_string(k), "s" + std::to_string(k) + ".test far.test", t0 + 2s).fold);
    EXPECT_FALSE(splits.join("u1", t0 + 3s).fold);
    EXPECT_TRUE(splits.join("v0", t0 + 3s).fold);
    EXPECT_EQ(splits.reset().size(), TNetsplits::MaxSplits + 1) << "four splits' quits and one netjoin open";
    EXPECT_TRUE(splits.empty());
}
