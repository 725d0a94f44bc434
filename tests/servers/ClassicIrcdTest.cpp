// irc2 and ircu as the fixtures run them: clients from one address get in, host look-ups end at the
// stub, each family writes its lines the way the program has to read them, and a linked pair splits
// when one of its servers dies.
#include "support/TestClassicIrcd.h"
#include "support/TestLineClient.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct FamilyCase {
    TestIrcdFamily family;
    const char* whoLine;   // the WHO reply of client0 to itself, after the channel (ircu hides its name)
    const char* splitQuit; // the reason a user of a lost server quits with, seen on the other
};

const FamilyCase kFamilies[] = {
    // irc2 puts its server id between the hop count and the realname.
    {TestIrcdFamily::Irc2, "~user0 127.0.0.1 irc2a.test user0 H :0 001A test client",
     "irc2b.test irc2a.test"},
    {TestIrcdFamily::Ircu, "~user0 127.0.0.1 *.undernet.org user0 H@ :0 test client", "*.net *.split"},
};

class ClassicIrcd : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(ClassicIrcd, RegistersClientsFromOneAddressWithoutLookUps)
{
    TestClassicIrcd server(GetParam().family);
    std::vector<std::unique_ptr<TestLineClient>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<TestLineClient>(server.port()));
        ASSERT_TRUE(clients.back()->registerAs(QString("user%1").arg(i)))
            << clients.back()->dump().toStdString() << server.log();
    }
    TestLineClient& first = *clients.front();
    EXPECT_TRUE(first.hasLine(QString::fromStdString(":" + server.name() + " 001 user0 ")))
        << first.dump().toStdString();
    first.send("JOIN #Kestrune");
    first.send("WHO #Kestrune");
    ASSERT_TRUE(first.waitFor(" 315 user0 ")) << first.dump().toStdString();
    EXPECT_TRUE(first.hasLine(QString(" 352 user0 #Kestrune ") + GetParam().whoLine))
        << first.dump().toStdString();
    if (GetParam().family == TestIrcdFamily::Irc2) {
        EXPECT_GE(server.dnsQuestions(), 1); // irc2 always asks; the stub answered at once
        EXPECT_TRUE(first.hasLine(" PENALTY ")) << first.dump().toStdString();
    } else {
        // ircu asks its clients a PING of its own before it welcomes them.
        const int ping = first.indexOf("PING :"), welcome = first.indexOf(" 001 user0 ");
        EXPECT_TRUE(ping >= 0 && ping < welcome) << first.dump().toStdString();
    }
}

TEST_P(ClassicIrcd, LinkedPairSplitsWhenOneServerDies)
{
    auto [a, b] = TestClassicIrcd::linkedPair(GetParam().family);
    ASSERT_TRUE(a->waitLinked()) << a->log() << b->log();
    TestLineClient onA(a->port()), onB(b->port());
    ASSERT_TRUE(onA.registerAs("alice")) << onA.dump().toStdString();
    ASSERT_TRUE(onB.registerAs("bob")) << onB.dump().toStdString();
    onA.send("JOIN #Kestrune");
    ASSERT_TRUE(onA.waitFor(" 366 alice #Kestrune "));
    onB.send("JOIN #Kestrune");
    ASSERT_TRUE(onA.waitFor(":bob!")) << onA.dump().toStdString();

    a->kill();
    ASSERT_TRUE(onB.waitFor(":alice!", 15000)) << onB.dump().toStdString();
    EXPECT_TRUE(onB.hasLine(QString(" QUIT :") + GetParam().splitQuit)) << onB.dump().toStdString();

    // The server comes back on its port and the network joins again.
    a->restart();
    EXPECT_TRUE(b->waitLinked()) << a->log() << b->log();
}

INSTANTIATE_TEST_SUITE_P(Families, ClassicIrcd, ::testing::ValuesIn(kFamilies), [](const auto& info) {
    return std::string(TestClassicIrcd::familyName(info.param.family));
});

} // namespace
