// TVortex on VortexSocket against a real ngircd on loopback.
#include "LiveClient.h"

#include <gtest/gtest.h>

namespace {
// A server given these options sends a message of the day, so registration ends with the
// end-of-MOTD reply. NoMotdStillEndsRegistration uses default options to take the other way out.
TestIrcServerOptions withMotd()
{
    TestIrcServerOptions o;
    o.motd = "Welcome to the test lobby\n";
    return o;
}

TestIrcServerOptions quickPing()
{
    TestIrcServerOptions o;
    o.pingTimeout = 2;
    o.pongTimeout = 2;
    return o;
}

class Lobby : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so no channel, nick or operator status carries
    // over from one test to the next. Clients are locals of the test body and are gone before this
    // member is destroyed.
    TestIrcServer server{withMotd()};

    // Connects and waits until the client is in #Kestrune.
    void enter(LiveClient& c)
    {
        // gtest's fatal assertions need a function returning void, and a failed one leaves this
        // helper, not the test that called it. The failure message holds both the client's events
        // and the server's log.
        c.irc.Connect();
        ASSERT_TRUE(c.waitFor("AfterJoined(#Kestrune)")) << c.dump() << server.log();
    }
};

TEST_F(Lobby, RegistersAndJoinsTheLobbyFromTheEndOfMotd)
{
    LiveClient alice(server, "alice");
    enter(alice);
    EXPECT_TRUE(alice.saw("SocketConnect()"));
    EXPECT_TRUE(alice.saw("OnIRCMotd(End of MOTD command|true)")) << alice.dump();
    EXPECT_TRUE(alice.irc.IsConnected());
    EXPECT_TRUE(alice.irc.InMainPhase());
    EXPECT_EQ(alice.irc.GetCurrentServer(), "irc1.test");
    EXPECT_EQ(alice.irc.IrcOptions.MyNick, "alice");
    ASSERT_EQ(alice.irc.Channels.Count(), 1);
    EXPECT_EQ(alice.irc.Channels.Strings(0), "#Kestrune");
    // The joined report can come before the name list is complete, so the user checks below wait
    // for the end-of-names reply.
    ASSERT_TRUE(alice.waitForPrefix("OnIRCNames(End of /Names|#Kestrune|true)"));
    EXPECT_TRUE(alice.saw("OnIRCNames(@alice|#Kestrune|false)")) << alice.dump();
    // Looking up the lower-case form checks that channel names are matched without regard to case;
    // the registry itself keeps #Kestrune as joined.
    const TChannels* lobby = alice.irc.Channels.Find("#kestrune");
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->Users.size(), 1u);
    // The @ in the names reply becomes the first flag, operator, and is taken off the nick. Alice
    // has it because she was first into the channel.
    EXPECT_EQ(lobby->Users[0], (TUser{"alice", true, false}));
}

TEST_F(Lobby, NoMotdStillEndsRegistration)
{
    // The fixture's server stays unused here. This one has default options, and its missing-MOTD
    // reply must set off the join just as the end of a MOTD does.
    TestIrcServer bare;
    LiveClient alice(bare, "alice");
    alice.irc.Connect();
    ASSERT_TRUE(alice.waitFor("AfterJoined(#Kestrune)")) << alice.dump();
    EXPECT_TRUE(alice.sawPrefix("OnIRCMotd(MOTD file is missing|true)")) << alice.dump();
}

