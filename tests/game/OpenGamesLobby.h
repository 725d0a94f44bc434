#pragma once
// Lobbies of many open games for the flood test and the open-games probe: whole windows on a real
// server, each host's game server a small one answering the game's query on loopback.

#include "game/HostTab.h"
#include "game/OpenGameHosting.h"
#include "game/OpenGamesTab.h"
#include "support/TestWindow.h"

#include <QNetworkDatagram>
#include <QSpinBox>
#include <QUdpSocket>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// People arrive one after the other, not all in one instant.
inline constexpr int kArrivalMs = 300;

inline std::string Id(int host)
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
                socket.writeDatagram(answer.data(), qint64(answer.size()), d.senderAddress(),
                                     quint16(d.senderPort()));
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

inline void Arrive(std::vector<std::unique_ptr<Player>>& players, std::uint16_t port, const std::string& stem,
                   int count)
{
    for (int i = 0; i < count; ++i) {
        players.push_back(std::make_unique<Player>(port, stem + std::to_string(i)));
        WaitFor([] { return false; }, kArrivalMs);
    }
}

// Starts an open game of four on the host's tab, its server the given one.
inline void OpenFakeGame(Player& h, int number, const WaitingServer& server)
{
    THostTab& tab = h.window->host();
    tab.NewGameId = [number] { return Id(number); };
    tab.hosting().serverPort = server.socket.localPort();
    h.launcher.keepRunning = true;
    Ui::TfrmMain& ui = h.ui();
    SetItemIndex(*ui.grpGameModeGroup, 1);
    SetItemIndex(*ui.grpGameGroup, 1);
    ui.edtIPAddr->setText(QStringLiteral("127.0.0.1"));
    ui.chkOpenGame->setChecked(true);
    ui.spnPlayersWanted->setValue(4);
    ui.btnStart->click();
}
