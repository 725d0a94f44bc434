#include "platform/QtGameLauncher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QString LastLines(QFile& file, int count)
{
    if (!file.isOpen()) return {};
    constexpr qint64 kTail = 64 * 1024;
    file.seek(file.size() > kTail ? file.size() - kTail : 0);
    const QString text = QString::fromLocal8Bit(file.readAll());
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines.append(trimmed);
    }
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n'));
}

struct RunState {
    QElapsedTimer clock;
    QString errorFile;
    QFile errors; // read side of the error output, open while the start is watched
    bool watching = true;
};

} // namespace

QtGameLauncher::QtGameLauncher(QObject* parent) : QObject(parent) {}

bool QtGameLauncher::start(const GameLaunch& launch)
{
    auto state = std::make_shared<RunState>();
    state->errorFile = QDir(QDir::tempPath())
                           .filePath(QStringLiteral("kestrune-game-%1.err")
                                         .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));

    auto* process = new QProcess; // deliberately without a parent, see the header
    process->setProgram(launch.program);
    process->setArguments(launch.arguments);
    if (!launch.workingDirectory.isEmpty()) process->setWorkingDirectory(launch.workingDirectory);
    process->setStandardInputFile(QProcess::nullDevice());
    if (outputFile_.isEmpty())
        process->setStandardOutputFile(QProcess::nullDevice());
    else
        process->setStandardOutputFile(outputFile_, QIODevice::Append);
    process->setStandardErrorFile(state->errorFile);
#ifdef Q_OS_UNIX
    // A session of its own: closing the terminal Kestrune was started from leaves the game alone.
    process->setChildProcessModifier([] { ::setsid(); });
#endif

    QObject::connect(
        process, &QProcess::finished, this, [this, state, launch](int exitCode, QProcess::ExitStatus status) {
            const bool failed = status == QProcess::CrashExit || exitCode != 0;
            // The slack covers a finish that waited in the queue behind the timer.
            if (state->watching && failed && state->clock.elapsed() < kEarlyExitMs + 500 && onEarlyExit) {
                QString report = QStringLiteral("%1 stopped right after its start (exit status %2).")
                                     .arg(QFileInfo(launch.program).fileName())
                                     .arg(status == QProcess::CrashExit ? -1 : exitCode);
                const QString tail = LastLines(state->errors, kReportLines);
                if (!tail.isEmpty()) report += QStringLiteral("\n\n") + tail;
                state->watching = false;
                onEarlyExit(report);
            }
            state->watching = false;
            state->errors.close();
            if (launch.finished) launch.finished();
        });
    // Whatever happens to the launcher, the process object and its file go once the game has ended.
    QObject::connect(process, &QProcess::finished, process, [process, state] {
        QFile::remove(state->errorFile);
        process->deleteLater();
    });

    process->start();
    if (!process->waitForStarted(10000)) {
        QFile::remove(state->errorFile);
        delete process;
        return false;
    }
    state->clock.start();
    state->errors.setFileName(state->errorFile);
    if (state->errors.open(QIODevice::ReadOnly)) {
#ifdef Q_OS_UNIX
        // Both ends hold the file open, so its name can go now: nothing is left behind, even when
        // Kestrune closes while the game runs.
        QFile::remove(state->errorFile);
#endif
    }

    QPointer<QProcess> guard(process);
    QTimer::singleShot(kEarlyExitMs, this, [guard, state] {
        // An exit that happened inside the window but was not delivered yet still counts.
        if (guard && guard->state() != QProcess::NotRunning) guard->waitForFinished(0);
        state->watching = false;
        state->errors.close();
    });

    if (onStarted) onStarted(process->processId(), launch);
    return true;
}
