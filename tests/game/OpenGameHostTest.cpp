// The host's side of an open game on its own: when the lobby hears what, who gets a seat, who an
// answer, and how a refused line is stood in for.
#include "game/OpenGameHost.h"
#include "game/HostPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace std::chrono_literals;
using Clock = OpenGameHost::Clock;

const Clock::time_point t0 = Clock::time_point{} + 1000h;
constexpr std::size_t kPrefix = 30;

TGameAdvert Game(int wanted)
{
    TGameAdvert a;
    a.Id = "c0ffee";
    a.Wanted = wanted;
    a.IWAD = "freedoom2.wad";
    a.IWADChecksum = "ISUM";
    a.GameType = "Cooperative";
    a.Skill = 3;
    a.Warp = "01";
    a.ExeChecksum = "ESUM";
    a.HostAddr = "127.0.0.1";
    a.HostPort = "2342";
    a.Ttl = 660;
    return a;
}

TQueryReply Waiting(int players)
{
    return {"Chocolate Doom 3.0.0", 0, static_cast<std::uint8_t>(players), 4, 2, 1, "Kestrune game c0ffee",
            {"CHOCOLATE_DOOM_0"}};
}

struct Sent {
    std::string to;
    TGameAdvert advert;
};

// Every advert the host hands out by `until`, checking each step the way a timer would.
std::vector<Sent> Advance(OpenGameHost& host, Clock::time_point& now, Clock::time_point until)
{
    std::vector<Sent> out;
    while (true) {
        for (const HostLine& line : host.take(now, kPrefix)) {
            const auto advert = DecodeGameAdvert(line.text);
            EXPECT_TRUE(advert) << line.text;
            if (advert) out.push_back({line.to, *advert});
        }
        const auto next = host.nextDue();
        if (!next || *next > until) break;
        now = std::max(now, *next);
    }
    now = until;
    return out;
}

TEST(OpenGameHost, TheLobbyHearsOnStartOnSeatChangesAndEveryFiveMinutes)
{
    OpenGameHost host(Game(3), "hoster", true, {}, t0);
    Clock::time_point now = t0;
    // Nothing before the server is up: the seats are not known yet.
    EXPECT_TRUE(Advance(host, now, t0 + 5s).empty());

    now = t0;
    EXPECT_FALSE(host.serverAnswered(Waiting(1), now));
    auto sent = Advance(host, now, t0 + 6s);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, "#Kestrune");
    EXPECT_EQ(sent[0].advert.Joined, 1);
    EXPECT_EQ(sent[0].advert.Wanted, 3);
    EXPECT_EQ(sent[0].advert.Version, "Chocolate Doom 3.0.0");
    EXPECT_EQ(sent[0].advert.Players, "hoster");

    // Players come 10 s and 20 s after Start: the lobby hears of them 30 s after the last advert, not
    // at once, both in one advert.
    now = t0 + 10s;
    host.serverAnswered(Waiting(2), now);
    now = t0 + 20s;
    host.serverAnswered(Waiting(3), now);
    EXPECT_TRUE(Advance(host, now, t0 + 29s).empty());
    sent = Advance(host, now, t0 + 31s);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].advert.Joined, 3);
    EXPECT_EQ(sent[0].advert.State, TAdvertState::Full);

    // The same answer again changes nothing; then the five-minute refresh.
    host.serverAnswered(Waiting(3), now);
    EXPECT_TRUE(Advance(host, now, t0 + 329s).empty());
    sent = Advance(host, now, t0 + 331s);
    ASSERT_EQ(sent.size(), 1u);

    // The game leaves its waiting screen: the host ends the advert, once, and nothing follows.
    EXPECT_TRUE(host.serverAnswered({"Chocolate Doom 3.0.0", 1, 3, 4, 2, 1, "", {}}, now));
    const auto end = host.end(TGameEndWhy::Started);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, (HostLine{"#Kestrune", "krGEnd: -id c0ffee -why started"}));
    EXPECT_FALSE(host.end(TGameEndWhy::Cancelled));
    EXPECT_FALSE(host.nextDue());
    EXPECT_TRUE(Advance(host, now, now + 1h).empty());
}

