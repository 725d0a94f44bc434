// The whole road of one invitation: a host window presses Start, the invited window answers Yes, and
// the real Chocolate Doom runs on both sides as one two-player netgame on loopback.
#include "app/Main.h"
#include "platform/QtGameLauncher.h"
#include "support/LoopbackOnly.h"
#include "support/TestIrcServer.h"
#include "support/TestWindow.h"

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

const char* const kGame = "/usr/games/chocolate-doom";
const char* const kFreedoom = "/usr/share/games/doom/freedoom2.wad";
const char* const kStdbuf = "/usr/libexec/coreutils/libstdbuf.so";

// The real launcher, but each game gets this side's own HOME (the game writes its configuration
// there), the SDL dummy drivers, and line-buffered output (what stdbuf -oL does), so that what it
// prints is in the output file before it is stopped.
class SideLauncher : public QtGameLauncher {
public:
    explicit SideLauncher(QString home) : home_(std::move(home)) {}
    bool start(const GameLaunch& launch) override
    {
        const QByteArray saved[] = {qgetenv("HOME"), qgetenv("LD_PRELOAD"), qgetenv("_STDBUF_O")};
        qputenv("HOME", home_.toLocal8Bit());
        qputenv("LD_PRELOAD", kStdbuf);
        qputenv("_STDBUF_O", "L");
        lastArguments = launch.arguments;
        const bool started = QtGameLauncher::start(launch);
        qputenv("HOME", saved[0]);
        saved[1].isEmpty() ? qunsetenv("LD_PRELOAD") : qputenv("LD_PRELOAD", saved[1]);
        qunsetenv("_STDBUF_O");
        return started;
    }

    QStringList lastArguments;

private:
    QString home_;
};

// True once a socket of this network namespace is bound to the UDP port (the host's game, when it has
// loaded and listens).
bool UdpPortBound(unsigned port)
{
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X ", port);
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream in(table);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local;
            fields >> slot >> local;
            if ((local + ' ').find(wanted) != std::string::npos) return true;
        }
    }
    return false;
}

// A PWAD with one lump, small enough to make on the spot.
void WriteTinyPwad(const fs::path& path)
{
    const std::string lump = "Kestrune whole-road test";
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    };
    std::string wad = "PWAD" + le32(1) + le32(12 + std::uint32_t(lump.size())) + lump;
    wad += le32(12) + le32(std::uint32_t(lump.size())) + std::string("KRTEST\0\0", 8);
    std::ofstream(path, std::ios::binary) << wad;
}

std::string ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

struct Side : TestWindow {
    Side(const fs::path& root, const std::string& nick, const TestIrcServer& server)
        : home(root / nick), game(QString::fromStdString((home / "home").string()))
    {
        fs::create_directories(home / "home");
        fs::create_directories(home / "iwads");
        fs::create_directories(home / "pwads");
        fs::create_symlink(kFreedoom, home / "iwads" / "freedoom.wad");
        WriteTinyPwad(home / "pwads" / "tiny.wad");
        output = QString::fromStdString((home / "game.out").string());
        game.setOutputFile(output);
        game.onStarted = [this](qint64 pid, const GameLaunch&) { pids.push_back(pid); };

        const QString folder = QString::fromStdString(home.string() + "/");
        open({.programFolder = folder, .settingsFolder = folder, .launcher = &game});
        window->session().changeSettings([&](TSettings& s) {
            TprogConfig& config = s.ProgConfig;
            config.Nickname = nick;
            config.IWADPath = (home / "iwads").string();
            config.ChocDoomPath = fs::path(kGame).parent_path().string();
            config.ChocDoomExe = fs::path(kGame).filename().string();
        });
        window->session().irc().IrcOptions.ServerHost = server.host();
        window->session().irc().IrcOptions.ServerPort = server.portText();
        window->session().irc().IrcOptions.MyNick = nick;
        window->session().irc().Connect();
    }
    // Every game this side started is stopped by its PID, whatever the test's outcome.
    ~Side()
    {
        window.reset();
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGTERM);
        const bool gone = WaitFor(
            [&] {
                for (qint64 pid : pids)
                    if (::kill(pid_t(pid), 0) == 0) return false;
                return true;
            },
            5000);
        if (!gone)
            for (qint64 pid : pids)
                ::kill(pid_t(pid), SIGKILL);
    }
    std::string out() const { return ReadAll(output); }
    std::string boxes() const
    {
        std::string text;
        for (const auto& b : dialogs.shown)
            text += "[" + b.text.toStdString() + "] ";
        return text;
    }

    fs::path home; // this side's program folder
    SideLauncher game;
    QString output;
    std::vector<qint64> pids;
};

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

    Ui::TfrmMain& c = client.window->form();
    c.lstPWADSearch->clear();
    c.lstPWADSearch->addItem(QString::fromStdString((client.home / "pwads").string()));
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
