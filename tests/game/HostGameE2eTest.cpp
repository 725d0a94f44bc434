// "&Start Game" in single-player mode starts the real Chocolate Doom, headless, with the arguments
// and working folder the tab asks for; a game that stops at once is reported with its own words.
#include "HostWindowSupport.h"

#include "platform/QtGameLauncher.h"

#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

const QString kGameFolder = QStringLiteral("/usr/games");
const QString kGame = QStringLiteral("/usr/games/chocolate-doom");
const QString kFreedoom = QStringLiteral("/usr/share/games/doom/freedoom2.wad");

bool Alive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

QStringList CommandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList words = QString::fromLocal8Bit(file.readAll()).split(QChar(u'\0'));
    if (!words.isEmpty() && words.back().isEmpty()) words.removeLast();
    return words;
}

class HostGameE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(kGame))
            << "chocolate-doom is missing: install the Debian package chocolate-doom";
        ASSERT_TRUE(QFile::exists(kFreedoom))
            << "freedoom2.wad is missing: install the Debian package freedoom";
        ASSERT_TRUE(files.isValid());
        QDir(files.path()).mkpath(QStringLiteral("iwads"));
        QDir(files.path()).mkpath(QStringLiteral("home"));
        // The game writes its configuration under HOME, and must not look for a screen or a sound card.
        for (const char* name : {"HOME", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", files.filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("SDL_VIDEODRIVER", "dummy");
        qputenv("SDL_AUDIODRIVER", "dummy");

        launcher.onStarted = [this](qint64 started, const GameLaunch&) { pid = started; };
        host = std::make_unique<HostWindow>(&launcher);
        host->dialogs.shown.clear();
        host->window->session().changeSettings([&](TSettings& s) {
            TprogConfig& config = s.ProgConfig;
            config.ChocDoomPath = kGameFolder.toStdString();
            config.ChocDoomExe = "chocolate-doom";
            config.IWADPath = files.filePath(QStringLiteral("iwads")).toStdString();
        });

        auto& ui = host->ui();
        SetItemIndex(*ui.grpGameModeGroup, 0);
        SetItemIndex(*ui.grpGameGroup, 4); // FreeDoom (freedoom.wad)
        SetItemIndex(*ui.grpSkillGroup, 2);
        ui.edtMapName->setText(QStringLiteral("03"));
        ui.edtCommandLine->setText(QStringLiteral("-nogui"));
    }

    void TearDown() override
    {
        if (Alive(pid)) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            WaitFor([this] { return !Alive(pid); }, 5000);
        }
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    QTemporaryDir files;
    std::vector<std::pair<const char*, QByteArray>> saved;
    QtGameLauncher launcher;
    std::unique_ptr<HostWindow> host;
    qint64 pid = 0;
};

TEST_F(HostGameE2e, SinglePlayerStartsChocolateDoom)
{
    const QString iwad = files.filePath(QStringLiteral("iwads/freedoom.wad"));
    ASSERT_TRUE(QFile::copy(kFreedoom, iwad));

    host->ui().btnStart->click();
    ASSERT_TRUE(WaitFor([this] { return pid > 0; }))
        << host->dialogs.errors().join(QLatin1Char('\n')).toStdString();
    // The start is reported once exec has begun; the new image's arguments show a moment later.
    WaitFor([this] { return !CommandLineOf(pid).isEmpty(); });
    EXPECT_EQ(CommandLineOf(pid),
              (QStringList{kGame, "-iwad", iwad, "-skill", "3", "-warp", "03", "-nogui"}));
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget(), kGameFolder);

    // Past the early-exit window the game is still playing, and nothing was reported.
    WaitFor([] { return false; }, QtGameLauncher::kEarlyExitMs + 500);
    EXPECT_TRUE(Alive(pid));
    EXPECT_TRUE(host->dialogs.errors().isEmpty())
        << host->dialogs.errors().join(QLatin1Char('\n')).toStdString();

    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_TRUE(WaitFor([this] { return !Alive(pid); }, 5000));
}

TEST_F(HostGameE2e, AGameThatStopsAtOnceIsReported)
{
    // A file in the IWAD's place that is no WAD: only the game itself finds out.
    const QString iwad = files.filePath(QStringLiteral("iwads/freedoom.wad"));
    QFile bad(iwad);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a WAD at all");
    bad.close();
    host->ui().btnStart->click();
    ASSERT_TRUE(WaitFor([this] { return !host->dialogs.errors().isEmpty(); }, 10000));
    const QString report = host->dialogs.errors()[0];
    EXPECT_TRUE(
        report.startsWith(QStringLiteral("chocolate-doom stopped right after its start (exit status 255).")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Wad file %1 doesn't have IWAD or PWAD id").arg(iwad)))
        << report.toStdString();
}

TEST_F(HostGameE2e, WithoutTheIwadNothingIsStarted)
{
    host->ui().btnStart->click();
    EXPECT_EQ(host->dialogs.errors(),
              QStringList{QStringLiteral("You cannot play without freedoom.wad aborting.")});
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(pid, 0);
}

} // namespace
