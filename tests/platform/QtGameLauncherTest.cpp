/*
 * Runs real child processes through QtGameLauncher and watches them from outside by process id.
 * Each test sets the callbacks before calling start, takes the id from onStarted, and then turns
 * the event loop with PumpUntil, since early-exit reports arrive while it runs. The tests cover
 * which exits are reported, how arguments, folder and output reach the child, a program that can't
 * start, and a game that outlives its launcher. They need /bin/sh, /bin/sleep and POSIX signals.
 */
#include "platform/QtGameLauncher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/types.h>

namespace {

const QString kSh = QStringLiteral("/bin/sh");

// With -c, the shell takes the first word after the script as $0. "game" fills that place, so args
// begin at $1 and "$@" holds exactly them.
GameLaunch Script(const QString& script, const QStringList& args = {})
{
    GameLaunch launch;
    launch.program = kSh;
    launch.arguments = QStringList{QStringLiteral("-c"), script, QStringLiteral("game")} + args;
    return launch;
}

// Signal 0 delivers nothing and only checks that the process exists. The test for pid > 0 matters
// because kill treats 0 and negative numbers as process groups. A child that has ended still
// counts as alive until it has been waited for.
bool Alive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// Runs the event loop until the condition holds or the time is up.
template <typename Pred> bool PumpUntil(Pred done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        // Handles events for up to 20 ms, and the short sleep below keeps the loop from spinning
        // when there are none. With a condition that is never true, the function is a plain wait
        // that keeps events moving.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Asks once more, so a condition met during the last round still counts.
    return done();
}

// The reported field says whether onEarlyExit must be called for the script.
struct EarlyCase {
    const char* name;
    QString script;
    bool reported;
};

TEST(QtGameLauncher, ReportsOnlyAFailureWithinThreeSeconds)
{
    // Failure and time both matter: a clean exit is not reported even with text on stderr, and the
    // 3.6 second sleep puts its failure past the three seconds. The last script kills its own
    // shell, so it ends by a signal and has no exit status.
    const EarlyCase cases[] = {
        {"fails at once",
         QStringLiteral("i=1; while [ $i -le 15 ]; do echo err$i >&2; i=$((i+1)); done; exit 3"), true},
        {"ends cleanly", QStringLiteral("echo note >&2; exit 0"), false},
        {"fails late", QStringLiteral("sleep 3.6; echo late >&2; exit 4"), false},
        {"killed at once", QStringLiteral("echo dying >&2; kill -9 $$"), true},
    };
    for (const auto& c : cases) {
        QtGameLauncher launcher;
        std::optional<QString> report;
        qint64 pid = 0;
        launcher.onEarlyExit = [&report](const QString& text) { report = text; };
        launcher.onStarted = [&pid](qint64 p, const GameLaunch&) { pid = p; };
        ASSERT_TRUE(launcher.start(Script(c.script))) << c.name;
        // onStarted has already run when start returns, so the id can be used at once.
        EXPECT_GT(pid, 0) << c.name;
        // Past the window, and past the end of the slowest script.
        PumpUntil([&] { return report.has_value() || !Alive(pid); }, 6000);
        // The process can be gone before its report has arrived, so wait a little longer; this
        // also gives an unwanted report time to show up.
        PumpUntil([] { return false; }, 400);
        EXPECT_EQ(report.has_value(), c.reported) << c.name;
        if (c.reported && report) {
            EXPECT_TRUE(report->contains(QStringLiteral("sh"))) << c.name;
        }
        if (QString(c.name) == QStringLiteral("fails at once") && report) {
            EXPECT_TRUE(report->contains(QStringLiteral("exit status 3"))) << report->toStdString();
            EXPECT_TRUE(report->endsWith(QStringLiteral("err15"))) << report->toStdString();
            // Of the 15 lines on stderr the report keeps the last ten, err6 to err15, and drops
            // the final line break.
            EXPECT_TRUE(report->contains(QStringLiteral("err6\n"))) << report->toStdString();
            EXPECT_FALSE(report->contains(QStringLiteral("err5\n"))) << report->toStdString();
        }
    }
}

TEST(QtGameLauncher, PassesArgumentsOneByOneInTheWorkingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtGameLauncher launcher;
    const QString out = dir.filePath(QStringLiteral("stdout.txt"));
    launcher.setOutputFile(out);
    bool done = false;
    qint64 pid = 0;
    launcher.onStarted = [&pid](qint64 p, const GameLaunch&) { pid = p; };
    // No shell sees the arguments: "$HOME" and ";" arrive as they are.
    GameLaunch launch = Script(QStringLiteral("pwd; for a in \"$@\"; do echo \"[$a]\"; done"),
                               {QStringLiteral("a b"), QStringLiteral("$HOME;x"), QString()});
    launch.workingDirectory = dir.path();
    ASSERT_TRUE(launcher.start(launch));
    // The file is complete only once the script has ended, so wait for that before reading it.
    done = PumpUntil([&] { return !Alive(pid); }, 5000);
    ASSERT_TRUE(done);
    PumpUntil([] { return false; }, 100);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The path is resolved because pwd may print the folder without symbolic links. The empty
    // third argument must arrive as "[]" and not vanish.
    const QString expected = QDir(dir.path()).canonicalPath() + QStringLiteral("\n[a b]\n[$HOME;x]\n[]\n");
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()), expected);
}

TEST(QtGameLauncher, AProgramThatCannotStartReportsFalse)
{
    QtGameLauncher launcher;
    bool started = false;
    bool reported = false;
    launcher.onStarted = [&started](qint64, const GameLaunch&) { started = true; };
    launcher.onEarlyExit = [&reported](const QString&) { reported = true; };
    GameLaunch launch;
    launch.program = QStringLiteral("/nonexistent/chocolate-doom");
    EXPECT_FALSE(launcher.start(launch));
    // Leaves time for a late callback: the false result must be the only sign of the failure.
    PumpUntil([] { return false; }, 200);
    EXPECT_FALSE(started);
    EXPECT_FALSE(reported);
}

TEST(QtGameLauncher, TheGameOutlivesTheLauncherAndItsProgram)
{
    QProcess helper;
    // The helper starts the sleep through its own launcher, prints the id and exits.
    helper.start(QStringLiteral(KESTRUNE_LAUNCH_AND_EXIT),
                 {QStringLiteral("/bin/sleep"), QStringLiteral("30")});
    ASSERT_TRUE(helper.waitForFinished(10000));
    ASSERT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    const qint64 pid = helper.readAllStandardOutput().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    // The helper has finished by now, so the sleep is running without the program that started it.
    // It is no child of this test, which is why only its id is used.
    EXPECT_TRUE(Alive(pid));
    ::kill(static_cast<pid_t>(pid), SIGTERM);

    // Within one program, destroying the launcher leaves the game running as well.
    qint64 second = 0;
    {
        QtGameLauncher launcher;
        launcher.onStarted = [&second](qint64 p, const GameLaunch&) { second = p; };
        GameLaunch launch;
        launch.program = QStringLiteral("/bin/sleep");
        launch.arguments = {QStringLiteral("30")};
        ASSERT_TRUE(launcher.start(launch));
    }
    // Lets events left over from the launcher's destruction run before the check.
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(Alive(second));
    ::kill(static_cast<pid_t>(second), SIGTERM);
    // Alive turns false only when the process has ended and been waited for, so this also shows
    // that no launcher object is needed for that.
    EXPECT_TRUE(PumpUntil([&] { return !Alive(second); }, 3000));
}

} // namespace
