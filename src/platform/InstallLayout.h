#pragma once
// Where an installed copy keeps what is not the executable. `cmake --install` puts the program in
// <prefix>/bin, the GetWAD library in a private folder (KESTRUNE_PRIVATE_LIBDIR, relative to the
// program folder, the folder the executable's RPATH names) and the documents in KESTRUNE_DOC_DIR. A
// build tree or a portable copy keeps all of them in the program folder. On Windows everything stays
// in the program folder; the installer's uninstaller there (KESTRUNE_WINDOWS_UNINSTALLER) tells an
// installed copy from an unpacked zip.

#include <QDir>
#include <QFileInfo>
#include <QString>

#if !defined(_WIN32) && !defined(KESTRUNE_PRIVATE_LIBDIR)
#error "KESTRUNE_PRIVATE_LIBDIR and KESTRUNE_DOC_DIR come from cmake/KestruneInstall.cmake"
#endif
#if defined(_WIN32) && !defined(KESTRUNE_WINDOWS_UNINSTALLER)
#error "KESTRUNE_WINDOWS_UNINSTALLER comes from cmake/KestruneWindows.cmake"
#endif

// The installed private library folder for a program folder; empty when the build has no install
// layout (Windows) or no program folder is known.
inline QString PrivateLibraryFolder(const QString& programFolder)
{
#ifdef KESTRUNE_PRIVATE_LIBDIR
    if (programFolder.isEmpty()) return {};
    return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(KESTRUNE_PRIVATE_LIBDIR)));
#else
    (void)programFolder;
    return {};
#endif
}

// An installed program folder (/usr/bin, C:\Program Files\Kestrune) belongs to the package manager or
// the installer and is shared by every user: nothing of ours is written there, even by an
// administrator, who could.
inline bool IsInstalledProgramFolder(const QString& programFolder)
{
#ifdef _WIN32
    return !programFolder.isEmpty() &&
           QFileInfo(QDir(programFolder).filePath(QStringLiteral(KESTRUNE_WINDOWS_UNINSTALLER))).isFile();
#else
    const QString folder = PrivateLibraryFolder(programFolder);
    return !folder.isEmpty() && QFileInfo(folder).isDir();
#endif
}

// A document shipped with the program (help page, change log): beside the program first, as in the
// build tree, then in the installed documents folder. Empty when neither holds it.
inline QString ProgramDocument(const QString& programFolder, const QString& name)
{
    if (programFolder.isEmpty()) return {};
    const QString beside = QDir(programFolder).filePath(name);
    if (QFileInfo(beside).isFile()) return beside;
#ifdef KESTRUNE_DOC_DIR
    const QString installed = QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(KESTRUNE_DOC_DIR) + QLatin1Char('/') + name));
    if (QFileInfo(installed).isFile()) return installed;
#endif
    return {};
}
