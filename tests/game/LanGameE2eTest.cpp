// A Chocolate Doom server on the local network that is not in the lobby: a plain -server on a second
// computer (a network namespace on the player's bridge). The Open Games tab finds it with the
// broadcast query -localsearch uses, lists it as a "LAN" row with what the query tells, and joins it
// with -connect and an IWAD that fits its game; the two games then play together.
#include "GameSide.h"
#include "game/OpenGamesModel.h"
#include "game/OpenGamesTab.h"
#include "portmap/LanBridge.h"
#include "portmap/NatLab.h"

#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(LanGames, AServerOnTheLocalNetworkIsListedAndJoinedWithAFittingIwad)
{
    // Checked first, so that a missing package ends the test with a hint and not with a timeout
    // later.
    ASSERT_TRUE(fs::exists(kGame)) << kGame << " is missing: install the Debian package chocolate-doom";
    ASSERT_TRUE(fs::exists(kFreedoom)) << kFreedoom << " is missing: install the Debian package freedoom";
    LanBridge lan;
    fs::create_directories(lan.dir() + "/server-home");
    // The dummy SDL drivers let the game run without a display or sound device. The preloaded
    // stdbuf library makes its output line buffered; otherwise lines could sit in a buffer and the
    // waits on the log would miss them. With -privateserver the server does not register with the
    // master server.
    BackgroundProcess server =
        lan.startIn(lan.neighbour(),
                    {"/usr/bin/env", "HOME=" + lan.dir() + "/server-home", "SDL_VIDEODRIVER=dummy",
                     "SDL_AUDIODRIVER=dummy", std::string("LD_PRELOAD=") + kStdbuf, "_STDBUF_O=L", kGame,
                     "-iwad", kFreedoom, "-server", "-nodes", "2", "-privateserver", "-servername",
                     "LAN party", "-port", "2342", "-nogui"},
                    "server.log");
    // With -H, ss prints no header, so empty output means that no UDP socket is bound to the port
    // yet.
    ASSERT_TRUE(WaitFor(
        [&] {
            return !lan.runIn(lan.neighbour(), {"ss", "-Hul", "sport = :2342"}).output.empty();
        },
        20000))
        << server.log();

    // This side of the network: the window and every socket and game it makes.
    InNamespace player(lan.player());
    QTemporaryDir folder;
    const fs::path home = folder.path().toStdString();
    fs::create_directories(home / "home");
    fs::create_directories(home / "iwads");
    // The only IWAD in the folder, so the path expected after -iwad below is that of this link.
    fs::create_symlink(kFreedoom, home / "iwads" / "freedoom.wad");
    SideLauncher game(QString::fromStdString((home / "home").string()));
    const QString output = QString::fromStdString((home / "game.out").string());
    game.setOutputFile(output);
    std::vector<qint64> pids;
    game.onStarted = [&](qint64 pid, const GameLaunch&) { pids.push_back(pid); };
    // Declared after the launcher it points to, and so destroyed before it.
    TestWindow t;
    t.open({.launcher = &game});
    t.window->session().changeSettings([&](TSettings& s) {
        s.ProgConfig.Nickname = "lanplayer";
        s.ProgConfig.IWADPath = (home / "iwads").string();
        s.ProgConfig.ChocDoomPath = fs::path(kGame).parent_path().string();
        s.ProgConfig.ChocDoomExe = fs::path(kGame).filename().string();
    });
    t.window->show();
    t.ui().pcMain->setCurrentWidget(t.ui().tabOpenGames);

    // Address and port serve both as the key of the row and as the argument of -connect.
    const std::string key = std::string(LanBridge::kNeighbourAddress) + ":2342";
    TOpenGamesTab& tab = t.window->openGames();
    // rowOf gives null until the server's answer has been listed; the assertion ends the test
    // before the dereference below if that never happens.
    ASSERT_TRUE(WaitFor([&] { return tab.model().rowOf(QString::fromStdString(key)) != nullptr; }, 15000))
        << server.log();
    const OpenGamesModel::Row& row = *tab.model().rowOf(QString::fromStdString(key));
    EXPECT_TRUE(row.game.lan());
    EXPECT_EQ(row.assessment.status, OpenGameStatus::Open);
    EXPECT_EQ(row.assessment.iwad, "freedoom.wad");
    EXPECT_EQ(SeatsOf(row.game), (std::pair{1, 4}));
    QTableView& table = *t.ui().tblOpenGames;
    // A single row also means that index 0, used in the checks and the selection below, is this
    // server.
    ASSERT_EQ(table.model()->rowCount(), 1);
    EXPECT_EQ(table.model()->index(0, OpenGamesModel::Host).data().toString(), QStringLiteral("LAN"));
    EXPECT_TRUE(table.model()
                    ->index(0, OpenGamesModel::Host)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("LAN party on the local network")));
    EXPECT_EQ(table.model()->index(0, OpenGamesModel::Game).data().toString(), QStringLiteral("FreeDoom"));
    EXPECT_EQ(table.model()->index(0, OpenGamesModel::Game).data(Qt::ToolTipRole).toString(),
              QStringLiteral("freedoom.wad"));

    table.selectRow(0);
    t.ui().btnJoinGame->click();
    // The number of dialogs shown is printed on failure, since a message may have appeared in
    // place of a game.
    ASSERT_TRUE(WaitFor([&] { return pids.size() == 1; }, 10000)) << t.dialogs.shown.size();
    // Only the first four arguments are compared; those after them are left open.
    EXPECT_EQ(game.lastArguments.mid(0, 4),
              (QStringList{"-connect", QString::fromStdString(key), "-iwad",
                           QString::fromStdString((home / "iwads" / "freedoom.wad").string())}));
    // Each side must report its own place, 1 of 2 and 2 of 2, which shows that both are in the
    // same game. The result is kept and checked with EXPECT, so the processes below are stopped
    // even after a failure.
    const bool playing = WaitFor(
        [&] {
            return server.log().find("player 1 of 2") != std::string::npos &&
                   ReadAll(output).find("player 2 of 2") != std::string::npos;
        },
        30000);
    EXPECT_TRUE(playing) << "server:\n" << server.log() << "\nplayer:\n" << ReadAll(output);
    // The started game runs as a process of its own and would otherwise outlive the test.
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGTERM);
    server.stop();
}

} // namespace
