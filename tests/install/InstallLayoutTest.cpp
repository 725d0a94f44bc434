// Where an installed copy keeps its settings, its GetWAD library and its documents, against folder
// trees shaped like an install, a build tree and a portable copy.
#include "platform/InstallLayout.h"
#include "getwad/GetWadLibrary.h"
#include "getwad/GetWadSettings.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

// Failures show the text, not its UTF-16 units.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A folder's listing and change time: a probe file created and removed again still moves the time.
struct FolderState {
    QStringList entries;
    long long mtimeNs = 0;
    bool operator==(const FolderState&) const = default;
};

// Lives in the same namespace as FolderState, where GoogleTest finds it by argument-dependent
// lookup when a comparison fails.
void PrintTo(const FolderState& state, std::ostream* out)
{
    *out << state.entries.join(' ').toStdString() << " @" << state.mtimeNs;
}

// A folder that cannot be read gives an empty listing and time 0. The time moves when entries are
// added, removed or renamed, not when an existing file's content is rewritten.
FolderState StateOf(const QString& folder)
{
    FolderState state;
    state.entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    struct stat st {};
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns become 2000000005. The LL
    // constant keeps the product in 64 bits.
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
        state.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return state;
}

// Tells whether this process has the file mapped: returns the path if so, else an empty string.
// The kernel lists resolved paths, so the canonical form is searched for. Each test has its own
// scratch folder, so a library left mapped by an earlier test does not match.
QString Mapped(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The canonical path of a file that does not exist is empty, and every text contains the empty
    // string; without this check a missing library would count as loaded.
    if (canonical.isEmpty() || !maps.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(maps.readAll()).contains(canonical) ? path : QString();
}

class InstallLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        ASSERT_TRUE(QDir().mkpath(installedBin()));
        // Only the installed tree gets a private library folder; the portable one has none, and
        // the tests rely on that difference.
        ASSERT_TRUE(QDir().mkpath(PrivateLibraryFolder(installedBin())));
        ASSERT_TRUE(QDir().mkpath(portable()));
        ASSERT_TRUE(QDir().mkpath(userConfig()));
        // The standard config location is looked up on each call, so from here on userConfig() and
        // the code under test resolve below the scratch folder instead of the real home.
        qputenv("XDG_CONFIG_HOME", tmp_.filePath(QStringLiteral("config")).toUtf8());
    }
    // The trailing slash is part of the value: some tests append a file name directly, and the
    // portable test compares the settings folder with it included.
    QString installedBin() const { return tmp_.filePath(QStringLiteral("root/usr/bin")) + '/'; }
    QString portable() const { return tmp_.filePath(QStringLiteral("portable")) + '/'; }
    QString userConfig() const { return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation); }
    // Copies the real built library, since the tests load it. QFile::copy does not overwrite, so a
    // second copy into the same folder returns false.
    static bool CopyGetWad(const QString& folder)
    {
        return QFile::copy(QStringLiteral(GETWAD_LIBRARY_FILE),
                           QDir(folder).filePath(QStringLiteral("libgetwad.so")));
    }

    QTemporaryDir tmp_;
};

TEST_F(InstallLayout, PrivateFolderIsBesideTheProgramFolderAndMarksAnInstall)
{
    EXPECT_EQ(QDir::cleanPath(PrivateLibraryFolder(installedBin())),
              tmp_.filePath(QStringLiteral("root/usr/lib/kestrune")));
    EXPECT_TRUE(IsInstalledProgramFolder(installedBin()));
    EXPECT_FALSE(IsInstalledProgramFolder(portable()));
    // An empty program folder is a case of its own: it is no install and yields an empty private
    // folder, not a path relative to the working directory.
    EXPECT_FALSE(IsInstalledProgramFolder(QString()));
    EXPECT_TRUE(PrivateLibraryFolder(QString()).isEmpty());
}

// The program's own rule and the GetWAD library's twin of it must agree, or the [GetWAD] section would
// land in another file than the program's settings.
TEST_F(InstallLayout, AnInstalledProgramFolderIsNeverWrittenOrProbedEvenWhenWritable)
{
    // A precondition: in a read-only folder a write probe would fail and leave no trace, so the
    // unchanged state below would prove nothing.
    ASSERT_TRUE(QFileInfo(installedBin()).isWritable());
    // Taken before either rule runs, so the one comparison at the end covers both.
    const FolderState before = StateOf(installedBin());

    const QString folder = SettingsFolderFor(installedBin());
    EXPECT_EQ(QDir::cleanPath(folder).toStdString(), QDir::cleanPath(userConfig()).toStdString());
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_EQ(ResolveSettingsFile("Kestrune.ini", installedBin(), userConfig()),
              QDir(userConfig()).filePath(QStringLiteral("Kestrune.ini")).toStdString());

    EXPECT_EQ(StateOf(installedBin()), before) << "a file was created in the installed program folder";
}

