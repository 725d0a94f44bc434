// Where a Windows copy keeps its settings and finds its GetWAD library, against folders shaped like
// an installed copy (the installer's uninstaller beside the program) and an unpacked zip.
#include "getwad/GetWadLibrary.h"
#include "getwad/GetWadSettings.h"
#include "platform/Folders.h"
#include "platform/InstallLayout.h"
#include "support/InstalledTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

#include <windows.h>

// Failures show the text, not its UTF-16 units.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Where the process loaded getwad.dll from; empty when it is not loaded.
QString LoadedGetWad()
{
    HMODULE module = GetModuleHandleW(L"getwad.dll");
    wchar_t path[MAX_PATH];
    if (module == nullptr || GetModuleFileNameW(module, path, MAX_PATH) == 0) return {};
    return QDir::fromNativeSeparators(QString::fromWCharArray(path));
}

class WindowsLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        ASSERT_TRUE(MakeInstalledProgramFolder(installed()));
        ASSERT_TRUE(QDir().mkpath(portable()));
    }
    QString installed() const { return tmp_.filePath(QStringLiteral("Program Files/Kestrune")) + '/'; }
    QString portable() const { return tmp_.filePath(QStringLiteral("Kestrune-zip")) + '/'; }
    static QString userConfig()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    }

    QTemporaryDir tmp_;
};

TEST_F(WindowsLayout, TheUninstallerMarksAnInstalledCopy)
{
    EXPECT_TRUE(IsInstalledProgramFolder(installed()));
    EXPECT_FALSE(IsInstalledProgramFolder(portable()));
    EXPECT_FALSE(IsInstalledProgramFolder(QString()));
    // A folder of that name is no uninstaller.
    ASSERT_TRUE(QDir(portable()).mkpath(QStringLiteral(KESTRUNE_WINDOWS_UNINSTALLER)));
    EXPECT_FALSE(IsInstalledProgramFolder(portable()));
}

// The program's own rule and the GetWAD library's twin of it must agree, or the [GetWAD] section would
// land in another file than the program's settings.
TEST_F(WindowsLayout, AnInstalledCopyKeepsItsSettingsInTheUsersFolderAndWritesNothingBesideItself)
{
    ASSERT_TRUE(CanCreateFileIn(installed())); // as an administrator could
    const QStringList before =
        QDir(installed()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QString folder = SettingsFolderFor(installed());
    EXPECT_EQ(QDir::cleanPath(folder), QDir::cleanPath(userConfig()));
    EXPECT_EQ(ResolveSettingsFile("Kestrune.ini", installed(), userConfig()),
              QDir(userConfig()).filePath(QStringLiteral("Kestrune.ini")).toStdString());

    EXPECT_EQ(QDir(installed()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

TEST_F(WindowsLayout, AnUnpackedZipKeepsItsSettingsBesideTheProgram)
{
    EXPECT_EQ(SettingsFolderFor(portable()), portable());
    EXPECT_EQ(ResolveSettingsFile("Kestrune.ini", portable(), userConfig()),
              QDir(portable()).filePath(QStringLiteral("Kestrune.ini")).toStdString());
}

TEST_F(WindowsLayout, GetWadIsTheDllBesideTheProgram)
{
    QString error;
    EXPECT_FALSE(GetWadLibrary::load(installed(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("getwad"))) << error.toStdString();

    ASSERT_TRUE(QFile::copy(QStringLiteral(GETWAD_LIBRARY_FILE), installed() + QStringLiteral("getwad.dll")));
    auto library = GetWadLibrary::load(installed(), &error);
    ASSERT_TRUE(library) << error.toStdString();
    EXPECT_EQ(QFileInfo(LoadedGetWad()).canonicalFilePath(),
              QFileInfo(installed() + QStringLiteral("getwad.dll")).canonicalFilePath());
}

} // namespace
