// A server stopped with SIGSTOP keeps its connections but answers nothing, as a lagging server;
// SIGCONT brings the answers, in order. A stopped and restarted server takes clients on the same port.
#include "support/TestIrcServer.h"
#include "support/TestLineClient.h"

#include <csignal>
#include <gtest/gtest.h>

TEST(Lag, StoppedServerIsSilentAndAnswersAfterContinue)
{
    TestIrcServer server;
    TestLineClient c(server.port());
    ASSERT_TRUE(c.registerAs("alice"));
    c.send("PING :before");
    ASSERT_TRUE(c.waitFor("PONG irc1.test :before"));

    server.pause();
    c.send("PING :during1");
    c.send("PING :during2");
    EXPECT_FALSE(c.waitFor(":during1", 1500)) << c.dump().toStdString();
    EXPECT_FALSE(c.closed());

    server.resume();
    ASSERT_TRUE(c.waitFor(":during2")) << c.dump().toStdString();
    EXPECT_LT(c.indexOf(":during1"), c.indexOf(":during2"));
    EXPECT_FALSE(c.closed());
}

TEST(Lag, RestartTakesClientsOnTheSamePort)
{
    TestIrcServer server;
    const std::uint16_t port = server.port();
    TestLineClient before(port);
    ASSERT_TRUE(before.registerAs("alice"));
    server.stop();
    EXPECT_TRUE(before.waitClosed());
    TestLineClient refused(port);
    EXPECT_TRUE(refused.waitClosed());
    EXPECT_FALSE(refused.waitReady(100));

    server.restart();
    EXPECT_EQ(server.port(), port);
    TestLineClient after(port);
    EXPECT_TRUE(after.registerAs("alice")) << after.dump().toStdString() << server.log();
}

TEST(Lag, APausedServerStillStopsAndLeavesNoProcess)
{
    TestIrcServer server;
    const pid_t pid = server.pid();
    ASSERT_GT(pid, 0);
    server.pause();
    server.stop(); // a stopped process acts on SIGTERM only once continued; the fixture does that
    EXPECT_FALSE(server.running());
    EXPECT_NE(::kill(pid, 0), 0); // gone and reaped, not left as a zombie
}
