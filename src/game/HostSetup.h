#pragma once
// The Host Game tab as plain values: what Start reads, and what a server configuration file keeps.

#include "lobby/Globals.h"

#include <cstdint>
#include <string>
#include <vector>

// The values of the tab that a .krc file stores, with the tab's built-in values. A group index is -1
// when no item is selected.
struct HostTabValues {
    std::string ipAddr;
    std::string portNum = "2342";
    std::string mapName = "01";
    std::string fragLimit = "0";
    std::string timeLimit = "0";
    std::int32_t gameMode = 0;
    std::int32_t gameType = 0;
    std::int32_t skill = 0;
    std::int32_t game = 0;
    std::int32_t dupAmount = 0;
    bool noMonsters = false;
    bool itemRespawn = false;
    bool extraTic = false;
    bool dedicated = false;
    bool oldsync = false;
    std::string commandLine;
    // Anyone in the lobby may join, up to this many players in all (the host's own seat included,
    // unless the server is dedicated).
    bool openGame = false;
    std::int32_t playersWanted = 4;
    std::vector<std::string> pwads; // short paths, in list order
    bool operator==(const HostTabValues&) const = default;
};

// Item counts of the tab's radio groups.
inline constexpr std::int32_t kGameModeItems = 2;
inline constexpr std::int32_t kGameTypeItems = 2;
inline constexpr std::int32_t kSkillItems = 5;
inline constexpr std::int32_t kGameItems = static_cast<std::int32_t>(IWADFiles.size());
inline constexpr std::int32_t kDupItems = 9;

inline constexpr std::int32_t kLeastPlayersWanted = 2;
inline constexpr std::int32_t kMostPlayersWanted = 4;

inline constexpr std::int32_t kMultiplayer = 1;
inline constexpr std::int32_t kDeathmatch = 1;

// Everything Start reads from the window at the moment of the click.
struct HostSetup {
    HostTabValues tab;
    bool recordDemo = false;
    std::string demoFileName;
    bool doom191Demo = false;
    std::vector<std::string> selectedClients; // lstKRClients, selected entries in list order
    std::vector<std::string> nicknames;       // lstNicknames with their '@' / '+' marks
};

// A limit text (map, frag limit, time limit) is set when it is neither empty nor "0".
inline bool IsLimitSet(const std::string& text)
{
    return !text.empty() && text != "0";
}
