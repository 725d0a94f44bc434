#pragma once
// The game launcher on QProcess. Each game gets a process object of its own that nothing owns: it
// is deleted when the game ends, and is never destroyed while the game runs (QProcess kills its
// child when destroyed), so a game keeps running when Kestrune closes. Error output goes to a
// temporary file rather than a pipe: a pipe would break when Kestrune exits and take the game down
// with it.

#include "platform/GameLauncher.h"

#include <QObject>
#include <QString>

class QtGameLauncher : public QObject, public GameLauncher {
    Q_OBJECT
public:
    explicit QtGameLauncher(QObject* parent = nullptr);

    bool start(const GameLaunch& launch) override;

    // The game's standard output is discarded unless a file is named here; it is appended to.
    void setOutputFile(const QString& path) { outputFile_ = path; }

    static constexpr int kEarlyExitMs = 3000;
    static constexpr int kReportLines = 10;

private:
    QString outputFile_;
};
