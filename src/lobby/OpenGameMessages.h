#pragma once
// The texts of open games, in the invitation's words and quotes: a host's advert of a game anyone in
// the lobby may join, its withdrawal, a newcomer's question which games are open, a player's request
// for a seat and the host's refusal. An invitation answering a seat request carries the game's id.
// Decoders never fail: what is not such a text, or lacks what makes it one, gives nothing.

#include "lobby/Globals.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view TokState = "-state";
inline constexpr std::string_view TokSeats = "-seats";
inline constexpr std::string_view TokFiles = "-files"; // the PWAD count, with names when they fit
inline constexpr std::string_view TokVersion = "-ver";
inline constexpr std::string_view TokTtl = "-ttl";
inline constexpr std::string_view TokWhy = "-why";
inline constexpr std::string_view TokAskVersion = "-v";
inline constexpr std::string_view TokNodes = "-nodes";

// Six hexadecimal digits, written in lower case.
bool IsGameId(std::string_view text);

// The description an open game's server gives in its query answer (its -servername): the game's id,
// in words a player understands in the game's own server list.
std::string OpenGameServerName(std::string_view id);
// The id in such a description; none in any other.
std::optional<std::string> OpenGameIdOf(std::string_view description);

enum class TAdvertState { Open, Full };

struct TGameAdvert {
    std::string Id;
    TAdvertState State = TAdvertState::Open;
    std::int32_t Joined = 0; // players in the game now
    std::int32_t Wanted = 0; // players the game starts with
    std::string IWAD;
    std::string IWADChecksum;
    // As far as the advert carried them: names with checksums, names alone (empty checksums), or
    // none at all while PWADCount says how many the game has. The invitation always carries them all.
    std::vector<TPWAD> PWADs;
    std::size_t PWADCount = 0;
    std::string GameType;
    std::int32_t Skill = 0;
    std::string Warp;
    std::string ExeChecksum;
    std::string Version; // the game's own name for itself, as its query answers
    std::string Players; // nicknames, blank-separated
    std::string HostAddr;
    std::string HostPort;
    std::int32_t Ttl = 0; // seconds the advert holds without a fresh one
    bool operator==(const TGameAdvert&) const = default;
};

// How long an advert holds when it names no usable time, and the longest a stranger's may ask for.
inline constexpr std::int32_t kDefaultAdvertTtl = 660;
inline constexpr std::int32_t kLongestAdvertTtl = 3600;

// The fullest form that fits `room` bytes: every PWAD with its checksum, else the names alone, else
// the count alone. Nothing when not even that fits.
std::optional<std::string> EncodeGameAdvert(const TGameAdvert& advert, std::size_t room);
// Nothing unless the text is an advert with a game id. Numbers that are no numbers read as 0; a time
// to live outside 1 .. kLongestAdvertTtl seconds reads as the default.
std::optional<TGameAdvert> DecodeGameAdvert(const std::string& text);

enum class TGameEndWhy { Started, Cancelled, Quit, Other };
struct TGameEnd {
    std::string Id;
    TGameEndWhy Why = TGameEndWhy::Other;
    bool operator==(const TGameEnd&) const = default;
};
std::string EncodeGameEnd(const TGameEnd& end);
std::optional<TGameEnd> DecodeGameEnd(const std::string& text);

// The newcomer's question; the version says which adverts the asker reads.
std::string EncodeGameWho();
bool IsGameWho(const std::string& text);

std::string EncodeGameJoin(std::string_view id);
// The game id a seat request is for.
std::optional<std::string> DecodeGameJoin(const std::string& text);

enum class TSeatRefusal { Full, Started, Closed, UnknownGame, Other };
struct TGameNo {
    std::string Id;
    TSeatRefusal Why = TSeatRefusal::Other;
    bool operator==(const TGameNo&) const = default;
};
std::string EncodeGameNo(const TGameNo& no);
std::optional<TGameNo> DecodeGameNo(const std::string& text);

// What an invitation to an open game carries beyond today's request: the game's id, and how many
// players it starts with (a dedicated server takes that from its first client).
struct TOpenSeat {
    std::string Id;
    std::int32_t Nodes = 0; // 0: not given
    bool operator==(const TOpenSeat&) const = default;
};
// Today's request with "-id" and "-nodes" after it (older decoders pass over both); today's request
// alone for a seat without an id, a game not open to the lobby.
std::string EncodeGameRequest(const TGameInfo& info, const TOpenSeat& seat);
// The id and node count of an invitation; empty and 0 for an invitation to a closed game.
TOpenSeat DecodeOpenSeat(const std::string& text);
