#pragma once
// Chocolate Doom's own server query: the two-byte question any Chocolate Doom server answers on its
// game port, whatever its state and whoever asks, with no side effect; and its answer. Never probe a
// server with a connect packet instead: that takes a seat and may start the game.
//
// Integers are big-endian and unsigned; strings end with a NUL. The answer holds the server's
// version, state, player count, room, game mode and mission, its description, and, since 3.0, the
// protocols it speaks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint16_t kGamePortDefault = 2342;
inline constexpr std::string_view kChocolateProtocol = "CHOCOLATE_DOOM_0";

enum class TServerState : std::uint8_t {
    Waiting = 0,  // the waiting screen: players may join
    Starting = 1, // launched, waiting for every client to be ready
    InGame = 2,
};

// Chocolate Doom's game modes and missions, as the answer numbers them.
inline constexpr std::uint8_t kModeShareware = 0, kModeRegistered = 1, kModeCommercial = 2, kModeRetail = 3,
                              kModeUnknown = 4; // no player has joined yet
inline constexpr std::uint8_t kMissionDoom = 0, kMissionDoom2 = 1, kMissionTnt = 2, kMissionPlutonia = 3,
                              kMissionChex = 4, kMissionHacx = 5, kMissionHeretic = 6, kMissionHexen = 7,
                              kMissionStrife = 8;

struct TQueryReply {
    std::string Version; // "Chocolate Doom 3.0.0"
    std::uint8_t State = 0;
    std::uint8_t Players = 0;
    std::uint8_t MaxPlayers = 0; // 8 while nobody is connected
    std::uint8_t Mode = kModeUnknown;
    std::uint8_t Mission = 0;
    std::string Description; // the -servername, else "Unnamed server"
    std::vector<std::string> Protocols;
    bool operator==(const TQueryReply&) const = default;
};

// The question, as one datagram.
std::string EncodeQueryRequest();
// The server's answer; nothing when the datagram is no complete answer. Strings lose every byte the
// game itself would not show (only printable ASCII and line feeds stay).
std::optional<TQueryReply> DecodeQueryReply(std::string_view datagram);
// The answer as a server writes it (for tests and for checking the decoder against itself).
std::string EncodeQueryReply(const TQueryReply& reply);

// The server speaks the protocol of today's Chocolate Doom: older or forked servers cannot be joined.
bool SpeaksChocolateProtocol(const TQueryReply& reply);

// What Chocolate Doom makes of an IWAD of that file name: its mode and mission, as a server answers
// once a player with it has joined; several modes when the name stands for more than one release.
struct TIwadGame {
    std::vector<std::uint8_t> modes;
    std::uint8_t mission = 0;
};
std::optional<TIwadGame> IwadGameOf(std::string_view iwadFileName);
// The answer fits a game played with that IWAD; an answer from a server nobody has joined tells
// nothing, so it fits any.
bool ReplyFitsIwad(const TQueryReply& reply, std::string_view iwadFileName);
