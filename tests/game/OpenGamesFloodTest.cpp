// Twenty open games and ten newcomers against the server families whose flood rules bite hardest,
// with their shipped settings: inspircd (fakelag, and a closed link past its unread limit) and
// ircd-hybrid (which also drops, without a word, a ninth line to one target within a second counted
// over all senders). Every program is a whole window; each host's game server is a small one of the
// test's that answers the game's query on loopback. Nobody is disconnected, and every newcomer's list
// holds every game: no answer was lost.
#include "game/HostTab.h"
#include "game/OpenGameHosting.h"
#include "game/OpenGamesTab.h"
#include "support/TestHybrid.h"
#include "support/TestInspircd.h"
#include "support/TestWindow.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSpinBox>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kHosts = 20;
constexpr int kNewcomers = 10;
// People arrive one after the other, not all in one instant.
constexpr int kArrivalMs = 300;

std::string Id(int host)
{
    char id[8];
    std::snprintf(id, sizeof id, "%06x", 0xa00000 + host);
    return id;
}

// A game server in its waiting screen as far as the query goes.
struct WaitingServer {
    QUdpSocket socket;
    TQueryReply reply;
    explicit WaitingServer(const std::string& id)
        : reply{"Chocolate Doom 3.0.0", 0, 1, 4, 2, 1, OpenGameServerName(id), {"CHOCOLATE_DOOM_0"}}
    {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                const std::string answer = EncodeQueryReply(reply);
                socket.writeDatagram(answer.data(), qint64(answer.size()), d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
};

struct Player : TestWindow {
    Player(std::uint16_t port, const std::string& nick)
    {
        open();
        const std::filesystem::path root = dir.path().toStdString();
        WriteFile(root / "iwads" / "doom2.wad", "the IWAD");
        WriteFile(root / "game" / "chocolate-doom", "the game");
        window->session().changeSettings([&](TSettings& s) {
            s.ProgConfig.Nickname = nick;
            s.ProgConfig.IWADPath = (root / "iwads").string();
            s.ProgConfig.ChocDoomPath = (root / "game").string();
            s.ProgConfig.ChocDoomExe = "chocolate-doom";
        });
        TVortex& irc = window->session().irc();
        irc.IrcOptions.ServerHost = "127.0.0.1";
        irc.IrcOptions.ServerPort = std::to_string(port);
        irc.IrcOptions.MyNick = nick;
        irc.Connect();
    }
    bool inLobby() const
    {
        const TVortex& irc = window->session().irc();
        return irc.InMainPhase() && irc.Channels.Find(std::string(LobbyChannel)) != nullptr;
    }
    std::size_t games() const { return window->openGames().list().games().size(); }
};

void Arrive(std::vector<std::unique_ptr<Player>>& players, std::uint16_t port, const std::string& stem, int count)
{
    for (int i = 0; i < count; ++i) {
        players.push_back(std::make_unique<Player>(port, stem + std::to_string(i)));
        WaitFor([] { return false; }, kArrivalMs);
    }
}

void RunOpenGamesFlood(const std::string& family, std::uint16_t port, const std::function<std::string()>& log)
{
    std::vector<std::unique_ptr<Player>> hosts, newcomers;
    Arrive(hosts, port, "host", kHosts);
    ASSERT_TRUE(WaitFor([&] { return std::all_of(hosts.begin(), hosts.end(), [](auto& h) { return h->inLobby(); }); },
                        30000))
        << family << " " << log();

    std::vector<std::unique_ptr<WaitingServer>> servers;
    for (int i = 0; i < kHosts; ++i) {
        Player& h = *hosts[static_cast<std::size_t>(i)];
        servers.push_back(std::make_unique<WaitingServer>(Id(i)));
        THostTab& tab = h.window->host();
        tab.NewGameId = [i] { return Id(i); };
        tab.hosting().serverPort = servers.back()->socket.localPort();
        h.launcher.keepRunning = true;
        Ui::TfrmMain& ui = h.ui();
        SetItemIndex(*ui.grpGameModeGroup, 1);
        SetItemIndex(*ui.grpGameGroup, 1);
        ui.edtIPAddr->setText(QStringLiteral("127.0.0.1"));
        ui.chkOpenGame->setChecked(true);
        ui.spnPlayersWanted->setValue(4);
        ui.btnStart->click();
        ASSERT_TRUE(tab.hosting().hosting()) << h.dialogs.errors().join('\n').toStdString();
        WaitFor([] { return false; }, kArrivalMs);
    }
    // Every host hears the others' adverts: that list is what it keeps its answers apart by.
    ASSERT_TRUE(WaitFor([&] {
        return std::all_of(hosts.begin(), hosts.end(), [](auto& h) { return h->games() == kHosts - 1; });
    }, 30000)) << family;

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> joinedAt(kNewcomers, -1), fullAt(kNewcomers, -1);
    for (int i = 0; i < kNewcomers; ++i) {
        newcomers.push_back(std::make_unique<Player>(port, "newcomer" + std::to_string(i)));
        WaitFor([&] {
            for (std::size_t n = 0; n < newcomers.size(); ++n) {
                if (joinedAt[n] < 0 && newcomers[n]->inLobby()) joinedAt[n] = clock.elapsed();
                if (fullAt[n] < 0 && newcomers[n]->games() == kHosts) fullAt[n] = clock.elapsed();
            }
            return false;
        }, kArrivalMs);
    }
    const bool complete = WaitFor([&] {
        for (std::size_t n = 0; n < newcomers.size(); ++n) {
            if (joinedAt[n] < 0 && newcomers[n]->inLobby()) joinedAt[n] = clock.elapsed();
            if (fullAt[n] < 0 && newcomers[n]->games() == kHosts) fullAt[n] = clock.elapsed();
        }
        return std::all_of(fullAt.begin(), fullAt.end(), [](qint64 t) { return t >= 0; });
    }, 60000);
    for (int n = 0; n < kNewcomers; ++n)
        EXPECT_EQ(newcomers[static_cast<std::size_t>(n)]->games(), std::size_t(kHosts)) << family << " newcomer" << n;
    EXPECT_TRUE(complete) << family;
    // A little later everybody is still there.
    WaitFor([] { return false; }, 3000);
    for (auto* group : {&hosts, &newcomers})
        for (const auto& p : *group) {
            const TVortex& irc = p->window->session().irc();
            EXPECT_TRUE(irc.IsConnected()) << family << " " << irc.IrcOptions.MyNick;
            EXPECT_EQ(irc.ConnectionEnd(), TConnectionEnd{}) << family << " " << irc.IrcOptions.MyNick;
        }
    std::vector<qint64> waits;
    for (int n = 0; n < kNewcomers; ++n)
        if (joinedAt[n] >= 0 && fullAt[n] >= 0) waits.push_back(fullAt[n] - joinedAt[n]);
    std::sort(waits.begin(), waits.end());
    if (!waits.empty())
        std::printf("%s: %d open games, lobby joined to full list: median %lld ms, longest %lld ms\n",
                    family.c_str(), kHosts, static_cast<long long>(waits[waits.size() / 2]),
                    static_cast<long long>(waits.back()));
}

TEST(OpenGamesFlood, InspircdWithItsShippedClass)
{
    TestInspircd server;
    RunOpenGamesFlood("inspircd", server.port(), [&] { return server.log(); });
}

TEST(OpenGamesFlood, IrcdHybridWithItsShippedClass)
{
    TestHybrid server;
    RunOpenGamesFlood("ircd-hybrid", server.port(), [&] { return server.log(); });
}

} // namespace