TEST_F(Lobby, TwoClientsSeeEachOtherAndTalk)
{
    LiveClient alice(server, "alice"), bob(server, "bob");
    // The order matters: the first to enter becomes channel operator, which is why bob's name list
    // below reads bob,@alice.
    enter(alice);
    enter(bob);
    ASSERT_TRUE(alice.waitFor("OnUserJoin(bob|~bob@127.0.0.1|#Kestrune)")) << alice.dump();
    ASSERT_TRUE(bob.waitForPrefix("OnIRCNames(End of /Names"));
    EXPECT_TRUE(bob.saw("OnIRCNames(bob,@alice|#Kestrune|false)")) << bob.dump();
    ASSERT_NE(alice.irc.Channels.Find("#Kestrune"), nullptr);
    EXPECT_TRUE(alice.irc.Channels.Find("#Kestrune")->HasUser("bob"));

    alice.irc.PrivateMessage("#Kestrune", "hello all");
    EXPECT_TRUE(bob.waitFor("OnMessageChannel(#Kestrune|hello all|alice|~alice|127.0.0.1)")) << bob.dump();
    bob.irc.PrivateMessage("alice", "psst");
    EXPECT_TRUE(alice.waitFor("OnMessagePrivate(bob|~bob|127.0.0.1|psst)")) << alice.dump();
    bob.irc.Notice("alice", "krGReq: -iwad doom2.wad");
    EXPECT_TRUE(alice.waitFor("OnMessageNotice(bob|krGReq: -iwad doom2.wad)")) << alice.dump();
    alice.irc.Action("#Kestrune", "waves");
    EXPECT_TRUE(bob.waitFor("OnMessageAction(alice|waves|#Kestrune)")) << bob.dump();
    alice.irc.Action("bob", "nods");
    EXPECT_TRUE(bob.waitFor("OnMessageAction(alice|nods|bob)")) << bob.dump();
    // The literal is cut after \x02 and \x03 because a hex escape takes as many hex digits as
    // follow: \x02b would be one character. The client is expected to strip the toggles and the
    // colour digits 04,12, leaving "bold and red text".
    bob.irc.PrivateMessage("#Kestrune", "\x02"
                                        "bold\x02 and \x03"
                                        "04,12red\x03 text");
    EXPECT_TRUE(alice.waitFor("OnMessageChannel(#Kestrune|bold and red text|bob|~bob|127.0.0.1)"))
        << alice.dump();
}

TEST_F(Lobby, WhoRepliesCarryTheRealName)
{
    LiveClient alice(server, "alice"), bob(server, "bob");
    enter(alice);
    enter(bob);
    bob.irc.Who("alice");
    ASSERT_TRUE(bob.waitForPrefix("OnIRCWho(End of /Who")) << bob.dump();
    EXPECT_TRUE(bob.saw("OnIRCWho(*|alice|~alice|127.0.0.1|Kestrune|irc1.test|H|:0|false)")) << bob.dump();
    // Emptying the log keeps the first query's end-of-list event from satisfying the second wait.
    bob.log.take();
    bob.irc.Who("#Kestrune");
    ASSERT_TRUE(bob.waitForPrefix("OnIRCWho(End of /Who")) << bob.dump();
    EXPECT_TRUE(bob.saw("OnIRCWho(#Kestrune|alice|~alice|127.0.0.1|Kestrune|irc1.test|H@|:0|false)"))
        << bob.dump();
    EXPECT_TRUE(bob.saw("OnIRCWho(#Kestrune|bob|~bob|127.0.0.1|Kestrune|irc1.test|H|:0|false)"))
        << bob.dump();
}

