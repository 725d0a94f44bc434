// The whole road of one invitation: a host window presses Start, the invited window answers Yes, and
// the real Chocolate Doom runs on both sides as one two-player netgame on loopback.
#include "GameSide.h"
#include "app/Main.h"
#include "platform/QtGameLauncher.h"
#include "support/LoopbackOnly.h"
#include "support/TestIrcServer.h"
#include "support/TestWindow.h"
#include "support/UdpPort.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/types.h>

namespace {

namespace fs = std::filesystem;

TEST(WholeRoad, HostStartsInvitedPlayerJoinsOneNetgame)
{
    std::string why;
    ASSERT_TRUE(OnlyLoopback(why)) << "this test starts networked games: " << why;
    ASSERT_TRUE(fs::exists(kGame)) << kGame << " is missing: install the Debian package chocolate-doom";
    ASSERT_TRUE(fs::exists(kFreedoom)) << kFreedoom << " is missing: install the Debian package freedoom";
    ASSERT_TRUE(fs::exists(kStdbuf)) << kStdbuf << " is missing: install the Debian package coreutils";

    TestIrcServer server;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    Side host(root.path().toStdString(), "hoster", server);
    Side client(root.path().toStdString(), "joiner", server);
    ASSERT_TRUE(WaitFor([&] {
        return host.window->session().irc().InMainPhase() && client.window->session().irc().InMainPhase();
    })) << server.log();

    Ui::TfrmMain& h = host.window->form();
    SetItemIndex(*h.grpGameModeGroup, 1);
    SetItemIndex(*h.grpGameGroup, 4); // freedoom.wad
    SetItemIndex(*h.grpSkillGroup, 2);
    SetItemIndex(*h.grpGameTypeGroup, 0);
    h.edtIPAddr->setText(QStringLiteral("127.0.0.1"));
    h.lstPWADs->clear();
    h.lstPWADs->addItem(QString::fromStdString((host.home / "pwads" / "tiny.wad").string()));
    // Nobody presses Space: the host's line says how many are coming.
    h.edtCommandLine->setText(QStringLiteral("-nogui"));
    host.window->chat().clientList().assign({QStringLiteral("joiner")});
    host.window->chat().flushDisplay();
    SelectEntries(*h.lstKRClients, {QStringLiteral("joiner")});

    // A person answers Yes some seconds after the host started; the client's game tries the host for
    // five seconds only, so on a loaded machine the answer waits for the host's game to listen.
    client.dialogs.answer = [](const QString&, const QString& text) {
        if (!text.endsWith(QStringLiteral("Join the game?"))) return false;
        WaitFor([] { return UdpPortBound(2342); }, 30000);
        return true;
    };

    h.btnStart->click();
    ASSERT_TRUE(WaitFor([&] { return host.pids.size() == 1; }, 10000)) << host.boxes();
    EXPECT_TRUE(host.game.lastArguments.join(u' ').contains(QStringLiteral("-server -port 2342 -nodes 2 ")))
        << host.game.lastArguments.join(u' ').toStdString();
    ASSERT_TRUE(WaitFor([&] { return client.pids.size() == 1; }, 10000)) << client.boxes() << server.log();

    const bool playing = WaitFor(
        [&] {
            return host.out().find("player 1 of 2") != std::string::npos &&
                   client.out().find("player 2 of 2") != std::string::npos;
        },
        60000);
    EXPECT_TRUE(playing) << "host:\n"
                         << host.out() << "\nclient:\n"
                         << client.out() << "\nboxes: " << host.boxes() << client.boxes();
    EXPECT_EQ(client.dialogs.ofKind(ShownBox::Error).size(), 0u) << client.boxes();
    EXPECT_TRUE(WaitFor([&] {
        host.window->chat().flushDisplay();
        return host.window->form().richedtDisplay->toPlainText().contains(
            QStringLiteral("joiner accepted the invitation and is joining the game."));
    }));
    EXPECT_EQ(host.dialogs.ofKind(ShownBox::Error).size(), 0u) << host.boxes();
}

} // namespace
