#pragma once
#include <QString>

// False only for an existing folder the game cannot write into (a system folder such as /usr/games);
// a folder that is not there yet is left to the game to report.
bool GameFolderTakesFiles(const QString& folder);
