// The Debian package as a user meets it: built with CPack from this tree, unpacked into a scratch
// root, checked by the desktop's own validators, and the installed program started by its menu
// command with a private home, where its first Save must land in the per-user folder and leave the
// installed tree untouched.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <sys/stat.h>

// Failures show the text, not its UTF-16 units.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

struct ToolRun {
    int status = -1;
    QString out; // standard output and error together
};

ToolRun RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(10000)) {
        run.out = program + QStringLiteral(": ") + process.errorString();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.out = program + QStringLiteral(" did not end within the time; it printed:\n");
        run.out += QString::fromLocal8Bit(process.readAll());
        return run;
    }
    run.out = QString::fromLocal8Bit(process.readAll());
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Empty when the tool is there, else what to install.
QString Missing(const std::map<QString, QString>& toolsAndPackages)
{
    QString missing;
    for (const auto& [tool, package] : toolsAndPackages) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing += QStringLiteral("%1 (package %2) is missing; scripts/setup-deps.sh installs it. ")
                           .arg(tool, package);
    }
    return missing;
}

// Every path under a root with its size and change time in nanoseconds, so a file created and removed
// again (a write probe) still shows in the folder's time.
std::map<QString, QString> TreeState(const QString& root)
{
    std::map<QString, QString> state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths{root};
    while (it.hasNext())
        paths << it.next();
    for (const QString& path : paths) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
        state[path] =
            QStringLiteral("%1 %2.%3").arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
    }
    return state;
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {0, 0};
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR") return {0, 0};
    const auto be32 = [&head](int at) {
        return (static_cast<unsigned char>(head[at]) << 24) |
               (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    return {be32(16), be32(20)};
}

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        problem_ = new QString(Missing({{QStringLiteral("dpkg-deb"), QStringLiteral("dpkg")},
                                        {QStringLiteral("dpkg-shlibdeps"), QStringLiteral("dpkg-dev")},
                                        {QStringLiteral("strip"), QStringLiteral("binutils")},
                                        {QStringLiteral("readelf"), QStringLiteral("binutils")}}));
        if (!problem_->isEmpty()) return;
        tmp_ = new QTemporaryDir;
        const QString packages = tmp_->filePath(QStringLiteral("packages"));
        const ToolRun cpack =
            RunTool(QStringLiteral(KESTRUNE_CPACK),
                    {QStringLiteral("--config"), QStringLiteral(KESTRUNE_BINARY_DIR "/CPackConfig.cmake"),
                     QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), packages});
        const QStringList debs = QDir(packages).entryList({QStringLiteral("kestrune_*.deb")}, QDir::Files);
        if (cpack.status != 0 || debs.size() != 1) {
            *problem_ = QStringLiteral("cpack made no single kestrune_*.deb:\n") + cpack.out;
            return;
        }
        deb_ = new QString(QDir(packages).filePath(debs.first()));
        root_ = new QString(tmp_->filePath(QStringLiteral("root")));
        const ToolRun unpack = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), *deb_, *root_});
        if (unpack.status != 0) *problem_ = QStringLiteral("dpkg-deb -x failed:\n") + unpack.out;
    }
    static void TearDownTestSuite()
    {
        delete tmp_; // the scratch root goes with it
        delete deb_;
        delete root_;
        delete problem_;
    }
    void SetUp() override { ASSERT_TRUE(problem_->isEmpty()) << problem_->toStdString(); }

    static QString installed(const QString& relative) { return QDir(*root_).filePath(relative); }
    static QString desktopFile()
    {
        return installed(QStringLiteral("usr/share/applications/" KESTRUNE_APP_ID ".desktop"));
    }

    static inline QTemporaryDir* tmp_ = nullptr;
    static inline QString* deb_ = nullptr;
    static inline QString* root_ = nullptr;
    static inline QString* problem_ = nullptr;
};

TEST_F(Package, DependsOnTheLibrariesItLinksAndInstallsOnThisMachine)
{
    const ToolRun depends =
        RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), *deb_, QStringLiteral("Depends")});
    ASSERT_EQ(depends.status, 0) << depends.out.toStdString();
    // From dpkg-shlibdeps (the binaries' own libraries), and the platform plugins Qt loads at run time.
    for (const char* package :
         {"libqt6widgets6", "libqt6network6", "libarchive13", "libc6", "qt6-qpa-plugins"})
        EXPECT_TRUE(depends.out.contains(QLatin1String(package)))
            << package << " not in: " << depends.out.toStdString();

    // What `apt-get install ./kestrune_*.deb` would do here, without doing it and without the lock.
    const ToolRun apt = RunTool(QStringLiteral("apt-get"),
                                {QStringLiteral("install"), QStringLiteral("--simulate"),
                                 QStringLiteral("-o"), QStringLiteral("Debug::NoLocking=1"), *deb_});
    EXPECT_EQ(apt.status, 0) << apt.out.toStdString();
    EXPECT_TRUE(apt.out.contains(
        QRegularExpression(QStringLiteral("^Inst kestrune "), QRegularExpression::MultilineOption)))
        << apt.out.toStdString();
}

