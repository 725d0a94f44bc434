#pragma once
// One player of a whole-road test: a window of its own on the real ngircd, its own program folder
// with the IWAD and a PWAD, and the real launcher, whose games get this side's own HOME (the game
// writes its configuration there), the SDL dummy drivers and line-buffered output (what stdbuf -oL
// does), so that what a game prints is in the side's output file before it is stopped. Every game a
// side started is stopped by its PID, whatever the test's outcome.

#include "app/Main.h"
#include "platform/QtGameLauncher.h"
#include "support/TestIrcServer.h"
#include "support/TestWindow.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <vector>

inline constexpr const char* kGame = "/usr/games/chocolate-doom";
inline constexpr const char* kFreedoom = "/usr/share/games/doom/freedoom2.wad";
inline constexpr const char* kStdbuf = "/usr/libexec/coreutils/libstdbuf.so";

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

// A PWAD with one lump, small enough to make on the spot.
inline void WriteTinyPwad(const std::filesystem::path& path)
{
    const std::string lump = "Kestrune whole-road test";
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    };
    std::string wad = "PWAD" + le32(1) + le32(12 + std::uint32_t(lump.size())) + lump;
    wad += le32(12) + le32(std::uint32_t(lump.size())) + std::string("KRTEST\0\0", 8);
    std::ofstream(path, std::ios::binary) << wad;
}

inline std::string ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

struct Side : TestWindow {
    Side(const std::filesystem::path& root, const std::string& nick, const TestIrcServer& server)
        : home(root / nick), game(QString::fromStdString((home / "home").string()))
    {
        namespace fs = std::filesystem;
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
            s.PWADDirectories = {(home / "pwads").string()};
        });
        window->session().irc().IrcOptions.ServerHost = server.host();
        window->session().irc().IrcOptions.ServerPort = server.portText();
        window->session().irc().IrcOptions.MyNick = nick;
        window->session().irc().Connect();
    }
    ~Side()
    {
        window.reset();
        stopGames();
    }
    void stopGames()
    {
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
    bool inLobby() const
    {
        const TVortex& irc = window->session().irc();
        return irc.InMainPhase() && irc.Channels.Find(std::string(LobbyChannel)) != nullptr;
    }
    std::string out() const { return ReadAll(output); }
    std::string boxes() const
    {
        std::string text;
        for (const auto& b : dialogs.shown)
            text += "[" + b.text.toStdString() + "] ";
        return text;
    }

    std::filesystem::path home; // this side's program folder
    SideLauncher game;
    QString output;
    std::vector<qint64> pids;
};
