#pragma once
// What the whole program shares: the records, the typed constants and the file checksum that both
// ends of a game invitation compute. Plain values; text is bytes.

#include "lobby/Games.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TprogConfig {
    std::string Nickname;
    std::string AltNick;
    std::string Location;
    std::string Email;
    std::string WebURL;
    std::string OtherInfo;
    std::int32_t ServerIndex = 0;
    std::string ChocDoomExe;
    std::string ChocDoomPath;
    std::string IWADPath;
    std::string PWADPath;
    std::string IgnoredUsers;
    bool operator==(const TprogConfig&) const = default;
};

struct TPWAD {
    std::string FileName;
    std::string Checksum;
    bool operator==(const TPWAD&) const = default;
};

struct TGameInfo {
    std::string Players;
    std::string HostAddr;
    std::string HostPort;
    std::string IWAD;
    std::string IWADChecksum;
    std::vector<TPWAD> PWADs;
    std::string GameType;
    std::int32_t Skill = 0;
    std::string Warp;
    std::string ExeChecksum;
    std::string CmdLine;
    bool operator==(const TGameInfo&) const = default;
};

struct TPlayerInfo {
    std::string Nickname;
    std::string WebAddr;
    std::string EmailAddr;
    std::string Location;
    std::string OtherInfo;
    bool operator==(const TPlayerInfo&) const = default;
};

inline constexpr std::string_view ProgName = "Kestrune";
inline constexpr std::string_view ProgVersion = "0.2-beta4";
inline constexpr std::int32_t IRCDefaultPort = 6667;
inline constexpr std::string_view LobbyChannel = "#Kestrune";
inline constexpr std::string_view GetWADSection = "GetWAD";
inline constexpr std::string_view ClientRealName = "Kestrune";
#ifdef KESTRUNE_DEBUG_MODE
inline constexpr bool DebugMode = true;
#else
inline constexpr bool DebugMode = false;
#endif

inline constexpr std::string_view TokInfoRequest = "-p_info_request";
inline constexpr std::string_view TokInfoLookup = "-p_info_lookup";
inline constexpr std::string_view TokNick = "-p_nick";
inline constexpr std::string_view TokLocation = "-p_location";
inline constexpr std::string_view TokWebAddr = "-p_webaddr";
inline constexpr std::string_view TokEmailAddr = "-p_emailaddr";
inline constexpr std::string_view TokPrefGType = "-p_prefgtyp";
inline constexpr std::string_view TokGameRequest = "krGReq:";
inline constexpr std::string_view TokConnect = "-connect";
inline constexpr std::string_view TokIWAD = "-iwad";
inline constexpr std::string_view TokFile = "-file";
inline constexpr std::string_view TokPlayers = "-players";
inline constexpr std::string_view TokZHash = "-zhash";
inline constexpr std::string_view TokType = "-type";
inline constexpr std::string_view TokSkill = "-skill";
inline constexpr std::string_view TokWarp = "-warp";
inline constexpr std::string_view TokCmdLine = "-cmdline";
// An invited player's answer to a game request, sent back to the host. Older programs never send
// one and ignore it when they receive one (it matches none of their start tests).
inline constexpr std::string_view TokGameAnswer = "krGAck:";
// Open games. None of these starts like a text older programs act on, so they ignore all of them.
inline constexpr std::string_view TokGameAdvert = "krGAd:"; // an open game, to the lobby or to an asker
inline constexpr std::string_view TokGameEnd = "krGEnd:";   // an open game is no longer open
inline constexpr std::string_view TokGameWho = "krGWho:";   // a newcomer asks which games are open
inline constexpr std::string_view TokGameJoin = "krGJoin:"; // a player asks the host for a seat
inline constexpr std::string_view TokGameNo = "krGNo:";     // the host has no seat for that player
inline constexpr std::string_view TokGameId = "-id";        // the open game a text is about

// The IWAD file names of the Game list, by its index (the games' own table is Games).
inline constexpr auto IWADFiles = [] {
    std::array<std::string_view, Games.size()> files{};
    for (std::size_t i = 0; i < Games.size(); ++i)
        files[i] = Games[i].IWAD;
    return files;
}();

#ifdef _WIN32
inline constexpr std::string_view DefaultChocDoomExe = "chocolate-doom.exe";
inline constexpr char PathDelim = '\\';
#else
inline constexpr std::string_view DefaultChocDoomExe = "chocolate-doom";
inline constexpr char PathDelim = '/';
#endif

// MD5 of the whole file as 32 upper-case hex digits, read in blocks of 102,400 bytes.
// Throws std::runtime_error naming the path when the file cannot be opened or is no regular file.
std::string FileChecksum(const std::string& path);
