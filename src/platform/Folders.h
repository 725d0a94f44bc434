#pragma once
// Where the program may keep files. Permissions alone can mislead (root, read-only mounts, ACLs), so
// every answer here comes from trying to create a file.

#include <QString>

// True when a file can be created in the folder right now.
bool CanCreateFileIn(const QString& folder);

// True for a program folder that keeps its own settings: one a file can be created in (a portable
// copy, a build tree), but never an installed one (/usr/bin), which belongs to the package manager
// even when root could write there.
bool ProgramFolderTakesSettings(const QString& programFolder);

// The program folder when it takes settings, otherwise the per-user configuration folder, made when
// missing. Both end with a separator. The settings file, the krc and host_configs folders and the
// GetWAD library's own file all live there.
QString SettingsFolderFor(const QString& programFolder);

// The per-user folder for the program's data (on Linux ~/.local/share/Kestrune/), with a separator;
// not made here.
QString UserDataFolder();

// False only for an existing folder the game cannot write into (a system folder such as /usr/games);
// a folder that is not there yet is left to the game to report.
bool GameFolderTakesFiles(const QString& folder);
