#pragma once
// What a click on "&Start Game" does, decided without widgets: a refusal, or the notices to send and
// the game to start.

#include "game/CommandLine.h"
#include "game/HostSetup.h"
#include "lobby/Globals.h"
#include "lobby/OpenGameMessages.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kRefuseNotConnected =
    "Not connected to the chatroom, select \"Connect\" from the Control menu";
inline constexpr const char* kRefuseNoPlayers = "Selected players is 0, cannot continue.";
inline constexpr const char* kRefuseModerators = "You cannot start games with moderators or voiced users.";
inline constexpr const char* kRefuseNoAddress = "IP Address and/or Port # field is blank, cannot continue.";
inline constexpr const char* kRefuseNoGame = "No game is selected under \"Game:\", cannot continue.";
inline constexpr const char* kRefuseGameRunning =
    "The game you started last is still running: quit it before you start another one.";
inline constexpr const char* kRefuseFragLimit =
    "Frag Limit: Chocolate Doom has no frag limit, leave it at 0, cannot continue.";
inline constexpr const char* kRefuseTimeLimitCoop =
    "Time Limit: Chocolate Doom keeps a time limit in Deathmatch games only, leave it at 0 for a "
    "Cooperative game, cannot continue.";
// %s: the field's text
inline constexpr const char* kRefuseTimeLimit =
    "Time Limit \"%s\" is not a number of minutes from 1 to 99999 (0 for none), cannot continue.";
// %s: the field's text, %s: the game
inline constexpr const char* kRefuseMapDoom2 =
    "Map # \"%s\" is not a map of %s: give a number from 1 to 32, as in 07 (0 for none), cannot continue.";
// %s: the field's text, %s: the game, %s: its number of episodes
inline constexpr const char* kRefuseMapDoom1 =
    "Map # \"%s\" is not a map of %s: give the episode (1 to %s) and the map (1 to 9) as two numbers, "
    "as in \"1 5\" (0 for none), cannot continue.";
// %s: the file
inline constexpr const char* kRefuseUnreadable = "File: %s cannot be read, cannot continue.";
inline constexpr const char* kRefuseExtraParameters =
    "Extra Parameters: a quote is not closed, cannot continue.";
// %zu: how many PWADs fit, %zu: how many there are
inline constexpr const char* kRefuseTooLong =
    "The invitation is too long: an IRC server passes on at most 512 bytes of a line and would cut "
    "it short. Only %zu of the %zu PWADs fit, cannot continue.";
// %d: the players wanted, %d: the host and the players selected
inline constexpr const char* kRefuseFewerWanted =
    "Players wanted is %d, but you and the players you selected are %d already, cannot continue.";
inline constexpr const char* kRefuseTooLongAlways =
    "The invitation is too long: an IRC server passes on at most 512 bytes of a line and would cut "
    "it short, even without PWADs, cannot continue.";

// An IRC server relays at most this many bytes of a line, CR LF included.
inline constexpr std::size_t kIrcLineLimit = 512;
// Length assumed for "nick!user@host" while the server has not told us ours.
inline constexpr std::size_t kUnknownPrefixLength = 100;
// The longest nickname the Configuration tab takes: anyone in the lobby may ask an open game's host
// for the invitation.
inline constexpr std::size_t kLongestLobbyNick = 16;

bool IsExistingFile(const std::string& path);

struct HostContext {
    bool connected = false;
    std::string myNick;    // IrcOptions.MyNick
    std::string ownPrefix; // "nick!user@host" as the server knows us; empty while unknown
    TprogConfig config;
    // FileChecksum; throws when the file cannot be read.
    std::function<std::string(const std::string& path)> checksum = FileChecksum;
    // Whether a regular file is there.
    std::function<bool(const std::string& path)> fileExists = IsExistingFile;
    // The last game started from the tab has not ended yet.
    bool gameRunning = false;
    // The id an open game gets (six hexadecimal digits).
    std::string openGameId;
};

struct HostNotice {
    std::string to;
    std::string text;
    bool operator==(const HostNotice&) const = default;
};

struct HostPlan {
    std::optional<std::string> refusal;
    std::vector<HostNotice> notices; // in client-list order, all with the same text
    TGameInfo request;               // as sent, for showing and testing
    GameCommand game;
    // An open game: its advert as Start makes it (the seats, players and version follow from the
    // server), and what its invitations carry besides the request.
    std::optional<TGameAdvert> advert;
    TOpenSeat seat;
};

HostPlan PlanHostGame(const HostSetup& setup, const HostContext& context);

// The Map #, Frag Limit and Time Limit fields as the real game takes them for the chosen game (an
// index of Games): a refusal, or nothing when they are fine. Chocolate Doom warps with one number in
// Doom II and its kin and with episode and map in the games of Doom's own mode (MapOf); it has no frag
// limit, and keeps "-timer" in Deathmatch only.
std::optional<std::string> CheckLimits(const HostTabValues& tab);

// The length of the NOTICE line as the server relays it to `player`: ":" prefix " NOTICE " player
// " :" text CR LF.
std::size_t RelayedNoticeLength(std::size_t prefixLength, const std::string& player, const std::string& text);

// The largest number of leading PWADs of `request` with which every player's relayed notice fits in
// one IRC line: request.PWADs.size() when all fit, nothing when it is too long even without PWADs.
// seat: what an open game's invitation carries besides.
std::optional<std::size_t> PwadsThatFit(const TGameInfo& request, const std::vector<std::string>& players,
                                        std::size_t prefixLength, const TOpenSeat& seat = {});