TEST(OpenGameHost, NewcomersAreAnsweredPrivatelyInTheSlotOfTheHostsRank)
{
    OpenGameHost host(Game(4), "hoster", true, {}, t0);
    Clock::time_point now = t0;
    host.serverAnswered(Waiting(1), now);
    ASSERT_EQ(Advance(host, now, t0 + 1s).size(), 1u);

    struct Ask {
        const char* nick;
        double random;
        std::size_t rank;
        std::chrono::milliseconds at; // when the answer is due after the question
    };
    // Half a second, a quarter second for each host before this one, and a place within the quarter.
    const Ask asks[] = {{"early", 0.0, 0, 500ms}, {"middle", 0.5, 4, 1625ms}, {"late", 0.5, 17, 4875ms}};
    const Clock::time_point asked = now;
    for (const Ask& a : asks)
        host.whoAsked(a.nick, asked, a.random, a.rank);
    // The same newcomer asking again, or within the minute, gets one answer.
    host.whoAsked("EARLY", asked, 0.9);
    for (const Ask& a : asks) {
        auto sent = Advance(host, now, asked + a.at - 1ms);
        EXPECT_TRUE(sent.empty()) << a.nick;
        sent = Advance(host, now, asked + a.at);
        ASSERT_EQ(sent.size(), 1u) << a.nick;
        EXPECT_EQ(sent[0].to, a.nick);
        EXPECT_EQ(sent[0].advert.Id, "c0ffee");
    }
    host.whoAsked("early", now, 0.0);
    EXPECT_TRUE(Advance(host, now, asked + 59s).empty());
    host.whoAsked("early", asked + 61s, 0.0);
    EXPECT_EQ(Advance(host, now, asked + 62s).size(), 1u);

    // Answers waiting when the lobby hears the advert anyway are not sent again.
    host.whoAsked("newcomer", now, 0.999);
    host.serverAnswered(Waiting(2), now);
    const auto sent = Advance(host, now, now + 10s);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, "#Kestrune");
}

// Some servers drop a ninth line to one target within a second, counted over every sender: however
// the random places fall, twenty hosts answering one newcomer never come near that.
TEST(OpenGameHost, TwentyHostsNeverBunchTheirAnswersAtOneAsker)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.0, 1.0);
    std::size_t most = 0;
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<Clock::time_point> arrivals;
        for (std::size_t rank = 0; rank < 20; ++rank) {
            OpenGameHost host(Game(4), "host" + std::to_string(rank), true, {}, t0);
            host.serverAnswered(Waiting(1), t0);
            ASSERT_EQ(host.take(t0, kPrefix).size(), 1u); // its advert to the lobby
            host.whoAsked("newcomer", t0 + 1s, place(random), rank);
            const auto due = host.nextDue();
            ASSERT_TRUE(due);
            const auto lines = host.take(*due, kPrefix);
            ASSERT_EQ(lines.size(), 1u);
            ASSERT_EQ(lines[0].to, "newcomer");
            arrivals.push_back(*due);
        }
        std::sort(arrivals.begin(), arrivals.end());
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            std::size_t within = 0;
            for (std::size_t j = i; j < arrivals.size() && arrivals[j] - arrivals[i] < 1s; ++j)
                ++within;
            most = std::max(most, within);
        }
    }
    EXPECT_LE(most, 5u);
}

