// The query as the real Chocolate Doom answers it on loopback: a dedicated server nobody has joined,
// a host in its waiting screen, and a port where nothing listens; what we read is what the game's own
// -query prints.
#include "game/GameQuerier.h"
#include "support/LoopbackOnly.h"
#include "support/TestGameServer.h"
#include "support/WaitFor.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>

namespace {

TEST(GameQuery, TheRealGamesAnswersReadAsItsOwnQuerySaysThem)
{
    std::string why;
    ASSERT_TRUE(OnlyLoopback(why)) << "this test starts game servers: " << why;
    TestGameServer dedicated(23461,
                             {"-dedicated", "-privateserver", "-servername", OpenGameServerName("abc123")});
    TestGameServer host(23462,
                        {"-iwad", kFreedoom2, "-server", "-privateserver", "-servername", "LAN party"});

    TGameQuerier querier;
    std::map<std::string, OpenGameProbe> probes;
    QObject::connect(&querier, &TGameQuerier::probed,
                     [&](const std::string& key, const OpenGameProbe& p) { probes[key] = p; });
    querier.probe("dedicated", "127.0.0.1", dedicated.port());
    querier.probe("host", "127.0.0.1", host.port());
    querier.probe("nobody", "127.0.0.1", 23463);
    // An address from an advert reaches one computer or none: no probe goes to a whole network.
    querier.probe("everyone", "255.255.255.255", dedicated.port());
    querier.probe("a group", "239.255.255.250", dedicated.port());
    EXPECT_FALSE(querier.probing("everyone") || querier.probing("a group"));
    querier.probe("host", "127.0.0.1", host.port()); // under way: no second round
    EXPECT_TRUE(querier.probing("host"));
    ASSERT_TRUE(WaitFor([&] { return probes.size() == 5; }, 15000)) << host.log();
    EXPECT_FALSE(probes["everyone"].reply || probes["a group"].reply);
    EXPECT_FALSE(querier.probing("host"));

    const std::string version = ChocolateDoomVersion();
    ASSERT_FALSE(version.empty());

    const OpenGameProbe& d = probes["dedicated"];
    ASSERT_TRUE(d.reply) << dedicated.log();
    EXPECT_EQ(d.reply->Version, version);
    EXPECT_EQ(d.reply->State, 0);
    EXPECT_EQ(d.reply->Players, 0);
    EXPECT_EQ(d.reply->Mode, kModeUnknown);
    EXPECT_TRUE(SpeaksChocolateProtocol(*d.reply));
    EXPECT_EQ(OpenGameIdOf(d.reply->Description), "abc123");
    EXPECT_TRUE(d.ping);

    const OpenGameProbe& h = probes["host"];
    ASSERT_TRUE(h.reply) << host.log();
    EXPECT_EQ(h.reply->Players, 1);
    EXPECT_EQ(h.reply->MaxPlayers, 4);
    EXPECT_EQ(h.reply->Mode, kModeCommercial);
    EXPECT_EQ(h.reply->Mission, kMissionDoom2);
    EXPECT_TRUE(ReplyFitsIwad(*h.reply, "freedoom2.wad"));
    EXPECT_FALSE(ReplyFitsIwad(*h.reply, "freedoom1.wad"));
    ASSERT_TRUE(h.ping);
    EXPECT_GT(h.ping->count(), 0);

    EXPECT_FALSE(probes["nobody"].reply);
    EXPECT_FALSE(probes["nobody"].ping);

    // The game's own query of the same server: "<ping> <address> <players>/<max> (<game>) <name>".
    std::string out;
    ASSERT_EQ(testsupport::runToEnd({kChocolateDoom, "-query", "127.0.0.1:23462"}, out), 0) << out;
    EXPECT_NE(out.find("127.0.0.1:23462       1/4 (doom2) LAN party"), std::string::npos) << out;
    EXPECT_EQ(h.reply->Description, "LAN party");
}

} // namespace
