// Measures open games on the real ngircd and the real Chocolate Doom, for bench/open-games; not a
// test. Inside a private network namespace; one line per figure.
//
//   start [rounds]    a host's Start to the row on another client (the real game as server)
//   list [newcomers]  joining the lobby to the full list, twenty open games in it
//   ping [rounds]     our ping (the quickest of a round) against what `chocolate-doom -query` prints
//   lines [minutes]   the lobby channel's lines a minute with twenty open games and a newcomer a minute
#include "GameSide.h"
#include "OpenGamesLobby.h"
#include "game/GameQuerier.h"
#include "support/TestGameServer.h"
#include "support/TestLineClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

std::string Summary(std::vector<double> v, const char* unit)
{
    if (v.empty()) return "none";
    std::sort(v.begin(), v.end());
    char text[160];
    std::snprintf(text, sizeof text, "median %.1f %s, least %.1f, most %.1f (%zu)", v[v.size() / 2], unit,
                  v.front(), v.back(), v.size());
    return text;
}

void StartToRow(int rounds)
{
    TestIrcServer server;
    QTemporaryDir root;
    Side host(root.path().toStdString(), "hoster", server);
    Side watcher(root.path().toStdString(), "watcher", server);
    WaitFor([&] { return host.inLobby() && watcher.inLobby(); });
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        Ui::TfrmMain& h = host.ui();
        SetItemIndex(*h.grpGameModeGroup, 1);
        SetItemIndex(*h.grpGameGroup, 4);
        h.edtIPAddr->setText(QStringLiteral("127.0.0.1"));
        h.edtCommandLine->setText(QStringLiteral("-nogui"));
        h.chkOpenGame->setChecked(true);
        QElapsedTimer clock;
        clock.start();
        h.btnStart->click();
        if (WaitFor([&] { return watcher.window->openGames().list().find("hoster") != nullptr; }, 20000))
            ms.push_back(static_cast<double>(clock.elapsed()));
        // The game is cancelled: its row goes, and the next round starts afresh.
        host.stopGames();
        host.pids.clear();
        WaitFor([&] { return watcher.window->openGames().list().find("hoster") == nullptr; }, 20000);
        // Long enough for the pace of automatic lines to allow a burst again, as for a host who
        // starts a game now and then.
        WaitFor([] { return false; }, 8000);
    }
    std::printf("start-to-row: %s\n", Summary(ms, "ms").c_str());
}

// Twenty hosts arrive one after the other and open a game each.
struct TwentyGames {
    std::vector<std::unique_ptr<Player>> hosts;
    std::vector<std::unique_ptr<WaitingServer>> servers;
    explicit TwentyGames(std::uint16_t port)
    {
        Arrive(hosts, port, "host", 20);
        WaitFor([&] { return std::all_of(hosts.begin(), hosts.end(), [](auto& h) { return h->inLobby(); }); },
                30000);
        for (int i = 0; i < 20; ++i) {
            servers.push_back(std::make_unique<WaitingServer>(Id(i)));
            OpenFakeGame(*hosts[static_cast<std::size_t>(i)], i, *servers.back());
            WaitFor([] { return false; }, kArrivalMs);
        }
        WaitFor(
            [&] { return std::all_of(hosts.begin(), hosts.end(), [](auto& h) { return h->games() == 19; }); },
            30000);
    }
};

void LobbyToFullList(int count)
{
    TestIrcServer server;
    const TwentyGames games(server.port());
    std::vector<double> ms;
    for (int n = 0; n < count; ++n) {
        // A newcomer a minute apart from the last, as they come.
        auto newcomer = std::make_unique<Player>(server.port(), "newcomer" + std::to_string(n));
        WaitFor([&] { return newcomer->inLobby(); }, 20000);
        QElapsedTimer clock;
        clock.start();
        if (WaitFor([&] { return newcomer->games() == 20; }, 30000))
            ms.push_back(static_cast<double>(clock.elapsed()));
        newcomer.reset();
        WaitFor([] { return false; }, 2000);
    }
    std::printf("lobby-to-full-list (20 open games): %s\n", Summary(ms, "ms").c_str());
}

void PingAgainstQuery(int rounds)
{
    TestGameServer dedicated(23471, {"-dedicated", "-privateserver"});
    TestGameServer waiting(23472, {"-iwad", kFreedoom2, "-server", "-privateserver"});
    TGameQuerier querier;
    for (auto* server : {&dedicated, &waiting}) {
        std::vector<double> ours, theirs;
        for (int r = 0; r < rounds; ++r) {
            std::optional<OpenGameProbe> got;
            auto c = QObject::connect(&querier, &TGameQuerier::probed,
                                      [&](const std::string&, const OpenGameProbe& p) { got = p; });
            querier.probe("server", QStringLiteral("127.0.0.1"), server->port());
            WaitFor([&] { return got.has_value(); }, 10000);
            QObject::disconnect(c);
            if (got && got->ping) ours.push_back(static_cast<double>(got->ping->count()) / 1000.0);
            std::string out;
            testsupport::runToEnd({kChocolateDoom, "-query", "127.0.0.1:" + std::to_string(server->port())},
                                  out);
            // "   4 127.0.0.1:23472       1/4 (doom2) ..." after the header's line of '='.
            static const QRegularExpression line(QStringLiteral("^\\s*(\\d+) 127\\.0\\.0\\.1:"),
                                                 QRegularExpression::MultilineOption);
            const auto m = line.match(QString::fromStdString(out));
            if (m.hasMatch()) theirs.push_back(m.captured(1).toDouble());
            WaitFor([] { return false; }, 200);
        }
        const char* what = server == &dedicated ? "dedicated server" : "host in its waiting screen";
        std::printf("ping %s: ours %s; chocolate-doom -query %s\n", what, Summary(ours, "ms").c_str(),
                    Summary(theirs, "ms").c_str());
    }
}

void ChannelLines(int minutes)
{
    TestIrcServer server;
    TestLineClient watcher(server.port());
    watcher.registerAs(QStringLiteral("watcher"), 20000);
    watcher.send("JOIN #Kestrune");
    watcher.waitFor(QStringLiteral(" 366 watcher #Kestrune "), 15000);
    const TwentyGames games(server.port());
    const int atStart = watcher.count(QStringLiteral("NOTICE #Kestrune :"));
    std::printf("lines: %d channel notices while the 20 games opened\n", atStart);
    int before = atStart;
    std::unique_ptr<Player> newcomer;
    for (int m = 0; m < minutes; ++m) {
        newcomer = std::make_unique<Player>(server.port(), "newcomer" + std::to_string(m));
        WaitFor([] { return false; }, 60000);
        const int now = watcher.count(QStringLiteral("NOTICE #Kestrune :"));
        std::printf("lines: minute %d: %d to the channel (%d adverts, %d questions)\n", m + 1, now - before,
                    watcher.count(QStringLiteral("NOTICE #Kestrune :krGAd:")),
                    watcher.count(QStringLiteral("NOTICE #Kestrune :krGWho:")));
        before = now;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string what = argc > 1 ? argv[1] : "";
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what == "start")
        StartToRow(n > 0 ? n : 5);
    else if (what == "list")
        LobbyToFullList(n > 0 ? n : 10);
    else if (what == "ping")
        PingAgainstQuery(n > 0 ? n : 20);
    else if (what == "lines")
        ChannelLines(n > 0 ? n : 11);
    else {
        std::fprintf(stderr, "usage: %s start|list|ping|lines [count]\n", argv[0]);
        return 2;
    }
    return 0;
}
