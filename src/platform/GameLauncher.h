#pragma once
// Starts Chocolate Doom: the program with an argument list and a working folder, never through a
// shell. A started game outlives Kestrune.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

struct GameLaunch {
    QString program; // full path of the executable
    QStringList arguments;
    QString workingDirectory;
    // Called once when this game has ended; never for a game that could not be started.
    std::function<void()> finished;
};

class GameLauncher {
public:
    virtual ~GameLauncher() = default;
    // Starts the game; returns false when it could not be started at all.
    virtual bool start(const GameLaunch& launch) = 0;
    // Raised when a started game exits within three seconds with a non-zero status: a text with the
    // last lines of its error output, for an error box.
    std::function<void(const QString& report)> onEarlyExit;
    // Raised once a game is running, with its process id (tests stop the game by it).
    std::function<void(qint64 pid, const GameLaunch& launch)> onStarted;
};
