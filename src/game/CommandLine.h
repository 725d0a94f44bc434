#pragma once
// Shared by hosting and joining: how a Chocolate Doom start is described before the launcher runs it,
// and how the user's "Extra Parameters" text becomes arguments. No Qt, no I/O.

#include "lobby/Globals.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

using ArgumentList = std::vector<std::string>;

// Doom has room for four players; a fifth is turned away by the server.
inline constexpr std::size_t kMaxGamePlayers = 4;

// One game start: the executable, its arguments one by one, and the folder it runs in.
struct GameCommand {
    std::string program;
    ArgumentList arguments;
    std::string workingDirectory;
    bool operator==(const GameCommand&) const = default;
};

// ChocDoomPath + separator + ChocDoomExe, run in ChocDoomPath. With no folder set the executable is
// looked up on the search path and the game inherits the current folder.
GameCommand ChocDoomCommand(const TprogConfig& config, ArgumentList arguments);

// A file inside one of the settings' directory fields: directory, separator, name.
std::string JoinPath(const std::string& directory, const std::string& fileName);

// Where a demo is written. The game resolves a relative "-record" name against its working folder;
// when that folder cannot be written (a system folder such as /usr/games) the game still reports
// the demo as recorded and nothing is saved, so the demo goes to Kestrune's own folder instead.
std::string DemoFilePath(const std::string& name, bool gameFolderWritable, const std::string& ownFolder);

// Splits text into words the way a POSIX shell does, without any expansion: blanks separate words,
// '...' keeps everything literally, "..." keeps blanks and lets a backslash escape \ " $ and `, and
// outside quotes a backslash keeps the next character. Windows paths are full of backslashes, so
// there (backslashEscapes false) a backslash is an ordinary character. An unclosed quote gives no
// result at all rather than a guess.
std::optional<ArgumentList> SplitShellWords(const std::string& text,
                                            bool backslashEscapes = PathDelim == '/');

// Splits on blank characters only; no quoting. For fields that hold a number or two ("1 5" = E1M5).
ArgumentList SplitBlanks(const std::string& text);

// The arguments as one line of text, for showing: each argument that holds a blank or a quote is
// quoted as a token list writes it.
std::string CommandLineText(const ArgumentList& arguments);
