#pragma once
// Where the program may keep files. Permissions alone can mislead (root, read-only mounts, ACLs), so
// every answer here comes from trying to create a file.

#include <QString>

// True when a file can be created in the folder right now.
bool CanCreateFileIn(const QString& folder);

// The program folder when a file can be created there (a portable copy), otherwise the per-user
// configuration folder, made when missing. Both end with a separator. The settings file, the krc and
// host_configs folders and the GetWAD library's own file all live there.
QString SettingsFolderFor(const QString& programFolder);

// False only for an existing folder the game cannot write into (a system folder such as /usr/games);
// a folder that is not there yet is left to the game to report.
bool GameFolderTakesFiles(const QString& folder);