TEST_F(Lobby, NickModeKickPartAndQuitReachTheOther)
{
    LiveClient alice(server, "alice"), bob(server, "bob");
    enter(alice);
    enter(bob);
    ASSERT_TRUE(alice.waitForPrefix("OnUserJoin(bob|"));

    alice.irc.NickChange("alice2");
    ASSERT_TRUE(alice.waitFor("AfterNickChanged(alice|alice2)")) << alice.dump();
    EXPECT_EQ(alice.irc.IrcOptions.MyNick, "alice2");
    EXPECT_TRUE(bob.waitFor("OnUserNickChange(alice|alice2)")) << bob.dump();
    EXPECT_TRUE(bob.irc.Channels.Find("#Kestrune")->HasUser("alice2"));

    // Giving voice and kicking both need the operator status alice got by entering first; her
    // change of nick does not take it away.
    alice.irc.Quote("MODE #Kestrune +v bob");
    ASSERT_TRUE(bob.waitFor("OnIRCMode(alice2|#Kestrune|bob|+v)")) << bob.dump();
    // This refers to the list inside bob's registry, not to a copy, so it may be used only until
    // the kick below removes the channel.
    const auto& users = bob.irc.Channels.Find("#Kestrune")->Users;
    const auto me = std::find_if(users.begin(), users.end(), [](const TUser& u) { return u.Nick == "bob"; });
    ASSERT_NE(me, users.end());
    EXPECT_TRUE(me->IsVoice);

    alice.irc.Quote("KICK #Kestrune bob :out");
    ASSERT_TRUE(bob.waitFor("AfterKicked(alice2|#Kestrune|out)")) << bob.dump();
    EXPECT_EQ(bob.irc.Channels.Count(), 0);
    EXPECT_TRUE(alice.waitFor("OnUserKick(bob|alice2|#Kestrune|out)")) << alice.dump();
    EXPECT_FALSE(alice.irc.Channels.Find("#Kestrune")->HasUser("bob"));

    bob.irc.Join("#Kestrune");
    ASSERT_TRUE(alice.waitFor("OnUserJoin(bob|~bob@127.0.0.1|#Kestrune)"));
    bob.irc.Quote("PART #Kestrune :bye");
    ASSERT_TRUE(bob.waitFor("AfterParted(#Kestrune)")) << bob.dump();
    EXPECT_TRUE(alice.waitFor("OnUserPart(bob|~bob@127.0.0.1|#Kestrune|bye)")) << alice.dump();

    bob.irc.Join("#Kestrune");
    ASSERT_TRUE(alice.waitFor("OnUserJoin(bob|~bob@127.0.0.1|#Kestrune)"));
    bob.irc.Quit("later");
    EXPECT_TRUE(alice.waitFor("OnUserQuit(bob|~bob@127.0.0.1|~bob|\"later\")")) << alice.dump();
    EXPECT_TRUE(bob.waitFor("SocketDisconnect()")) << bob.dump();
    EXPECT_FALSE(bob.irc.IsConnected());
    EXPECT_FALSE(alice.irc.Channels.Find("#Kestrune")->HasUser("bob"));
}

TEST_F(Lobby, NickInUseIsAnsweredWithAnotherNick)
{
    LiveClient alice(server, "alice"), second(server, "alice");
    enter(alice);
    // Assigning this replaces the handler the log installed, so it records the event itself. It
    // has to be in place before Connect, since the refusal arrives during registration.
    second.irc.OnIRCNickInUse = [&](TVortex& sender, const std::string& nick) {
        second.log.add("OnIRCNickInUse", {nick});
        sender.NickChange("alice_");
    };
    enter(second);
    EXPECT_TRUE(second.saw("OnIRCNickInUse(alice)")) << second.dump();
    EXPECT_EQ(second.irc.IrcOptions.MyNick, "alice_");
}

TEST_F(Lobby, ServerPingIsAnswered)
{
    TestIrcServer pinging{quickPing()};
    LiveClient alice(pinging, "alice");
    alice.irc.Connect();
    ASSERT_TRUE(alice.waitFor("AfterJoined(#Kestrune)")) << alice.dump();
    // The 8-second limit leaves room for the two idle seconds before the server's ping. The wait
    // after it, 2.5 seconds, is longer than the 2-second pong limit.
    ASSERT_TRUE(alice.waitFor("AfterServerPing()", 8000)) << alice.dump();
    // An unanswered PING would end the connection within the pong time-out.
    WaitFor([] { return false; }, 2500);
    EXPECT_TRUE(alice.irc.IsConnected());
    EXPECT_FALSE(alice.saw("SocketDisconnect()"));
}

