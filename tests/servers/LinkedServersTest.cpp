// Two linked ngircd servers: users on each see each other; stopping one gives the other's users a QUIT
// per lost user, and starting it again on the same port relinks.
#include "support/TestIrcServer.h"
#include "support/TestLineClient.h"

#include <gtest/gtest.h>

namespace {
TestIrcServerOptions quickRelink()
{
    TestIrcServerOptions o;
    o.connectRetry = 1;
    return o;
}
} // namespace

TEST(LinkedServers, NetsplitAndNetjoin)
{
    auto [a, b] = TestIrcServer::linkedPair(quickRelink());
    ASSERT_TRUE(a->waitLinked("b.test")) << a->log() << b->log();

    TestLineClient alice(a->port()), bob(b->port());
    ASSERT_TRUE(alice.registerAs("alice"));
    ASSERT_TRUE(bob.registerAs("bob"));
    alice.send("JOIN #Kestrune");
    ASSERT_TRUE(alice.waitFor(" 366 alice #Kestrune "));
    bob.send("JOIN #Kestrune");
    ASSERT_TRUE(bob.waitFor(" 366 bob #Kestrune "));
    EXPECT_TRUE(alice.waitFor(":bob!~bob@127.0.0.1 JOIN :#Kestrune")) << alice.dump().toStdString();
    // Alice's join crosses the link on its own time: bob finds her in the names or sees her join.
    EXPECT_TRUE(WaitFor([&] {
        return bob.lines().value(bob.indexOf(" 353 bob ")).contains("alice") ||
               bob.hasLine(":alice!~alice@127.0.0.1 JOIN :#Kestrune");
    })) << bob.dump().toStdString();
    bob.send("PRIVMSG #Kestrune :across the link");
    EXPECT_TRUE(alice.waitFor(":bob!~bob@127.0.0.1 PRIVMSG #Kestrune :across the link"));

    // Netsplit: b goes away; alice hears bob quit with the two servers' names (hers first).
    b->stop();
    EXPECT_TRUE(alice.waitFor(":bob!~bob@127.0.0.1 QUIT :a.test b.test")) << alice.dump().toStdString();
    EXPECT_TRUE(bob.waitClosed());
    EXPECT_FALSE(alice.closed());

    // Netjoin: b starts again on its port and dials a; a new user there sees alice in the channel.
    const std::size_t mark = a->log().size();
    b->restart();
    ASSERT_TRUE(a->waitLinked("b.test", 15000, mark)) << a->log();
    TestLineClient carol(b->port());
    ASSERT_TRUE(carol.registerAs("carol"));
    carol.send("JOIN #Kestrune");
    ASSERT_TRUE(carol.waitFor(" 366 carol #Kestrune "));
    EXPECT_TRUE(WaitFor([&] {
        return carol.lines().value(carol.indexOf(" 353 carol ")).contains("alice") ||
               carol.hasLine(":alice!~alice@127.0.0.1 JOIN :#Kestrune");
    })) << carol.dump().toStdString();
    EXPECT_TRUE(alice.waitFor(":carol!~carol@127.0.0.1 JOIN :#Kestrune")) << alice.dump().toStdString();
}

TEST(LinkedServers, TheWaitingSideComesBackAndIsDialedAgain)
{
    auto [a, b] = TestIrcServer::linkedPair(quickRelink());
    ASSERT_TRUE(b->waitLinked("a.test"));
    TestLineClient bob(b->port());
    ASSERT_TRUE(bob.registerAs("bob"));
    TestLineClient alice(a->port());
    ASSERT_TRUE(alice.registerAs("alice"));
    bob.send("JOIN #Kestrune");
    alice.send("JOIN #Kestrune");
    ASSERT_TRUE(bob.waitFor(":alice!~alice@127.0.0.1 JOIN :#Kestrune")) << bob.dump().toStdString();

    a->kill(); // as a crash: no goodbye to the peer
    EXPECT_TRUE(bob.waitFor(":alice!~alice@127.0.0.1 QUIT :b.test a.test")) << bob.dump().toStdString();
    const std::size_t mark = b->log().size();
    a->restart();
    EXPECT_TRUE(b->waitLinked("a.test", 20000, mark)) << b->log();
}
