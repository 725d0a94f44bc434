#pragma once
// Turns a folder into an installed program folder the way the install does: on Linux the private
// library folder beside it, on Windows the installer's uninstaller in it.

#include "platform/InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QString>

inline bool MakeInstalledProgramFolder(const QString& programFolder)
{
#ifdef _WIN32
    QFile uninstaller(QDir(programFolder).filePath(QStringLiteral(KESTRUNE_WINDOWS_UNINSTALLER)));
    return QDir().mkpath(programFolder) && uninstaller.open(QIODevice::WriteOnly);
#else
    return QDir().mkpath(PrivateLibraryFolder(programFolder));
#endif
}
