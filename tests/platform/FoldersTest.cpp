/*
 * Checks that settings go into the program's folder if it can be written to, and otherwise into an
 * existing folder under the user's configuration path.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SettingsFolder, ProgramFolderWhenWritableElsePerUserFolder)
{
    QTemporaryDir program;
    const QString folder = program.path() + '/';
    EXPECT_EQ(SettingsFolderFor(folder), folder);
    EXPECT_TRUE(QDir(program.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // the probe is gone

    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    // Not even root can create files in /proc, so this takes the fallback under any account.
    const QString fallback = SettingsFolderFor("/proc/");
    EXPECT_TRUE(fallback.startsWith(home.path())) << fallback.toStdString();
    EXPECT_TRUE(fallback.endsWith('/'));
    EXPECT_TRUE(QDir(fallback).exists());
}

} // namespace
