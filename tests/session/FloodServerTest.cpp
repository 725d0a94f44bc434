// No user action gets the user disconnected, against each server family with its shipped flood
// settings: Populate List, seven invitations at once, profile requests answered, and a paste of many
// lines typed one after the other. Everything arrives, in order, and the window stays connected.
#include "LobbyWindow.h"
#include "lobby/PeerMessages.h"
#include "support/TestHybrid.h"
#include "support/TestInspircd.h"
#include "support/TestIrcServer.h"
#include "support/TestLineClient.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

namespace {

constexpr int kPlayers = 7;
constexpr int kPastedLines = 40;
constexpr int kProfileRequests = 5;

// An invitation as the host tab writes it: every field filled, several PWADs.
std::string Invitation(int player)
{
    TGameInfo g;
    g.Players = std::to_string(kPlayers + 1);
    g.HostAddr = "192.0.2.10";
    g.HostPort = "2342";
    g.IWAD = "doom2.wad";
    g.IWADChecksum = "25E1459CA71D321525F84628F45CA8CD";
    for (const char* wad : {"scythe.wad", "memento.wad", "hr.wad"})
        g.PWADs.push_back({wad, "0123456789ABCDEF0123456789ABCDEF"});
    g.GameType = "deathmatch";
    g.Skill = 4;
    g.Warp = "MAP0" + std::to_string(player % 9 + 1);
    g.ExeChecksum = "FEDCBA9876543210FEDCBA9876543210";
    g.CmdLine = "-fraglimit 20 -timer 10";
    return EncodeGameRequest(g);
}

void RunUserActions(const std::string& family, std::uint16_t port, const std::string& serverLog = {})
{
    std::vector<std::unique_ptr<TestLineClient>> players;
    for (int i = 0; i < kPlayers; ++i) {
        players.push_back(std::make_unique<TestLineClient>(port));
        ASSERT_TRUE(players.back()->registerAs(QString("player%1").arg(i), 20000))
            << family << " " << players.back()->dump().toStdString() << serverLog;
        players.back()->send("JOIN #Kestrune");
        ASSERT_TRUE(players.back()->waitFor(QString(" 366 player%1 #Kestrune ").arg(i), 15000));
    }
    LobbyWindow alice(QString("127.0.0.1:%1").arg(port), "alice");
    alice.connect();
    ASSERT_TRUE(alice.waitLobby(20000)) << family << " " << alice.dump().toStdString();
    ASSERT_TRUE(WaitFor([&] { return alice.irc().QueuedOutput() == 0; }, 20000));
    std::cout << family << " CAP LS: " << alice.irc().OfferedCaps() << "\n";

    QElapsedTimer clock;
    clock.start();
    alice.ui().btnRepop->click(); // Populate List
    for (int i = 0; i < kPlayers; ++i)
        alice.irc().Notice("player" + std::to_string(i), Invitation(i));
    for (int i = 0; i < kProfileRequests; ++i)
        players[static_cast<std::size_t>(i)]->send("NOTICE alice :-p_info_request");
    for (int i = 0; i < kPastedLines; ++i) {
        // A long text pasted a screenful at a time: each line as long as the input line takes.
        alice.ui().edtInput->setText(QString("pasted line %1 ").arg(i).leftJustified(200, u'x'));
        QTest::keyClick(alice.ui().edtInput, Qt::Key_Return);
    }

    TestLineClient& watcher = *players.back();
    const auto everythingArrived = [&] {
        for (int i = 0; i < kPlayers; ++i)
            if (!players[static_cast<std::size_t>(i)]->hasLine(":alice!")) return false;
        return watcher.count("PRIVMSG #Kestrune :pasted line ") == kPastedLines;
    };
    ASSERT_TRUE(WaitFor([&] { return everythingArrived() || !alice.irc().IsConnected(); }, 120000))
        << family << " " << alice.dump().toStdString();
    const qint64 drainedMs = clock.elapsed();
    EXPECT_TRUE(alice.irc().IsConnected()) << family << " " << alice.dump().toStdString();
    EXPECT_EQ(alice.irc().ConnectionEnd(), TConnectionEnd{}) << family;
    EXPECT_TRUE(everythingArrived()) << family;
    for (int i = 0; i < kPlayers; ++i)
        EXPECT_TRUE(players[static_cast<std::size_t>(i)]->hasLine(
            QString::fromStdString(" NOTICE player" + std::to_string(i) + " :krGReq:")))
            << family << " player" << i << ": " << players[static_cast<std::size_t>(i)]->dump().toStdString();
    // In the order typed.
    int last = -1;
    for (int i = 0; i < kPastedLines; ++i) {
        const int at = watcher.indexOf(QString("PRIVMSG #Kestrune :pasted line %1 ").arg(i));
        EXPECT_GT(at, last) << family << " line " << i;
        last = at;
    }
    // A little later it is still there: nothing the server queued up drops it afterwards.
    QTest::qWait(3000);
    EXPECT_TRUE(alice.irc().IsConnected()) << family;
    EXPECT_EQ(alice.irc().DroppedOutput(), 0u);
    std::cout << family << ": " << (1 + kPlayers + kPastedLines) << " lines and the profile answers out in "
              << drainedMs << " ms, still connected\n";
}

TEST(Flood, NgircdWithItsPenalties)
{
    TestIrcServerOptions o;
    o.keepPenalties = true;
    TestIrcServer server(o);
    RunUserActions("ngircd", server.port(), server.log());
}

TEST(Flood, InspircdWithItsShippedClass)
{
    TestInspircd server;
    RunUserActions("inspircd", server.port(), server.log());
}

TEST(Flood, IrcdHybridWithItsShippedClass)
{
    TestHybrid server;
    RunUserActions("ircd-hybrid", server.port(), server.log());
}
} // namespace
