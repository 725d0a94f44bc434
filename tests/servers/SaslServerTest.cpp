// inspircd 3 with atheme-services: SASL PLAIN is offered, the seeded account logs in, a wrong
// password is refused and the client still registers after CAP END.
#include "support/TestInspircd.h"
#include "support/TestLineClient.h"

#include <gtest/gtest.h>

namespace {
QByteArray plainToken(const QByteArray& account, const QByteArray& password)
{
    // SASL PLAIN is an authorization identity, a NUL, the account, a NUL and the password; the
    // leading NUL leaves the identity empty, so the account acts as itself. "alice" with "pw"
    // gives 1+5+1+2 = 9 bytes, 12 characters in base64. The one-byte arrays are needed because a
    // "\0" literal would count as an empty string.
    return (QByteArray(1, '\0') + account + QByteArray(1, '\0') + password).toBase64();
}

TestInspircdOptions withServices()
{
    TestInspircdOptions o;
    o.services = true;
    return o;
}
} // namespace

class Sasl : public ::testing::Test {
protected:
    // googletest builds the fixture anew for each test, so no login or nickname carries over from
    // one to the next.
    TestInspircd server{withServices()};

    // CAP LS 302, NICK, USER, then the SASL exchange up to the server's first AUTHENTICATE answer.
    void beginSasl(TestLineClient& c, const QString& nick)
    {
        ASSERT_TRUE(c.waitReady());
        // Opening with CAP LS holds registration back until CAP END, which leaves room for the
        // login although NICK and USER are already sent.
        c.send("CAP LS 302");
        c.send("NICK " + nick);
        c.send("USER " + nick + " 0 * :SASL test");
        ASSERT_TRUE(c.waitFor(" CAP * LS ")) << c.dump().toStdString();
        c.send("CAP REQ :sasl");
        ASSERT_TRUE(c.waitFor(" ACK :sasl")) << c.dump().toStdString();
        c.send("AUTHENTICATE PLAIN");
        // The "+" is an empty challenge: the server is ready for the token, which the caller sends
        // next.
        ASSERT_TRUE(c.waitFor("AUTHENTICATE :+")) << c.dump().toStdString();
    }
};

TEST_F(Sasl, OffersPlainInCapLs)
{
    TestLineClient c(server.port());
    ASSERT_TRUE(c.waitReady());
    c.send("CAP LS 302");
    ASSERT_TRUE(c.waitFor(" CAP * LS ")) << c.dump().toStdString() << server.log();
    const QString ls = c.lines()[c.indexOf(" CAP * LS ")];
    // The capability may stand alone between blanks or come first in the list, with the colon
    // attached.
    EXPECT_TRUE(ls.split(' ').contains("sasl=PLAIN") || ls.contains(":sasl=PLAIN")) << ls.toStdString();
}

TEST_F(Sasl, SeededAccountLogsInThenRegisters)
{
    TestLineClient c(server.port());
    beginSasl(c, "alice2");
    c.sendRaw("AUTHENTICATE " + plainToken(TestInspircd::kAccount, TestInspircd::kPassword));
    ASSERT_TRUE(c.waitFor(" 903 alice2 ")) << c.dump().toStdString() << server.servicesLog();
    // Looked up without waiting, since 900 comes ahead of the 903 just seen.
    EXPECT_TRUE(c.hasLine(" 900 alice2 alice2!alice2@127.0.0.1 alice :You are now logged in as alice"))
        << c.dump().toStdString();
    EXPECT_FALSE(c.hasLine(" 001 ")); // registration waits for CAP END
    c.send("CAP END");
    EXPECT_TRUE(c.waitFor(" 001 alice2 ")) << c.dump().toStdString();
}

TEST_F(Sasl, WrongPasswordIsRefusedAndCapEndStillRegisters)
{
    TestLineClient c(server.port());
    beginSasl(c, "alice3");
    c.sendRaw("AUTHENTICATE " + plainToken(TestInspircd::kAccount, "not-the-password"));
    ASSERT_TRUE(c.waitFor(" 904 alice3 ")) << c.dump().toStdString();
    EXPECT_FALSE(c.hasLine(" 900 "));
    EXPECT_FALSE(c.hasLine(" 903 "));
    // A failed login does not end the negotiation, so the client still has to close it.
    c.send("CAP END");
    EXPECT_TRUE(c.waitFor(" 001 alice3 ")) << c.dump().toStdString();
    EXPECT_FALSE(c.closed());
}

TEST(InspircdAlone, RegistersWithoutServicesAndOffersNoSasl)
{
    TestInspircd server;
    TestLineClient a(server.port()), b(server.port()), c(server.port());
    TestLineClient d(server.port()); // one more than the shipped three per address
    for (auto* cl : {&a, &b, &c, &d}) {
        // CAP LS fetches the list checked at the end; CAP END follows at once so that it does not
        // hold up registerAs() below.
        cl->send("CAP LS 302");
        cl->send("CAP END");
    }
    int i = 0;
    for (auto* cl : {&a, &b, &c, &d})
        ASSERT_TRUE(cl->registerAs(QString("user%1").arg(++i))) << cl->dump().toStdString() << server.log();
    // Guards the indexing on the next line, which needs a line that was found.
    ASSERT_GE(a.indexOf(" CAP * LS "), 0);
    EXPECT_FALSE(a.lines()[a.indexOf(" CAP * LS ")].contains("sasl"));
}
