// ircd-hybrid from its unpacked package, with the shipped limits: test clients from 127.0.0.1 get in
// (no ident, several per address, quick reconnects), host look-ups end at once at the fixture's stub.
#include "support/TestHybrid.h"
#include "support/TestLineClient.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(HybridServer, RegistersClientsFromOneAddress)
{
    TestHybrid server;
    // More than the shipped two per address, each right after the other.
    std::vector<std::unique_ptr<TestLineClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<TestLineClient>(server.port()));
        ASSERT_TRUE(clients.back()->registerAs(QString("user%1").arg(i)))
            << clients.back()->dump().toStdString() << server.log();
    }
    const TestLineClient& first = *clients.front();
    EXPECT_TRUE(first.hasLine(":hybrid.test 001 user0 ")) << first.dump().toStdString();
    // No identd: the user name carries the mark, and the host is the address.
    EXPECT_TRUE(first.hasLine("user0!~user0@127.0.0.1")) << first.dump().toStdString();
    EXPECT_TRUE(first.hasLine("*** Couldn't look up your hostname")) << first.dump().toStdString();
    EXPECT_GE(server.dnsQuestions(), 1); // the stub answered, so nothing waited for a resolver
    // The user's own mode comes through the usual MODE line.
    EXPECT_TRUE(clients[1]->waitFor("MODE user1 :+i")) << clients[1]->dump().toStdString();

    // Reconnecting at once is let in (the throttle is off by default).
    clients.pop_back();
    TestLineClient again(server.port());
    EXPECT_TRUE(again.registerAs("user3")) << again.dump().toStdString();
}

TEST(HybridServer, ShippedThrottleTurnsAwayAQuickSecondConnection)
{
    TestHybridOptions o;
    o.keepThrottle = true;
    TestHybrid server(o);
    TestLineClient first(server.port());
    ASSERT_TRUE(first.registerAs("first")) << first.dump().toStdString() << server.log();
    TestLineClient second(server.port());
    ASSERT_TRUE(second.waitClosed()) << second.dump().toStdString();
    EXPECT_TRUE(second.hasLine("throttled")) << second.dump().toStdString();
    EXPECT_FALSE(second.hasLine(" 001 "));
}

TEST(HybridServer, ShippedFloodLimitsAreInForce)
{
    TestHybrid server;
    TestLineClient c(server.port());
    ASSERT_TRUE(c.registerAs("flooder")) << c.dump().toStdString();
    // The shipped recvq is 2560 bytes: 100 long lines at once overflow it and end the connection.
    QByteArray burst;
    for (int i = 0; i < 100; ++i)
        burst += "PRIVMSG flooder :" + QByteArray(400, 'x') + "\r\n";
    c.socket().write(burst);
    ASSERT_TRUE(c.waitClosed(15000)) << c.dump().toStdString();
    EXPECT_TRUE(c.hasLine("Excess Flood")) << c.dump().toStdString();
}
