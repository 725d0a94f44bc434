// The session between the engine and the windows: every listener hears each event once, whatever
// the order they subscribed in; an error escaping one listener reaches the error box once and neither
// stops the others nor the connection; the lobby never vetoes; closing says goodbye only when connected.
#include "support/TestSession.h"

#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(LobbySession, EveryListenerHearsEachEventOnceAndAnErrorStopsNone)
{
    TestSession t;
    t.registered("me");
    // The receivers the connections are tied to; they are declared after the session and so go
    // before it.
    QObject first, second;
    std::vector<std::string> heard;
    // The listener that throws subscribes first, so the second one still being called shows that
    // the error was held back.
    t.guard.on(&t.session, &TLobbySession::UserJoin, &first,
               [&](const std::string& nick, const std::string&, const std::string&) {
                   heard.push_back("first " + nick);
                   throw std::runtime_error("first listener failed");
               });
    t.guard.on(&t.session, &TLobbySession::UserJoin, &second,
               [&](const std::string& nick, const std::string& host, const std::string& channel) {
                   heard.push_back("second " + nick + " " + host + " " + channel);
               });
    t.receive(":bob!b@host.test JOIN :#Kestrune");
    EXPECT_EQ(heard, (std::vector<std::string>{"first bob", "second bob b@host.test #Kestrune"}));
    EXPECT_EQ(t.dialogs.errors(), QStringList{"first listener failed"});
    EXPECT_TRUE(t.irc().IsConnected());
    // The engine did not close the link on account of the error.
    EXPECT_EQ(t.link.closes, 0);
}

TEST(LobbySession, AListenerWithoutTheGuardStillCannotBreakTheConnection)
{
    TestSession t;
    t.registered("me");
    QObject listener;
    // Connected directly, so the exception leaves through the signal into the session, which must
    // catch it before it reaches the engine. Qt calls no later listener after that, so this test
    // asks only that the error is shown and the connection stays.
    QObject::connect(&t.session, &TLobbySession::MessageChannel, &listener,
                     [] { throw std::runtime_error("unguarded"); });
    t.receive(":bob!b@h PRIVMSG #Kestrune :hello");
    EXPECT_EQ(t.dialogs.errors(), QStringList{"unguarded"});
    EXPECT_TRUE(t.irc().IsConnected());
}

TEST(LobbySession, TheLobbyNeverVetoesAJoinOrAPrivateMessage)
{
    TestSession t;
    t.registered("me");
    QObject listener;
    int joins = 0, messages = 0;
    // The listeners only count. Both commands must still go out, and each signal must come once
    // per command.
    t.guard.on(&t.session, &TLobbySession::BeforeJoin, &listener, [&] { ++joins; });
    t.guard.on(&t.session, &TLobbySession::BeforePrivateMessage, &listener, [&] { ++messages; });
    t.irc().Join("#Kestrune");
    t.irc().PrivateMessage("bob", "hi");
    // The text is compared exactly, "Join" included; IRC itself does not care about the case of a
    // command.
    EXPECT_EQ(t.takeSent(), (std::vector<std::string>{"Join #Kestrune\r\n", "PRIVMSG bob :hi\r\n"}));
    EXPECT_EQ(joins, 1);
    EXPECT_EQ(messages, 1);
}

TEST(LobbySession, CloseSaysGoodbyeOnlyWhenConnected)
{
    TestSession connected;
    connected.registered("me");
    connected.session.close("gone fishing");
    EXPECT_EQ(connected.takeSent(), std::vector<std::string>{"QUIT :gone fishing\r\n"});
    EXPECT_TRUE(connected.session.closing());

    // Never connected, so there is nobody to say QUIT to and the link must stay untouched.
    TestSession idle;
    idle.session.close("gone fishing");
    EXPECT_TRUE(idle.link.sent.empty());
}

} // namespace
