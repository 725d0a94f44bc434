#pragma once
// What an open game's row says about joining it from here: its state (from the server's own answer
// when one came, else from the advert), whether the server answers at all, and whether this
// computer has what the game needs. Pure: the local files are looked up through the caller.

#include "game/OpenGameList.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class OpenGameStatus {
    Open,
    Full,
    Started,
    Unreachable,
    Incompatible,
    OtherVersion,
    NeedsDownload,
    IwadMissing
};

// The status as the list shows it.
std::string StatusText(OpenGameStatus status);

// This computer's side, as far as it is known; an empty text is "not known", and nothing is judged on it.
struct LocalGameFiles {
    // The checksum of the IWAD of that name in the IWAD folder; none when it is not there.
    std::function<std::optional<std::string>(const std::string& iwad)> iwadChecksum;
    // The checksum of the PWAD of that name in the PWAD folders; none when it is in none of them.
    std::function<std::optional<std::string>(const std::string& pwad)> pwadChecksum;
    // The first IWAD of the Game list in the IWAD folder that a server's game mode and mission fit.
    std::function<std::optional<std::string>(const TQueryReply& reply)> iwadFor;
    std::string exeChecksum;
    std::string version; // the game's name for itself, as it says with -version
};

struct OpenGameAssessment {
    bool started = false;
    bool full = false;
    bool unreachable = false;
    bool incompatible = false;
    bool iwadMissing = false;
    bool needsDownload = false;
    bool otherVersion = false;
    bool approximatePing = false;    // the host waits in its set-up screen, which answers late
    std::optional<std::string> iwad; // the IWAD a network row is joined with
    std::vector<std::string> notes;  // why, one line each, for the row's tooltip
    OpenGameStatus status = OpenGameStatus::Open;
    // Can be played from here, full or not.
    bool playable() const { return !unreachable && !incompatible && !iwadMissing; }
};

// pinging: queries are asked, so a server that never answered is unreachable.
OpenGameAssessment AssessOpenGame(const OpenGame& game, const LocalGameFiles& local, bool pinging);

// The players in the game and the players it starts with: the server's answer overrides the advert.
std::pair<int, int> SeatsOf(const OpenGame& game);
