// The program started with options, as a user types them: answers without a window, a clear message
// and a non-zero status for a mistake, and --settings taken by the whole program.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Finished {
    int status = -1;
    QString out, err;
};

// What a program printed; a Windows console's lines end with CR LF.
QString ConsoleText(const QByteArray& bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
#ifdef _WIN32
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
#endif
    return text;
}

// Runs a program with no display at all: the X11 platform without DISPLAY would abort with "could
// not connect to display" the moment a window or application were made.
Finished Start(const QString& program, const QStringList& arguments, bool display = false)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       display ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << "did not end: " << arguments.join(' ').toStdString();
    Finished run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = ConsoleText(process.readAllStandardOutput());
    run.err = ConsoleText(process.readAllStandardError());
    return run;
}

const QString kProgram = QStringLiteral(KESTRUNE_PROGRAM);

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    const Finished help = Start(kProgram, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: kestrune [--settings FILE] [--debug]\n"))
        << help.out.toStdString();
    EXPECT_EQ(help.err, "");
    const Finished version = Start(kProgram, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Kestrune 0.2-beta4\n");
}

TEST(CommandLine, MistakesAreNamedWithAStatusOfTwoAndNoWindow)
{
    QTemporaryDir dir;
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"--bogus"}, "kestrune: unknown option --bogus\n"},
        {{"--settings"}, "kestrune: --settings needs a file name\n"},
        {{"/usr/share/games/doom/freedoom2.wad"},
         "kestrune: unexpected argument /usr/share/games/doom/freedoom2.wad: Kestrune opens no files\n"},
        {{"--settings", dir.filePath("gone/k.ini")},
         "kestrune: --settings " + dir.filePath("gone/k.ini") + ": the folder " + dir.filePath("gone") +
             " does not exist\n"},
        {{"--settings", dir.path()},
         "kestrune: --settings " + dir.path() + ": that is a folder, not a file\n"},
    };
    for (const auto& c : cases) {
        const Finished run = Start(kProgram, c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message + "Try 'kestrune --help' for more information.\n");
    }
}

TEST(CommandLine, SettingsFileAndItsFolderServeTheWholeProgram)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("lan party.ini");
    const Finished run =
        Start(QStringLiteral(KESTRUNE_RUN_PROBE), {"-platform", "offscreen", "--settings", file}, true);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The desktop entry installed is the one the window is matched with (its icon, its menu entry).
    EXPECT_TRUE(run.out.startsWith("settings file: " + file + "\nsettings folder: " + dir.path() +
                                   "/\nGetWAD file: " + file + "\ndesktop file: " KESTRUNE_APP_ID "\n"))
        << run.out.toStdString();
#ifndef _WIN32
    EXPECT_TRUE(
        QFileInfo::exists(KESTRUNE_BINARY_DIR "/data/" KESTRUNE_APP_ID ".desktop")); // what is installed
#endif

    // A relative name is taken from the folder the program is started in.
    QProcess relative;
    relative.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    relative.setProcessEnvironment(environment);
    relative.start(QStringLiteral(KESTRUNE_RUN_PROBE), {"--settings=mine.ini"});
    ASSERT_TRUE(relative.waitForFinished(60000));
    EXPECT_TRUE(ConsoleText(relative.readAllStandardOutput())
                    .startsWith("settings file: " + QDir(dir.path()).filePath("mine.ini") + "\n"));
}

} // namespace
