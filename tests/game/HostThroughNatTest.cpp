// Hosting through a home router: the host's window, in the LAN of the NAT lab with the real port
// mapper and the real chocolate-doom, gives the router's outside address, maps the game port when it
// hosts, and a real chocolate-doom outside joins it there with nobody pressing Space; the mapping
// goes when the game ends. Without a router the host is told in one chat line what to forward.
#include "platform/QtGameLauncher.h"
#include "portmap/NatLab.h"
#include "portmap/PortMapper.h"
#include "support/TestIrcServer.h"
#include "support/TestWindow.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

const char* const kGame = "/usr/games/chocolate-doom";
const char* const kFreedoom = "/usr/share/games/doom/freedoom2.wad";
const char* const kStdbuf = "/usr/libexec/coreutils/libstdbuf.so";

bool Alive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

std::string ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

bool ForwardsGamePort(const NatLab& lab)
{
    for (const RouterForward& f : lab.forwards())
        if (f.protocol == "UDP" && f.externalPort == 2342 && f.toAddress == NatLab::kLanAddress) return true;
    return false;
}

// The host's window in the lab's LAN, with its own chat server there and one other user to invite.
class HostThroughNat : public ::testing::Test {
protected:
    void open(NatLabOptions options)
    {
        ASSERT_TRUE(fs::exists(kGame)) << kGame << " is missing: install the Debian package chocolate-doom";
        ASSERT_TRUE(fs::exists(kFreedoom)) << kFreedoom << " is missing: install the Debian package freedoom";
        ASSERT_TRUE(fs::exists(kStdbuf)) << kStdbuf << " is missing: install the Debian package coreutils";
        lab = std::make_unique<NatLab>(options);
        // Everything made from here on (sockets, the mapper's thread, the game) lives in the LAN.
        in = std::make_unique<InNamespace>(lab->lan());
        server = std::make_unique<TestIrcServer>();
        mapper = std::make_unique<PortMapper>();

        const fs::path root = host.dir.path().toStdString();
        fs::create_directories(root / "iwads");
        fs::create_directories(root / "home");
        fs::create_symlink(kFreedoom, root / "iwads" / "freedoom.wad");
        for (const char* name : {"HOME", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "LD_PRELOAD", "_STDBUF_O"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", QByteArray::fromStdString((root / "home").string()));
        qputenv("SDL_VIDEODRIVER", "dummy");
        qputenv("SDL_AUDIODRIVER", "dummy");
        qputenv("LD_PRELOAD", kStdbuf);
        qputenv("_STDBUF_O", "L");
        output = QString::fromStdString((root / "game.out").string());
        launcher.setOutputFile(output);
        launcher.onStarted = [this](qint64 started, const GameLaunch&) { pid = started; };

        host.open({.launcher = &launcher, .portMapper = mapper.get()});
        host.window->session().changeSettings([&](TSettings& s) {
            TprogConfig& config = s.ProgConfig;
            config.IWADPath = (root / "iwads").string();
            config.ChocDoomPath = fs::path(kGame).parent_path().string();
            config.ChocDoomExe = fs::path(kGame).filename().string();
        });
        TVortex& irc = host.window->session().irc();
        irc.IrcOptions.ServerHost = server->host();
        irc.IrcOptions.ServerPort = server->portText();
        irc.IrcOptions.MyNick = "hoster";
        irc.Connect();
        guest = std::make_unique<TestWindow>();
        guest->open();
        guest->window->session().irc().IrcOptions.ServerHost = server->host();
        guest->window->session().irc().IrcOptions.ServerPort = server->portText();
        guest->window->session().irc().IrcOptions.MyNick = "outsider";
        guest->window->session().irc().Connect();
        ASSERT_TRUE(WaitFor([&] {
            return irc.InMainPhase() && guest->window->session().irc().InMainPhase();
        })) << server->log();

        Ui::TfrmMain& h = host.ui();
        SetItemIndex(*h.grpGameModeGroup, 1);
        SetItemIndex(*h.grpGameGroup, 4); // freedoom.wad
        h.edtCommandLine->setText(QStringLiteral("-nogui"));
        host.window->chat().clientList().assign({QStringLiteral("outsider")});
        host.window->chat().flushDisplay();
        SelectEntries(*h.lstKRClients, {QStringLiteral("outsider")});
    }

    void TearDown() override
    {
        if (Alive(pid)) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            WaitFor([this] { return !Alive(pid); }, 5000);
        }
        client.stop();
        host.window.reset();
        guest.reset();
        mapper.reset();
        server.reset();
        in.reset();
        lab.reset();
        for (const auto& [name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

    // Start does not wait for the router; the line comes once every way of asking has given up.
    void expectOneLineWhatToForward()
    {
        Ui::TfrmMain& h = host.ui();
        // The outsider's chat client is on this computer: once the lobby's WHO has said so, only a picked
        // player the lobby has not shown yet makes Start ask the router, however soon that answer came.
        host.window->chat().clientList().assign({QStringLiteral("outsider"), QStringLiteral("faraway")});
        host.window->chat().flushDisplay();
        SelectEntries(*h.lstKRClients, {QStringLiteral("outsider"), QStringLiteral("faraway")});
        h.edtIPAddr->setText(QString::fromLatin1(NatLab::kLanAddress));
        QElapsedTimer clock;
        clock.start();
        h.btnStart->click();
        const qint64 startTook = clock.elapsed();
        ASSERT_TRUE(WaitFor([&] { return pid > 0; }, 10000));
        const std::string line = "forward UDP port 2342 to " + std::string(NatLab::kLanAddress);
        ASSERT_TRUE(WaitFor([&] { return chat().find(line) != std::string::npos; }, 30000)) << chat();
        std::printf("Start returned after %lld ms; the line came after %lld ms\n",
                    static_cast<long long>(startTook), static_cast<long long>(clock.elapsed()));
        WaitFor([] { return false; }, 1000);
        const std::string after = chat();
        int lines = 0;
        for (auto at = after.find(line); at != std::string::npos; at = after.find(line, at + 1))
            ++lines;
        EXPECT_EQ(lines, 1) << after;
    }

    std::string chat()
    {
        host.window->chat().flushDisplay();
        return host.ui().richedtDisplay->toPlainText().toStdString();
    }

    std::unique_ptr<NatLab> lab;
    std::unique_ptr<InNamespace> in;
    std::unique_ptr<TestIrcServer> server;
    std::unique_ptr<PortMapper> mapper;
    TestWindow host;
    std::unique_ptr<TestWindow> guest;
    QtGameLauncher launcher;
    QString output;
    qint64 pid = 0;
    BackgroundProcess client;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(HostThroughNat, TheOutsidePlayerJoinsAtTheRoutersAddressAndTheMappingGoesWithTheGame)
{
    open({});
    Ui::TfrmMain& h = host.ui();

    // Get Addr: the chat server on this computer sees 127.0.0.1; the router tells its outside address.
    // Nobody picked, so the router is asked whether or not the lobby's WHO has placed the outsider on
    // this computer yet (its chat client is here, its game outside).
    h.lstKRClients->clearSelection();
    QElapsedTimer clock;
    clock.start();
    h.btnGetIP->click();
    ASSERT_TRUE(
        WaitFor([&] { return h.edtIPAddr->text() == QLatin1String(NatLab::kRouterOutsideAddress); }, 15000))
        << h.edtIPAddr->text().toStdString() << "\n"
        << chat();
    std::printf("Get Addr to the router's address: %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_NE(chat().find("Your router forwards UDP port 2342 to this computer"), std::string::npos)
        << chat();

    SelectEntries(*h.lstKRClients, {QStringLiteral("outsider")});
    h.btnStart->click();
    ASSERT_TRUE(WaitFor([&] { return pid > 0; }, 10000)) << host.dialogs.errors().join(u'\n').toStdString();
    EXPECT_TRUE(host.dialogs.errors().isEmpty()) << host.dialogs.errors().join(u'\n').toStdString();
    ASSERT_TRUE(WaitFor([&] { return ForwardsGamePort(*lab); }, 10000));
    // The client's first packets must find the server's port bound.
    ASSERT_TRUE(WaitFor(
        [&] {
            return !lab->runIn(lab->lan(), {"ss", "-Hulnp", "sport = :2342"}).output.empty();
        },
        20000));

    const std::string home = lab->dir() + "/home-remote";
    fs::create_directories(home);
    client = lab->startIn(lab->remote(),
                          {"/usr/bin/env", "HOME=" + home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                           "/usr/bin/stdbuf", "-oL", kGame, "-connect", NatLab::kRouterOutsideAddress,
                           "-iwad", kFreedoom, "-nogui"},
                          "remote.log");
    // Nobody presses Space: the server's -nodes 2 starts the game once the outside player is in.
    const bool playing = WaitFor(
        [&] {
            return ReadAll(output).find("player 1 of 2 (2 nodes)") != std::string::npos &&
                   client.log().find("player 2 of 2 (2 nodes)") != std::string::npos;
        },
        30000);
    EXPECT_TRUE(playing) << "host:\n" << ReadAll(output) << "\nremote:\n" << client.log();

    // The game ends: the forwarding goes.
    client.stop();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return !host.window->host().gameRunning(); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return !ForwardsGamePort(*lab); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return mapper->state() == PortMapper::State::Idle; }, 10000));
}

TEST_F(HostThroughNat, WithoutARouterOneChatLineSaysWhatToForward)
{
    NatLabOptions noRouter;
    noRouter.daemon = false;
    open(noRouter);
    expectOneLineWhatToForward();
}

TEST_F(HostThroughNat, ARouterThatStaysSilentGetsTheSameOneLine)
{
    NatLabOptions silent;
    silent.silent = true;
    open(silent);
    expectOneLineWhatToForward();
}

// A router that answers the search and then drips its description: Get Addr, pressed again while the
// router is asked, says so, and the attempt ends with the one line in bounded time.
TEST_F(HostThroughNat, ARouterThatDripsItsAnswerEndsInOneLineAndGetAddrSaysItWaits)
{
    NatLabOptions noDaemon;
    noDaemon.daemon = false;
    open(noDaemon);
    BackgroundProcess router = lab->startIn(
        lab->router(), {"/usr/bin/python3", lab->sourceDir() + "/hostile_router.py", "--description", "drip"},
        "hostile.log");
    ASSERT_TRUE(WaitFor([&] { return router.log().find("ready") != std::string::npos; }, 10000))
        << router.log();

    Ui::TfrmMain& h = host.ui();
    // Nobody picked: the router is asked whoever the players turn out to be.
    h.lstKRClients->clearSelection();
    QElapsedTimer clock;
    clock.start();
    h.btnGetIP->click();
    ASSERT_TRUE(WaitFor([&] { return router.log().find("http GET") != std::string::npos; }, 10000));
    h.btnGetIP->click();
    EXPECT_NE(chat().find("*** Still waiting for the router to tell its outside address"), std::string::npos)
        << chat();
    const std::string line = "could not be used (too slow, too large or garbled). For players outside your "
                             "network to join, forward UDP port 2342 to " +
                             std::string(NatLab::kLanAddress);
    ASSERT_TRUE(WaitFor([&] { return chat().find(line) != std::string::npos; }, 30000)) << chat();
    std::printf("a dripping router: the line came %lld ms after Get Addr\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(mapper->state(), PortMapper::State::Idle);
}

} // namespace
