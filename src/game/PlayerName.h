#pragma once
// The lobby nickname in the game's own waiting screen. Chocolate Doom takes its player name from
// player_name in its extra configuration file and has no option for it, so a netgame is started
// with -extraconfig and a copy of the player's chocolate-doom.cfg that names the nickname; the
// player's own file is never changed. The game writes what it changed back into the copy, which the
// next start replaces.

#include "game/CommandLine.h"

#include <QString>
#include <string>

// The game shows at most 29 characters of a name; quotes and control characters would end the value.
std::string PlayerNameValue(const std::string& nick);

// The configuration text with its player_name line set to the nickname, or one added.
std::string WithPlayerName(const std::string& configText, const std::string& nick);

// Where Chocolate Doom keeps its extra configuration: on Windows beside the executable, elsewhere in
// its folder of the user's data ($XDG_DATA_HOME, else ~/.local/share).
QString ChocolateDoomExtraConfig(const QString& chocDoomPath);

// Writes the copy into `folder` and gives the arguments that make the game read it; none when the
// copy cannot be written (the game then shows a name of its own).
ArgumentList LobbyNameArguments(const QString& folder, const QString& chocDoomPath, const std::string& nick);
