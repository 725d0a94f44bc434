#pragma once
// The Configuration tab's rules that need no window: how the server list is kept, and what a first
// start says it found of the game.

#include "platform/GameSearch.h"

#include <QString>
#include <QStringList>

// The server list as shown and stored: sorted ignoring letter case, as a typed entry is placed, so a
// stored index names the same entry after a restart; each host once, ignoring case (the first
// spelling stays).
QStringList SortedServerList(const QStringList& entries);

// What a first start found of the game, for the Chocolate-Doom Settings page: the folders it filled
// in, or where it looked in vain and what to install.
QString GameSearchReport(const FoundGame& found, const GameSearchPlaces& places);

// The same for the folders as they are set now (the user may have changed them since): what is in
// each, or what to do when the game or every IWAD is missing there.
struct GameFolders {
    std::string programFolder;
    bool programThere = false;
    std::string iwadFolder;
    std::vector<std::string> iwadsThere; // in the Game list's order
};
QString GameFoldersReport(const GameFolders& folders, const GameSearchPlaces& places);