TEST_F(InstallLayout, APortableFolderStillKeepsItsOwnSettings)
{
    EXPECT_EQ(SettingsFolderFor(portable()).toStdString(), portable().toStdString());
    EXPECT_EQ(ResolveSettingsFile("Kestrune.ini", portable(), userConfig()),
              QDir(portable()).filePath(QStringLiteral("Kestrune.ini")).toStdString());
}

TEST_F(InstallLayout, GetWadIsLoadedFromThePrivateFolderWhenNoneIsBesideTheProgram)
{
    ASSERT_TRUE(CopyGetWad(PrivateLibraryFolder(installedBin())));
    const QString privateCopy =
        QDir(PrivateLibraryFolder(installedBin())).filePath(QStringLiteral("libgetwad.so"));
    EXPECT_TRUE(GetWadLibrary::present(installedBin()));
    // Must be checked before load() below, which maps the file.
    EXPECT_TRUE(Mapped(privateCopy).isEmpty()) << "looking for it loads nothing";
    QString error;
    auto library = GetWadLibrary::load(installedBin(), &error);
    ASSERT_TRUE(library) << error.toStdString();
    EXPECT_FALSE(Mapped(privateCopy).isEmpty());
}

TEST_F(InstallLayout, TheCopyBesideTheProgramComesFirst)
{
    // Both copies have the same content, so only the mapped path can tell which one was loaded.
    ASSERT_TRUE(CopyGetWad(PrivateLibraryFolder(installedBin())));
    ASSERT_TRUE(CopyGetWad(installedBin()));
    const QString privateCopy =
        QDir(PrivateLibraryFolder(installedBin())).filePath(QStringLiteral("libgetwad.so"));
    const QString beside = QDir(installedBin()).filePath(QStringLiteral("libgetwad.so"));
    QString error;
    auto library = GetWadLibrary::load(installedBin(), &error);
    ASSERT_TRUE(library) << error.toStdString();
    EXPECT_FALSE(Mapped(beside).isEmpty());
    EXPECT_TRUE(Mapped(privateCopy).isEmpty());
}

TEST_F(InstallLayout, WithoutAnyCopyTheReasonNamesBothPlaces)
{
    EXPECT_FALSE(GetWadLibrary::present(installedBin()));
    // Makes a directory with the library's file name, so a test for mere existence would be
    // fooled. It stays in place for the load() below, which must fail as well.
    ASSERT_TRUE(QDir().mkpath(QDir(installedBin()).filePath(QStringLiteral("libgetwad.so"))));
    EXPECT_FALSE(GetWadLibrary::present(installedBin())) << "a folder of that name is no library";
    QString error;
    EXPECT_FALSE(GetWadLibrary::load(installedBin(), &error));
    EXPECT_TRUE(error.contains(QDir::cleanPath(installedBin()))) << error.toStdString();
    EXPECT_TRUE(error.contains(PrivateLibraryFolder(installedBin()))) << error.toStdString();
}

TEST_F(InstallLayout, DocumentsAreFoundBesideTheProgramThenInTheInstalledDocumentFolder)
{
    // Folding any ".." parts gives the plain path that the results below are compared with as
    // text.
    const QString docs = QDir::cleanPath(QDir(installedBin()).filePath(QStringLiteral(KESTRUNE_DOC_DIR)));
    ASSERT_TRUE(QDir().mkpath(docs));
    const auto write = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    // The three lookups build on each other: no file, then one in the document folder, then one
    // beside the program as well. The document folder's file still exists at the third lookup, so
    // that one proves the order of preference.
    EXPECT_TRUE(ProgramDocument(installedBin(), QStringLiteral("help.html")).isEmpty());
    ASSERT_TRUE(write(docs + QStringLiteral("/help.html")));
    EXPECT_EQ(ProgramDocument(installedBin(), QStringLiteral("help.html")),
              docs + QStringLiteral("/help.html"));
    ASSERT_TRUE(write(installedBin() + QStringLiteral("help.html")));
    EXPECT_EQ(ProgramDocument(installedBin(), QStringLiteral("help.html")),
              installedBin() + QStringLiteral("help.html"));
    // Help files exist in the installed tree by now, yet a portable folder without its own must
    // not pick them up.
    EXPECT_TRUE(ProgramDocument(portable(), QStringLiteral("help.html")).isEmpty());
}

} // namespace
