// The first start of the whole program on this machine, with Debian's chocolate-doom and freedoom:
// no hand-made link, the Configuration fields filled in and the Freedoom games marked present.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FirstStartE2e, DebiansChocolateDoomAndFreedoomAreFoundAndMarked)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/games/chocolate-doom")).isExecutable())
        << "/usr/games/chocolate-doom is missing: install the Debian package chocolate-doom";
    for (const char* wad : {"/usr/share/games/doom/freedoom1.wad", "/usr/share/games/doom/freedoom2.wad"})
        ASSERT_TRUE(QFileInfo::exists(QString::fromUtf8(wad)))
            << wad << " is missing: install the Debian package freedoom";

    // A user with an empty home and no settings yet, and nothing set that points at other WADs; root's
    // PATH, which lacks /usr/games.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DOOMWADDIR", "DOOMWADPATH", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        environment.remove(QString::fromUtf8(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PATH"),
                       QStringLiteral("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(KESTRUNE_RUN_PROBE), {"--settings", home.filePath("Kestrune.ini")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(out.contains("\nChocolate-Doom's Directory: /usr/games\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\nIWAD's Directory: /usr/share/games/doom\n")) << out.toStdString();
    // Ultimate DooM ... FreeDoom (freedoom.wad), then Phase 1 and Phase 2 present, FreeDM not.
    EXPECT_TRUE(out.contains("\nGame marks: |||||\u2713|\u2713|\n")) << out.toStdString();
    // The game offered is one of them, not Ultimate Doom at the top of the list.
    EXPECT_TRUE(out.contains("\nGame: FreeDoom: Phase 1 (freedoom1.wad)\n")) << out.toStdString();
}

} // namespace
