// Twenty open games and ten newcomers against the server families whose flood rules bite hardest,
// with their shipped settings: inspircd (fakelag, and a closed link past its unread limit) and
// ircd-hybrid (which also drops, without a word, a ninth line to one target within a second counted
// over all senders). Every program is a whole window; each host's game server is a small one of the
// test's that answers the game's query on loopback. Nobody is disconnected, and every newcomer's list
// holds every game: no answer was lost.
#include "OpenGamesLobby.h"
#include "support/TestHybrid.h"
#include "support/TestInspircd.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kHosts = 20;
constexpr int kNewcomers = 10;

void RunOpenGamesFlood(const std::string& family, std::uint16_t port, const std::function<std::string()>& log)
{
    std::vector<std::unique_ptr<Player>> hosts, newcomers;
    Arrive(hosts, port, "host", kHosts);
    ASSERT_TRUE(WaitFor(
        [&] { return std::all_of(hosts.begin(), hosts.end(), [](auto& h) { return h->inLobby(); }); }, 30000))
        << family << " " << log();

    std::vector<std::unique_ptr<WaitingServer>> servers;
    for (int i = 0; i < kHosts; ++i) {
        Player& h = *hosts[static_cast<std::size_t>(i)];
        servers.push_back(std::make_unique<WaitingServer>(Id(i)));
        OpenFakeGame(h, i, *servers.back());
        THostTab& tab = h.window->host();
        ASSERT_TRUE(tab.hosting().hosting()) << h.dialogs.errors().join('\n').toStdString();
        WaitFor([] { return false; }, kArrivalMs);
    }
    // Every host hears the others' adverts: that list is what it keeps its answers apart by.
    ASSERT_TRUE(WaitFor(
        [&] {
            return std::all_of(hosts.begin(), hosts.end(), [](auto& h) { return h->games() == kHosts - 1; });
        },
        30000))
        << family;

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> joinedAt(kNewcomers, -1), fullAt(kNewcomers, -1);
    for (int i = 0; i < kNewcomers; ++i) {
        newcomers.push_back(std::make_unique<Player>(port, "newcomer" + std::to_string(i)));
        WaitFor(
            [&] {
                for (std::size_t n = 0; n < newcomers.size(); ++n) {
                    if (joinedAt[n] < 0 && newcomers[n]->inLobby()) joinedAt[n] = clock.elapsed();
                    if (fullAt[n] < 0 && newcomers[n]->games() == kHosts) fullAt[n] = clock.elapsed();
                }
                return false;
            },
            kArrivalMs);
    }
    const bool complete = WaitFor(
        [&] {
            for (std::size_t n = 0; n < newcomers.size(); ++n) {
                if (joinedAt[n] < 0 && newcomers[n]->inLobby()) joinedAt[n] = clock.elapsed();
                if (fullAt[n] < 0 && newcomers[n]->games() == kHosts) fullAt[n] = clock.elapsed();
            }
            return std::all_of(fullAt.begin(), fullAt.end(), [](qint64 t) { return t >= 0; });
        },
        60000);
    for (int n = 0; n < kNewcomers; ++n)
        EXPECT_EQ(newcomers[static_cast<std::size_t>(n)]->games(), std::size_t(kHosts))
            << family << " newcomer" << n;
    EXPECT_TRUE(complete) << family;
    // A little later everybody is still there.
    WaitFor([] { return false; }, 3000);
    for (auto* group : {&hosts, &newcomers})
        for (const auto& p : *group) {
            const TVortex& irc = p->window->session().irc();
            EXPECT_TRUE(irc.IsConnected()) << family << " " << irc.IrcOptions.MyNick;
            EXPECT_EQ(irc.ConnectionEnd(), TConnectionEnd{}) << family << " " << irc.IrcOptions.MyNick;
        }
    std::vector<qint64> waits;
    for (int n = 0; n < kNewcomers; ++n)
        if (joinedAt[n] >= 0 && fullAt[n] >= 0) waits.push_back(fullAt[n] - joinedAt[n]);
    std::sort(waits.begin(), waits.end());
    if (!waits.empty())
        std::printf("%s: %d open games, lobby joined to full list: median %lld ms, longest %lld ms\n",
                    family.c_str(), kHosts, static_cast<long long>(waits[waits.size() / 2]),
                    static_cast<long long>(waits.back()));
}

TEST(OpenGamesFlood, InspircdWithItsShippedClass)
{
    TestInspircd server;
    RunOpenGamesFlood("inspircd", server.port(), [&] { return server.log(); });
}

TEST(OpenGamesFlood, IrcdHybridWithItsShippedClass)
{
    TestHybrid server;
    RunOpenGamesFlood("ircd-hybrid", server.port(), [&] { return server.log(); });
}

} // namespace
