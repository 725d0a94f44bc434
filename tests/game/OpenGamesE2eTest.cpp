// Open games on the whole road: windows on the real ngircd and the real Chocolate Doom on loopback. A
// host opens a three-player game; two players nobody invited see it in their lists, join it with one
// click each, and the game starts by itself; the rows' seats follow; a player who arrives later gets
// the whole list; a host who quits vanishes from every list.
#include "GameSide.h"
#include "game/HostTab.h"
#include "game/OpenGameHosting.h"
#include "game/OpenGamesModel.h"
#include "game/OpenGamesTab.h"
#include "support/LoopbackOnly.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

namespace fs = std::filesystem;

class OpenGamesE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(OnlyLoopback(why)) << "this test starts networked games: " << why;
        ASSERT_TRUE(fs::exists(kGame)) << kGame << " is missing: install the Debian package chocolate-doom";
        ASSERT_TRUE(fs::exists(kFreedoom)) << kFreedoom << " is missing: install the Debian package freedoom";
        ASSERT_TRUE(fs::exists(kStdbuf)) << kStdbuf << " is missing: install the Debian package coreutils";
        ASSERT_TRUE(root.isValid());
    }

    std::unique_ptr<Side> side(const std::string& nick)
    {
        auto s = std::make_unique<Side>(root.path().toStdString(), nick, server);
        // On screen, so that its rows are asked for their pings.
        s->window->show();
        s->ui().pcMain->setCurrentWidget(s->ui().tabOpenGames);
        return s;
    }

    bool allInLobby(std::initializer_list<Side*> sides)
    {
        return WaitFor(
            [&] { return std::all_of(sides.begin(), sides.end(), [](Side* s) { return s->inLobby(); }); });
    }

    // The host's Start of an open game on freedoom.wad with the tiny PWAD every side has.
    void openGame(Side& host, int wanted)
    {
        Ui::TfrmMain& h = host.ui();
        SetItemIndex(*h.grpGameModeGroup, 1);
        SetItemIndex(*h.grpGameGroup, 4);
        SetItemIndex(*h.grpSkillGroup, 2);
        SetItemIndex(*h.grpGameTypeGroup, 0);
        h.edtIPAddr->setText(QStringLiteral("127.0.0.1"));
        h.lstPWADs->clear();
        h.lstPWADs->addItem(QString::fromStdString((host.home / "pwads" / "tiny.wad").string()));
        h.edtCommandLine->setText(QStringLiteral("-nogui"));
        h.chkOpenGame->setChecked(true);
        h.spnPlayersWanted->setValue(wanted);
        // The rule is one advert per change of seats at most every 30 s (the host's own tests hold
        // it); here the lobby hears each change within seconds.
        host.window->host().hosting().times.seatChangeGap = std::chrono::seconds(2);
        h.btnStart->click();
    }

    static const OpenGame* RowOf(Side& s, const std::string& host)
    {
        return s.window->openGames().list().find(host);
    }
    static const OpenGamesModel::Row* ModelRowOf(Side& s, const std::string& host)
    {
        return s.window->openGames().model().rowOf(QString::fromStdString(host));
    }

    // Selects the row of that host in the side's table and presses Join Game.
    static void joinFromList(Side& s, const std::string& host)
    {
        QTableView& table = *s.ui().tblOpenGames;
        for (int r = 0; r < table.model()->rowCount(); ++r)
            if (table.model()->index(r, 0).data(OpenGamesModel::KeyRole).toString() ==
                QString::fromStdString(host)) {
                table.selectRow(r);
                break;
            }
        s.ui().btnJoinGame->click();
    }

    TestIrcServer server;
    QTemporaryDir root;
};