TEST_F(Package, HoldsTheProgramItsLibraryAndTheDesktopFilesInTheUsualPlaces)
{
    EXPECT_EQ(QDir(installed(QStringLiteral("usr/bin"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kestrune")});
    EXPECT_EQ(QDir(installed(QStringLiteral("usr/lib/kestrune")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("libgetwad.so")});
    for (const char* doc : {"usr/share/doc/kestrune/help.html", "usr/share/doc/kestrune/changelog.txt",
                            "usr/share/metainfo/" KESTRUNE_APP_ID ".metainfo.xml",
                            "usr/share/icons/hicolor/scalable/apps/" KESTRUNE_APP_ID ".svg"})
        EXPECT_TRUE(QFileInfo(installed(QLatin1String(doc))).isFile()) << doc;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString icon =
            installed(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/" KESTRUNE_APP_ID ".png").arg(size));
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon.toStdString();
    }

    // The executable finds its private folder relative to itself, wherever the tree is unpacked.
    const ToolRun elf = RunTool(QStringLiteral("readelf"),
                                {QStringLiteral("-d"), installed(QStringLiteral("usr/bin/kestrune"))});
    EXPECT_TRUE(elf.out.contains(QStringLiteral("[$ORIGIN/../lib/kestrune]"))) << elf.out.toStdString();
}

TEST_F(Package, DesktopEntryAndMetainfoPassTheirValidators)
{
    const QString missing =
        Missing({{QStringLiteral("desktop-file-validate"), QStringLiteral("desktop-file-utils")},
                 {QStringLiteral("appstreamcli"), QStringLiteral("appstream")}});
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    const ToolRun desktop = RunTool(QStringLiteral("desktop-file-validate"), {desktopFile()});
    EXPECT_EQ(desktop.status, 0) << desktop.out.toStdString();
    EXPECT_TRUE(desktop.out.trimmed().isEmpty()) << desktop.out.toStdString(); // no warnings either
    const ToolRun metainfo =
        RunTool(QStringLiteral("appstreamcli"),
                {QStringLiteral("validate"), QStringLiteral("--no-net"),
                 installed(QStringLiteral("usr/share/metainfo/" KESTRUNE_APP_ID ".metainfo.xml"))});
    EXPECT_EQ(metainfo.status, 0) << metainfo.out.toStdString();
}

// Run as root here, where the scratch root's usr/bin is writable: a program that took any writable
// program folder as its own would write its settings there.
TEST_F(Package, TheMenuCommandStartsTheInstalledProgramWhoseFirstSaveGoesToTheUserFolder)
{
    const QString desktop = ReadText(desktopFile());
    const QRegularExpressionMatch exec =
        QRegularExpression(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption).match(desktop);
    ASSERT_TRUE(exec.hasMatch()) << desktop.toStdString();
    QStringList command = exec.captured(1).split(' ', Qt::SkipEmptyParts);
    command.removeIf([](const QString& word) { return word.startsWith('%'); }); // field codes
    ASSERT_FALSE(command.isEmpty());
    // The menu looks the command up on the PATH; here the PATH starts with the scratch root's usr/bin.
    const QString program =
        QStandardPaths::findExecutable(command.takeFirst(), {installed(QStringLiteral("usr/bin"))});
    ASSERT_EQ(program, installed(QStringLiteral("usr/bin/kestrune")));

    const QString home = tmp_->filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/runtime")));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("PATH"),
               installed(QStringLiteral("usr/bin")) + ':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("KESTRUNE_EXIT_AFTER_PAINT"));
    // What a user types at the first start: the two nicknames. Debian's folders of the game are found,
    // with nothing set that would point elsewhere.
    for (const char* name : {"DOOMWADDIR", "DOOMWADPATH", "XDG_DATA_HOME"})
        env.remove(QString::fromUtf8(name));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KESTRUNE_FILL_AND_CLICK));
    // In the sanitizer build the preloaded helper comes before the sanitizer's runtime, which is fine.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    env.insert(QStringLiteral("KESTRUNE_TEST_FILL"), QStringLiteral("edtNick=packaged;edtAltNick=packaged_"));
    env.insert(QStringLiteral("KESTRUNE_TEST_CLICK"), QStringLiteral("btnSaveMainConfig"));
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/games/chocolate-doom")).isFile())
        << "chocolate-doom (package chocolate-doom) is missing; scripts/setup-deps.sh installs it";
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/share/games/doom/freedoom2.wad")).isFile())
        << "freedoom2.wad (package freedoom) is missing; scripts/setup-deps.sh installs it";

    const auto before = TreeState(*root_);
    const ToolRun run = RunTool(program, command, env, 60000);
    ASSERT_EQ(run.status, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("getwad=") +
                                 installed(QStringLiteral("usr/lib/kestrune/libgetwad.so"))))
        << run.out.toStdString();
    ASSERT_TRUE(run.out.contains(QStringLiteral("clicked"))) << run.out.toStdString();

    const QString settings = home + QStringLiteral("/.config/Kestrune/Kestrune.ini");
    const QString saved = ReadText(settings);
    EXPECT_TRUE(saved.contains(QStringLiteral("Nickname=packaged\n")) ||
                saved.contains(QStringLiteral("Nickname=packaged\r\n")))
        << settings.toStdString() << ":\n"
        << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("ChocDoomPath=/usr/games"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("IWADPath=/usr/share/games/doom"))) << saved.toStdString();
    // Downloads go to the user's data folder: not among the installed programs, nor the settings.
    EXPECT_TRUE(
        saved.contains(QStringLiteral("PWADPath=") + home + QStringLiteral("/.local/share/Kestrune/wads/")))
        << saved.toStdString();
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/.local/share/Kestrune/wads")).isDir());

    const auto after = TreeState(*root_);
    for (const auto& [path, state] : after) {
        const auto was = before.find(path);
        EXPECT_TRUE(was != before.end() && was->second == state)
            << "changed in the installed tree: " << path.toStdString();
    }
    EXPECT_EQ(after.size(), before.size());
}

} // namespace
