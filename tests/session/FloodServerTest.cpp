// No user action gets the user disconnected, against each server family with its shipped flood
// settings: Populate List fills the Players list from the server's WHO replies, seven invitations go
// out through the Host Game tab, profile requests are answered, and forty 255-character lines are
// typed one after the other. Everything arrives, in order, and the window stays connected. Then the
// same again with the connection broken half-way: after the reconnect every typed line arrives, in
// order, and each invitation that had not left is reported as not sent and never as unanswered.
//
// The user's nickname holds a '^', which ircu refuses in a user name.
#include "LobbyWindow.h"
#include "lobby/Globals.h"
#include "support/TestClassicIrcd.h"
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
using namespace std::chrono_literals;

constexpr int kPlayers = 7;
constexpr int kPastedLines = 40;
constexpr int kLinesAcrossTheDrop = 12;
constexpr int kProfileRequests = 5;
const QString kMe = QStringLiteral("doom^guy");

// A long text pasted a screenful at a time: each line as long as the input line takes.
QString Pasted(const QString& stem, int i)
{
    return QString("%1 %2 ").arg(stem).arg(i).leftJustified(255, u'x');
}

class Family {
public:
    Family(const std::string& name, std::uint16_t port, std::function<std::string()> serverLog)
        : name_(name), port_(port), serverLog_(std::move(serverLog))
    {
    }

    void run()
    {
        joinPlayers();
        if (::testing::Test::HasFatalFailure()) return;
        connectHost();
        if (::testing::Test::HasFatalFailure()) return;
        everythingArrives();
        if (::testing::Test::HasFatalFailure()) return;
        aDropHalfWay();
    }

private:
    TestLineClient& player(int i) { return *players_[static_cast<std::size_t>(i)]; }
    TestLineClient& watcher() { return *players_.back(); }
    std::string where() const { return name_ + " "; }

    void joinPlayers()
    {
        for (int i = 0; i < kPlayers; ++i) {
            players_.push_back(std::make_unique<TestLineClient>(port_));
            ASSERT_TRUE(
                player(i).registerAs(QString("player%1").arg(i), 20000, QString::fromLatin1(ClientRealName)))
                << where() << player(i).dump().toStdString() << serverLog_();
            player(i).send("JOIN #Kestrune");
            ASSERT_TRUE(player(i).waitFor(QString(" 366 player%1 #Kestrune ").arg(i), 15000));
        }
        // The first to join is the channel's operator, and a host who is none may not invite one.
        player(0).send("MODE #Kestrune -o player0");
    }

    void connectHost()
    {
        alice_ = std::make_unique<LobbyWindow>(QString("127.0.0.1:%1").arg(port_), kMe);
        LobbyWindow& a = *alice_;
        // A game the Host Game tab can start: the files it checks, the recording launcher.
        const std::filesystem::path root = a.dir.path().toStdString();
        WriteFile(root / "iwads" / "doom2.wad", "the IWAD");
        WriteFile(root / "game" / "chocolate-doom", "the game");
        a.session().changeSettings([&](TSettings& s) {
            s.ProgConfig.IWADPath = (root / "iwads").string();
            s.ProgConfig.ChocDoomPath = (root / "game").string();
            s.ProgConfig.ChocDoomExe = "chocolate-doom";
        });
        SetItemIndex(*a.ui().grpGameModeGroup, 1);
        SetItemIndex(*a.ui().grpGameGroup, 1);
        a.ui().edtIPAddr->setText(QStringLiteral("192.0.2.10"));
        a.session().reconnectPolicy().settings().FirstPause = 300ms;
        a.session().reconnectPolicy().settings().Spread = 0;
        a.connect();
        ASSERT_TRUE(a.waitLobby(30000)) << where() << a.dump().toStdString() << serverLog_();
        ASSERT_TRUE(WaitFor([&] { return a.irc().QueuedOutput() == 0; }, 30000));
        std::cout << name_ << " CAP LS: " << a.irc().OfferedCaps() << ", pace for " << a.irc().ServerVersion()
                  << "\n";
    }

    // Populate List, then Start with all seven selected.
    void invite()
    {
        LobbyWindow& a = *alice_;
        a.ui().btnRepop->click();
        ASSERT_TRUE(WaitFor([&] { return a.clients().size() == kPlayers; }, 60000))
            << where() << "Players: " << a.clients().join(' ').toStdString();
        SelectEntries(*a.ui().lstKRClients, a.clients());
        a.ui().btnStart->click();
        ASSERT_TRUE(a.dialogs.errors().isEmpty()) << a.dialogs.errors().join('\n').toStdString();
    }

    void type(const QString& text)
    {
        alice_->ui().edtInput->setText(text);
        QTest::keyClick(alice_->ui().edtInput, Qt::Key_Return);
    }

    int invitationsArrived()
    {
        int n = 0;
        for (int i = 0; i < kPlayers; ++i)
            n += player(i).hasLine(QString(" NOTICE player%1 :krGReq:").arg(i)) ? 1 : 0;
        return n;
    }

    // Each line of `stem` arrived once, in the order typed.
    void inOrder(const QString& stem, int lines)
    {
        int last = -1;
        for (int i = 0; i < lines; ++i) {
            const QString text = "PRIVMSG #Kestrune :" + Pasted(stem, i);
            EXPECT_EQ(watcher().count(text), 1) << where() << stem.toStdString() << " " << i;
            const int at = watcher().indexOf(text);
            EXPECT_GT(at, last) << where() << stem.toStdString() << " " << i;
            last = at;
        }
    }