TEST(OpenGameHost, SeatsArePromisedUntilThePlayersAreIn)
{
    // Three wanted: the host and one invited player hold two, so one seat is free.
    OpenGameHost host(Game(3), "hoster", true, {"invited"}, t0);
    Clock::time_point now = t0;
    host.serverAnswered(Waiting(1), now);
    EXPECT_FALSE(host.full());

    struct Step {
        const char* nick;
        const char* id;
        std::optional<TSeatRefusal> answer;
    };
    const Step steps[] = {
        {"alice", "c0ffee", std::nullopt},            // the free seat
        {"bob", "c0ffee", TSeatRefusal::Full},        // none left
        {"ALICE", "c0ffee", std::nullopt},            // asked again: still hers
        {"bob", "beef00", TSeatRefusal::UnknownGame}, // another game
    };
    for (const Step& s : steps)
        EXPECT_EQ(host.joinAsked(s.nick, s.id, now), s.answer) << s.nick;
    EXPECT_TRUE(host.full());
    EXPECT_EQ(host.advert().State, TAdvertState::Full);

    // The invited player declines: a seat is free again, and the lobby hears it is open.
    host.answered("invited", TGameAnswerKind::Declined, now);
    EXPECT_FALSE(host.full());
    EXPECT_EQ(host.joinAsked("bob", "c0ffee", now), std::nullopt);
    // alice is on her way; when the server counts a second player, her seat is the one used up.
    host.answered("alice", TGameAnswerKind::Joined, now);
    host.serverAnswered(Waiting(2), now);
    EXPECT_EQ(host.joined(), 2);
    EXPECT_EQ(host.promised(), 1u);
    EXPECT_EQ(host.advert().Players, "hoster alice");
    host.renamed("alice", "alicia");
    EXPECT_EQ(host.advert().Players, "hoster alicia");

    // bob never comes: a minute later his seat is free.
    Advance(host, now, t0 + 61s);
    EXPECT_EQ(host.promised(), 0u);
    EXPECT_FALSE(host.full());

    EXPECT_TRUE(host.end(TGameEndWhy::Cancelled));
    EXPECT_EQ(host.joinAsked("carol", "c0ffee", now), TSeatRefusal::Closed);
}

TEST(OpenGameHost, ARefusedPrivateAnswerBecomesOneAdvertToTheLobby)
{
    OpenGameHost host(Game(4), "hoster", false, {}, t0);
    Clock::time_point now = t0;
    host.serverAnswered(Waiting(0), now);
    ASSERT_EQ(Advance(host, now, t0 + 1s).size(), 1u);

    // 707 for one asker: one advert to the lobby, 30 s after the last one; a second 707 meanwhile
    // does not bring another.
    host.sendRefused("asker", t0 + 5s);
    host.sendRefused("other", t0 + 6s);
    auto sent = Advance(host, now, t0 + 40s);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, "#Kestrune");
    EXPECT_EQ(sent[0].advert.Players, ""); // a dedicated host plays no seat

    // The lobby refuses our notices: only askers hear of the game, and nobody of its end.
    host.sendRefused("#KESTRUNE", now);
    host.whoAsked("asker2", now, 0.0);
    sent = Advance(host, now, now + 600s);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, "asker2");
    EXPECT_FALSE(host.end(TGameEndWhy::Quit));
}

TEST(OpenGameHost, AnAdvertFitsOneLineForEveryTarget)
{
    TGameAdvert game = Game(4);
    for (int i = 0; i < 12; ++i)
        game.PWADs.push_back({"longish-pwad-" + std::to_string(i) + ".wad", std::string(32, 'A')});
    game.PWADCount = game.PWADs.size();
    OpenGameHost host(game, "hoster", true, {}, t0);
    host.serverAnswered(Waiting(1), t0);
    std::vector<HostLine> lines = host.take(t0, 100);
    const std::string longNick(30, 'n');
    host.whoAsked(longNick, t0, 0.0);
    for (HostLine& line : host.take(t0 + 1s, 100))
        lines.push_back(std::move(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].to, longNick);
    for (const HostLine& line : lines) {
        EXPECT_LE(RelayedNoticeLength(100, line.to, line.text), kIrcLineLimit) << line.text;
        const auto advert = DecodeGameAdvert(line.text);
        ASSERT_TRUE(advert);
        EXPECT_EQ(advert->PWADCount, 12u);
    }
}

} // namespace