TEST_F(OpenGamesE2e, TwoPlayersNobodyInvitedJoinFromTheListAndTheGameStartsByItself)
{
    auto host = side("hoster");
    auto p1 = side("player1");
    auto p2 = side("player2");
    ASSERT_TRUE(allInLobby({host.get(), p1.get(), p2.get()})) << server.log();

    QElapsedTimer sinceStart;
    sinceStart.start();
    openGame(*host, 3);
    ASSERT_TRUE(WaitFor([&] { return host->pids.size() == 1; }, 10000)) << host->boxes();
    const QString args = host->game.lastArguments.join(u' ');
    EXPECT_TRUE(args.contains(QStringLiteral("-server -port 2342 -nodes 3 -privateserver -servername "
                                             "Kestrune game ")))
        << args.toStdString();
    EXPECT_TRUE(args.contains(QStringLiteral("-extraconfig "))) << args.toStdString();

    ASSERT_TRUE(WaitFor([&] { return RowOf(*p1, "hoster") && RowOf(*p2, "hoster"); }, 20000)) << server.log();
    std::printf("open games: start to row on another client %lld ms\n",
                static_cast<long long>(sinceStart.elapsed()));
    // Both see the game as it is: open, one of three seats taken, the PWAD there, the server answering.
    for (Side* s : {p1.get(), p2.get()}) {
        ASSERT_TRUE(WaitFor([&] {
            const auto* row = ModelRowOf(*s, "hoster");
            return row && row->game.probe && row->game.probe->ping;
        })) << s->boxes();
        const auto* row = ModelRowOf(*s, "hoster");
        EXPECT_EQ(row->assessment.status, OpenGameStatus::Open) << row->assessment.notes.size();
        EXPECT_EQ(SeatsOf(row->game), (std::pair{1, 3}));
        EXPECT_EQ(row->game.advert.PWADs.size(), 1u);
        EXPECT_EQ(row->game.advert.Players, "hoster");
    }

    joinFromList(*p1, "hoster");
    ASSERT_TRUE(WaitFor([&] { return p1->pids.size() == 1; }, 20000)) << p1->boxes() << server.log();
    // Asked for, so not asked again.
    EXPECT_TRUE(p1->dialogs.ofKind(ShownBox::Question).empty()) << p1->boxes();
    // The seats follow on the other player's row.
    EXPECT_TRUE(WaitFor(
        [&] {
            const OpenGame* row = RowOf(*p2, "hoster");
            return row && SeatsOf(*row).first == 2;
        },
        20000))
        << server.log();
    EXPECT_TRUE(WaitFor(
        [&] { return RowOf(*p2, "hoster") && RowOf(*p2, "hoster")->advert.Players == "hoster player1"; },
        10000));

    joinFromList(*p2, "hoster");
    ASSERT_TRUE(WaitFor([&] { return p2->pids.size() == 1; }, 20000)) << p2->boxes() << server.log();

    const bool playing = WaitFor(
        [&] {
            return host->out().find("player 1 of 3") != std::string::npos &&
                   p1->out().find("player 2 of 3") != std::string::npos &&
                   p2->out().find("player 3 of 3") != std::string::npos;
        },
        60000);
    EXPECT_TRUE(playing) << "host:\n" << host->out() << "\np1:\n" << p1->out() << "\np2:\n" << p2->out();
    // Once the game has started it is no longer listed anywhere.
    EXPECT_TRUE(WaitFor([&] { return !RowOf(*p1, "hoster") && !RowOf(*p2, "hoster"); }, 15000));
    EXPECT_TRUE(WaitFor([&] {
        host->window->chat().flushDisplay();
        return host->ui().richedtDisplay->toPlainText().contains(
            QStringLiteral("player2 accepted the invitation and is joining the game."));
    }));
    for (Side* s : {host.get(), p1.get(), p2.get()})
        EXPECT_EQ(s->dialogs.ofKind(ShownBox::Error).size(), 0u) << s->boxes();
}

TEST_F(OpenGamesE2e, ALateArrivalGetsTheWholeListAndAHostWhoQuitsVanishes)
{
    auto host = side("hoster");
    auto p1 = side("player1");
    ASSERT_TRUE(allInLobby({host.get(), p1.get()})) << server.log();
    openGame(*host, 4);
    ASSERT_TRUE(WaitFor([&] { return RowOf(*p1, "hoster") != nullptr; }, 20000)) << server.log();

    QElapsedTimer sinceConnect;
    sinceConnect.start();
    auto late = side("latecomer");
    ASSERT_TRUE(WaitFor([&] { return late->inLobby(); })) << server.log();
    const qint64 joinedAt = sinceConnect.elapsed();
    ASSERT_TRUE(WaitFor([&] { return RowOf(*late, "hoster") != nullptr; }, 15000)) << server.log();
    std::printf("open games: lobby joined to full list %lld ms\n",
                static_cast<long long>(sinceConnect.elapsed() - joinedAt));
    EXPECT_EQ(RowOf(*late, "hoster")->advert.Wanted, 4);

    host->window->close();
    EXPECT_TRUE(WaitFor([&] { return !RowOf(*p1, "hoster") && !RowOf(*late, "hoster"); }, 10000))
        << server.log();
}

} // namespace
