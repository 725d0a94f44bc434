/*
 * Checks which folder is chosen for the settings: the given one when a file can be made in it,
 * otherwise an existing folder at the user's own location.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SettingsFolder, ProgramFolderWhenWritableElsePerUserFolder)
{
    QTemporaryDir program;
    const QString folder = program.path() + '/';
    EXPECT_EQ(SettingsFolderFor(folder), folder);
    EXPECT_TRUE(QDir(program.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // the probe is gone

#ifdef _WIN32
    // The user's local application data, which no variable moves.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString fallback = SettingsFolderFor("/proc/");
    EXPECT_TRUE(fallback.startsWith(home)) << fallback.toStdString();
#else
    QTemporaryDir home;
    // Set before the call, so that the fallback lands in this temporary folder and not in the real
    // settings of whoever runs the test.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString fallback = SettingsFolderFor("/proc/");
    EXPECT_TRUE(fallback.startsWith(home.path())) << fallback.toStdString();
#endif
    EXPECT_TRUE(fallback.endsWith('/'));
    EXPECT_TRUE(QDir(fallback).exists());
}

} // namespace
