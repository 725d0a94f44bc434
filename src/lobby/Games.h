#pragma once
// The games the Host Game tab offers, in one table: every place that asks about a game (the Game list,
// the map check and -warp, the IWAD marks, the search for the IWAD folder, what the invited player is
// told) reads it here. Plain values, no Qt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// As Chocolate Doom tells its games apart (its gamemode_t and gamemission_t): a client whose game
// differs from the server's is turned away.
enum class TGameMode { Shareware, Registered, Retail, Commercial };
enum class TGameMission { Doom, Doom2, PackTnt, PackPlut };

struct TGame {
    std::string_view IWAD;  // the file name invitations carry
    std::string_view Title; // the Game list's caption
    std::string_view Name;  // in a sentence
    TGameMode Mode;
    TGameMission Mission;
};

// Indexed by the Game radio group. Stored .krc files name a game by its index and invitations by its
// file name, so entries are only ever appended: an older peer that receives one of the later names
// simply looks for that file.
inline constexpr std::array<TGame, 8> Games = {{
    {"doom.wad", "Ultimate DooM", "Ultimate DooM", TGameMode::Retail, TGameMission::Doom},
    {"doom2.wad", "DooM II: Hell on Earth", "DooM II", TGameMode::Commercial, TGameMission::Doom2},
    {"plutonia.wad", "Final DooM: Plutonia", "Final DooM: Plutonia", TGameMode::Commercial,
     TGameMission::PackPlut},
    {"tnt.wad", "Final DooM: TNT ", "Final DooM: TNT", TGameMode::Commercial, TGameMission::PackTnt},
    // The Freedoom of old replaced Doom II; its two phases now replace Ultimate Doom and Doom II.
    {"freedoom.wad", "FreeDoom (freedoom.wad)", "FreeDoom", TGameMode::Commercial, TGameMission::Doom2},
    {"freedoom1.wad", "FreeDoom: Phase 1 (freedoom1.wad)", "FreeDoom: Phase 1", TGameMode::Retail,
     TGameMission::Doom},
    {"freedoom2.wad", "FreeDoom: Phase 2 (freedoom2.wad)", "FreeDoom: Phase 2", TGameMode::Commercial,
     TGameMission::Doom2},
    {"freedm.wad", "FreeDM (freedm.wad)", "FreeDM", TGameMode::Commercial, TGameMission::Doom2},
}};

// The game of a Game list index, or of an IWAD file name (letter case ignored); nothing for others.
const TGame* GameAt(std::int32_t index);
const TGame* GameOfIwad(std::string_view iwad);

// How the game numbers its maps: Doom II and its kin from MAP01 to MAP32, the games of Doom's own
// mode by episode (as many as the mode has) and map 1 to 9.
constexpr bool HasEpisodes(const TGame& game)
{
    return game.Mode != TGameMode::Commercial;
}
constexpr int EpisodeCount(const TGame& game)
{
    switch (game.Mode) {
    case TGameMode::Shareware:
        return 1;
    case TGameMode::Registered:
        return 3;
    case TGameMode::Retail:
        return 4;
    case TGameMode::Commercial:
        break;
    }
    return 0;
}
inline constexpr int kMapsPerEpisode = 9;
inline constexpr int kCommercialMaps = 32;

// The Map # field's words as the game understands them: {0, map} for Doom II and its kin, {episode,
// map} for the others; nothing when the text names no map of the game. Chocolate Doom reads one
// character of each episodic word, and takes the word after a lone episode for the map (the next
// option's '-', when there is one), so -warp always gets both.
std::optional<std::array<int, 2>> MapOf(const TGame& game, std::string_view text);