    void everythingArrives()
    {
        LobbyWindow& a = *alice_;
        QElapsedTimer clock;
        clock.start();
        invite();
        if (::testing::Test::HasFatalFailure()) return;
        for (int i = 0; i < kProfileRequests; ++i)
            player(i).send("NOTICE " + kMe + " :" + QString::fromLatin1(TokInfoRequest));
        for (int i = 0; i < kPastedLines; ++i)
            type(Pasted("pasted line", i));

        const QString pasted = "PRIVMSG #Kestrune :pasted line ";
        const auto arrived = [&] {
            int answers = 0;
            for (int i = 0; i < kProfileRequests; ++i)
                answers += player(i).hasLine(QString(" NOTICE player%1 :%2").arg(i).arg(TokInfoLookup.data()))
                               ? 1
                               : 0;
            return invitationsArrived() == kPlayers && answers == kProfileRequests &&
                   watcher().count(pasted) == kPastedLines;
        };
        ASSERT_TRUE(WaitFor([&] { return arrived() || !a.irc().IsConnected(); }, 400000))
            << where() << a.dump().toStdString();
        const qint64 drainedMs = clock.elapsed();
        EXPECT_TRUE(a.irc().IsConnected()) << where() << a.dump().toStdString();
        EXPECT_EQ(a.irc().ConnectionEnd(), TConnectionEnd{}) << where();
        inOrder("pasted line", kPastedLines);
        // A little later it is still there: nothing the server queued up drops it afterwards.
        QTest::qWait(3000);
        EXPECT_TRUE(a.irc().IsConnected()) << where();
        EXPECT_EQ(a.irc().DroppedOutput(), 0u);
        std::cout << name_ << ": Populate List, " << kPlayers << " invitations, " << kProfileRequests
                  << " profile answers and " << kPastedLines << " lines out in " << drainedMs
                  << " ms, still connected\n";
    }

    void aDropHalfWay()
    {
        LobbyWindow& a = *alice_;
        for (auto& p : players_)
            p->clearLines();
        // Every invitation is answered or not within this; a wait for one that never left would show.
        a.window->host().answerTimeoutMs = 3000;
        const qsizetype before = a.lines().size();
        invite();
        if (::testing::Test::HasFatalFailure()) return;
        for (int i = 0; i < kLinesAcrossTheDrop; ++i)
            type(Pasted("across the drop", i));
        // The network breaks once some invitations have arrived and the rest still wait their turn.
        ASSERT_TRUE(WaitFor([&] { return invitationsArrived() >= 2; }, 60000))
            << where() << a.dump().toStdString();
        ASSERT_GT(a.irc().QueuedOutput(), 0u);
        a.irc().Drop({TConnectionEndKind::Network, "the test broke the link"});
        const int invited = invitationsArrived();
        ASSERT_LT(invited, kPlayers) << where();

        const QString late = QStringLiteral("PRIVMSG #Kestrune :across the drop ");
        ASSERT_TRUE(WaitFor([&] { return watcher().count(late) == kLinesAcrossTheDrop; }, 300000))
            << where() << a.dump().toStdString();
        inOrder("across the drop", kLinesAcrossTheDrop);
        EXPECT_EQ(invitationsArrived(), invited) << where() << "an invitation is not sent late";
        // Let the answer time of the invitations that did leave run out.
        ASSERT_TRUE(WaitFor([&] { return a.window->host().awaitedAnswers().empty(); }, 10000));
        const QStringList shown = a.lines().mid(before);
        EXPECT_EQ(shown
                      .filter(QRegularExpression("^\\*\\*\\* The invitation to player\\d was not sent: the "
                                                 "connection was lost\\.$"))
                      .size(),
                  kPlayers - invited)
            << where() << a.dump().toStdString();
        EXPECT_EQ(
            shown.filter(QRegularExpression("^\\*\\*\\* player\\d did not answer the invitation\\.$")).size(),
            invited)
            << where() << "only the invitations that left are waited for";
        // The lines waited behind the invitations: none had left, all went late and say so.
        EXPECT_TRUE(shown.contains(
            QString("*** %1 typed lines had not gone out when the connection was lost; they go "
                    "once the lobby is joined again.")
                .arg(kLinesAcrossTheDrop)))
            << where() << a.dump().toStdString();
        EXPECT_EQ(
            shown.filter(QRegularExpression("^<doom\\^guy> across the drop \\d+ x+ \\(sent late\\)$")).size(),
            kLinesAcrossTheDrop)
            << where() << a.dump().toStdString();
        EXPECT_TRUE(shown.contains("*** Reconnected.")) << where() << a.dump().toStdString();
        EXPECT_TRUE(a.irc().IsConnected());
    }

    std::string name_;
    std::uint16_t port_;
    std::function<std::string()> serverLog_;
    std::vector<std::unique_ptr<TestLineClient>> players_;
    std::unique_ptr<LobbyWindow> alice_;
};

TEST(Flood, NgircdWithItsPenalties)
{
    TestIrcServerOptions o;
    o.keepPenalties = true;
    TestIrcServer server(o);
    Family("ngircd", server.port(), [&] { return server.log(); }).run();
}

TEST(Flood, InspircdWithItsShippedClass)
{
    TestInspircd server;
    Family("inspircd", server.port(), [&] { return server.log(); }).run();
}

TEST(Flood, IrcdHybridWithItsShippedClass)
{
    TestHybrid server;
    Family("ircd-hybrid", server.port(), [&] { return server.log(); }).run();
}

TEST(Flood, Irc2WithItsPenalties)
{
    TestClassicIrcd server(TestIrcdFamily::Irc2);
    Family("irc2", server.port(), [&] { return server.log(); }).run();
}

TEST(Flood, IrcuWithItsReadBudget)
{
    TestClassicIrcd server(TestIrcdFamily::Ircu);
    Family("ircu", server.port(), [&] { return server.log(); }).run();
}
} // namespace