TEST_F(Lobby, DisconnectImmediateClosesTheSocket)
{
    LiveClient alice(server, "alice");
    enter(alice);
    // With true the state changes before the call returns, so the connection and channel checks
    // need no wait; the disconnect event may follow later.
    alice.irc.Disconnect(true, "");
    EXPECT_FALSE(alice.irc.IsConnected());
    EXPECT_EQ(alice.irc.Channels.Count(), 0);
    EXPECT_TRUE(alice.waitFor("SocketDisconnect()")) << alice.dump();
}

TEST_F(Lobby, ConnectAgainReplacesTheConnectionWithoutADisconnectReport)
{
    LiveClient alice(server, "alice"), bob(server, "bob");
    enter(alice);
    enter(bob);
    // Clearing the log makes front() below the first event of the second connection.
    alice.log.take();
    alice.irc.Connect();
    ASSERT_TRUE(alice.waitFor("AfterJoined(#Kestrune)")) << alice.dump();
    EXPECT_EQ(alice.log.events.front(), "SocketConnect()");
    EXPECT_FALSE(alice.saw("SocketDisconnect()"));
    EXPECT_TRUE(bob.waitForPrefix("OnUserQuit(alice|")) << "the old connection is gone";
}

TEST_F(Lobby, ServerKilledGivesSocketDisconnect)
{
    LiveClient alice(server, "alice");
    enter(alice);
    server.kill();
    EXPECT_TRUE(alice.waitFor("SocketDisconnect()")) << alice.dump();
    EXPECT_FALSE(alice.irc.IsConnected());
    // A lost connection leaves the channel list as it was, unlike Disconnect(true, ...), which
    // empties it.
    EXPECT_EQ(alice.irc.Channels.Count(), 1) << "the owner empties the registry";
}

TEST_F(Lobby, FailedAttemptReportsConnectedThenClosed)
{
    // The port is read while the server still runs; after stop() nothing listens there, so the
    // attempt is refused.
    const std::uint16_t closedPort = server.port();
    server.stop();
    LiveClient alice(server, "alice");
    alice.irc.IrcOptions.ServerPort = std::to_string(closedPort);
    alice.irc.Connect();
    ASSERT_TRUE(alice.waitFor("SocketDisconnect()")) << alice.dump();
    EXPECT_EQ(alice.log.events, (std::vector<std::string>{"SocketConnect()", "SocketDisconnect()"}));
    EXPECT_FALSE(alice.irc.IsConnected());
}

TEST_F(Lobby, HandlerExceptionEndsTheConnectionUnlessCanCloseIsCleared)
{
    // The first round leaves canClose alone and expects the connection to end; the second clears
    // it and expects a later message to get through. Each round has its own nicks, so a nick still
    // held from the first cannot collide.
    for (bool keep : {false, true}) {
        LiveClient alice(server, keep ? "keeper" : "alice"), bob(server, keep ? "bobby" : "bob");
        enter(alice);
        enter(bob);
        alice.irc.OnMessageChannel = [](TVortex&, const std::string&, const std::string&, const std::string&,
                                        const std::string&,
                                        const std::string&) { throw std::runtime_error("handler failed"); };
        alice.irc.SocketBgException = [&](VortexLink& sender, const std::exception& e, bool& canClose) {
            alice.log.add("SocketBgException", {e.what(), &sender == &alice.socket ? "socket" : "other"});
            if (keep) canClose = false;
        };
        bob.irc.PrivateMessage("#Kestrune", "boom");
        ASSERT_TRUE(alice.waitFor("SocketBgException(handler failed|socket)")) << alice.dump();
        if (keep) {
            bob.irc.PrivateMessage("alice", "still there");
            bob.irc.PrivateMessage("keeper", "still there");
            EXPECT_TRUE(alice.waitForPrefix("OnMessagePrivate(bobby|")) << alice.dump();
            EXPECT_TRUE(alice.irc.IsConnected());
        } else {
            EXPECT_TRUE(alice.waitFor("SocketDisconnect()")) << alice.dump();
            EXPECT_TRUE(bob.waitForPrefix("OnUserQuit(alice|")) << bob.dump();
        }
    }
}
} // namespace
