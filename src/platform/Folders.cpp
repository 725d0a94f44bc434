/*
 * Settles whether files go beside the program or into per-user folders, by an install check and
 * then a probe file.
 */
#include "platform/Folders.h"
#include "platform/InstallLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

bool CanCreateFileIn(const QString& folder)
{
    if (folder.isEmpty()) return false;
    // The X's are replaced by characters that make the name unique, and the file is deleted again
    // when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kestrune-XXXXXX")));
    return probe.open();
}

bool ProgramFolderTakesSettings(const QString& programFolder)
{
    // The install check comes first, so no probe is made in an installed folder.
    return !IsInstalledProgramFolder(programFolder) && CanCreateFileIn(programFolder);
}

QString SettingsFolderFor(const QString& programFolder)
{
    if (ProgramFolderTakesSettings(programFolder)) return programFolder;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    // Qt's paths use '/' on Windows too, so either separator counts.
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString UserDataFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool GameFolderTakesFiles(const QString& folder)
{
    return !QFileInfo::exists(folder) || CanCreateFileIn(folder);
}
