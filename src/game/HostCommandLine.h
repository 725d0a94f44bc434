#pragma once
// The host's own Chocolate Doom command line, as an argument list. Pure.
//
// Chocolate Doom 3 reads some options differently from the Doom builds the lobby protocol was made
// for: it wants "-extratics 1" and "-timer <minutes>" ("-extratic" and "-timelimit" are ignored), a
// server without "-privateserver" lists itself on the public master server, and a dedicated server
// exits when given any game option (the first client to join sets them). "-nodes" starts the game by
// itself once that many players are in; a dedicated server ignores it (its first client's counts).

#include "game/CommandLine.h"
#include "game/HostSetup.h"
#include "lobby/ChocolateQuery.h"
#include "lobby/Globals.h"

// The port the game listens on when none is named, as the -port argument.
inline const std::string kGamePort = std::to_string(kGamePortDefault);

// The server line (multiplayer) or the single-player line, followed by the common launch options and
// the user's extra parameters, already split into words. openGameId: the id of an open game, whose
// server then names it in its query answers and starts by itself once the players wanted are in.
ArgumentList HostCommandLine(const HostSetup& setup, const TprogConfig& config, bool multiplayer,
                             const ArgumentList& extraWords, const std::string& openGameId = {});

// The request's CmdLine text: what the invited players are shown. Kept in the lobby's own spelling,
// because peers show it and read "-dedicated" from it.
std::string HostRequestCmdLine(const HostTabValues& tab);
