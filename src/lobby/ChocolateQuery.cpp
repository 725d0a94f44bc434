/*
 * Builds and parses the datagrams of the Chocolate Doom server query, and judges whether an answer
 * matches an IWAD file name. The encoders append fields to a string; the decoder walks the same
 * layout with one Reader, whose position only moves forward, so fields must be read in wire order.
 * The IWAD part turns entries of Games into the query's own mode and mission numbers, which
 * ReplyFitsIwad compares with a decoded reply. Nothing here does network I/O.
 */
#include "lobby/ChocolateQuery.h"

#include "base/AsciiCase.h"
#include "lobby/Games.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint16_t kQuery = 13;
constexpr std::uint16_t kQueryResponse = 14;

// Shifting puts the high byte first whatever the host's byte order: 13 goes out as 00 0D.
void PutUint16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xff);
}

// The text must hold no NUL of its own, or a reader would end the string there and take the rest
// for the next field.
void PutString(std::string& out, const std::string& text)
{
    out += text;
    out += '\0';
}

// A read that finds too little returns nothing instead of running past the end, and at_ never
// exceeds the size, so substr cannot throw.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool atEnd() const { return at_ >= bytes_.size(); }
    std::optional<std::uint8_t> uint8()
    {
        if (atEnd()) return std::nullopt;
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::optional<std::uint16_t> uint16()
    {
        // Two statements, because the order of two calls within one expression would be
        // unspecified and could swap the bytes.
        const auto high = uint8();
        const auto low = uint8();
        if (!high || !low) return std::nullopt;
        return static_cast<std::uint16_t>(*high << 8 | *low);
    }
    // A string up to its NUL, with what the game would not show dropped; none without a NUL.
    std::optional<std::string> safeString()
    {
        const auto nul = bytes_.find('\0', at_);
        if (nul == std::string_view::npos) return std::nullopt;
        std::string text;
        for (const char c : bytes_.substr(at_, nul - at_))
            if ((c >= 32 && c < 127) || c == '\n') text += c;
        at_ = nul + 1;
        return text;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The query numbers the game's modes and missions its own way.
std::uint8_t WireMode(TGameMode mode)
{
    // A plain cast would be wrong: TGameMode has Retail at 2 and Commercial at 3, the wire has
    // them the other way round.
    switch (mode) {
    case TGameMode::Shareware:
        return kModeShareware;
    case TGameMode::Registered:
        return kModeRegistered;
    case TGameMode::Retail:
        return kModeRetail;
    case TGameMode::Commercial:
        return kModeCommercial;
    }
    return kModeUnknown;
}

std::uint8_t WireMission(TGameMission mission)
{
    switch (mission) {
    case TGameMission::Doom:
        return kMissionDoom;
    case TGameMission::Doom2:
        return kMissionDoom2;
    case TGameMission::PackTnt:
        return kMissionTnt;
    case TGameMission::PackPlut:
        return kMissionPlutonia;
    }
    return kMissionDoom;
}

// IWADs the Game list does not offer that turn up in games all the same, as the game names them.
struct OtherIwad {
    std::string_view file;
    std::uint8_t mode;
    std::uint8_t mission;
};
constexpr OtherIwad kOtherIwads[] = {
    {"doom1.wad", kModeShareware, kMissionDoom},
    {"chex.wad", kModeRetail, kMissionChex},
    {"hacx.wad", kModeCommercial, kMissionHacx},
};

} // namespace

std::string EncodeQueryRequest()
{
    std::string out;
    PutUint16(out, kQuery);
    return out;
}

std::optional<TQueryReply> DecodeQueryReply(std::string_view datagram)
{
    Reader r(datagram);
    // An empty optional equals no number, so a datagram under two bytes is refused here too.
    if (r.uint16() != kQueryResponse) return std::nullopt;
    TQueryReply reply;
    const auto version = r.safeString();
    const auto state = r.uint8();
    const auto players = r.uint8();
    const auto maxPlayers = r.uint8();
    const auto mode = r.uint8();
    const auto mission = r.uint8();
    if (!version || !state || !players || !maxPlayers || !mode || !mission) return std::nullopt;
    const auto description = r.safeString();
    if (!description) return std::nullopt;
    reply.Version = *version;
    reply.State = *state;
    reply.Players = *players;
    reply.MaxPlayers = *maxPlayers;
    reply.Mode = *mode;
    reply.Mission = *mission;
    reply.Description = *description;
    // Servers before 3.0 stop here; the game's own reader takes such an answer as it is.
    if (const auto count = r.uint8()) {
        // A list cut short refuses the whole answer, while bytes after the last counted string are
        // ignored.
        for (std::uint8_t i = 0; i < *count; ++i) {
            const auto protocol = r.safeString();
            if (!protocol) return std::nullopt;
            reply.Protocols.push_back(*protocol);
        }
    }
    return reply;
}

std::string EncodeQueryReply(const TQueryReply& reply)
{
    std::string out;
    PutUint16(out, kQueryResponse);
    PutString(out, reply.Version);
    for (const std::uint8_t byte : {reply.State, reply.Players, reply.MaxPlayers, reply.Mode, reply.Mission})
        out += static_cast<char>(byte);
    PutString(out, reply.Description);
    // The count is a single byte, so both it and the loop stop at 255; with 300 protocols the last
    // 45 are left out.
    out += static_cast<char>(std::min<std::size_t>(reply.Protocols.size(), 255));
    for (std::size_t i = 0; i < reply.Protocols.size() && i < 255; ++i)
        PutString(out, reply.Protocols[i]);
    return out;
}

bool SpeaksChocolateProtocol(const TQueryReply& reply)
{
    return std::find(reply.Protocols.begin(), reply.Protocols.end(), kChocolateProtocol) !=
           reply.Protocols.end();
}

std::optional<TIwadGame> IwadGameOf(std::string_view iwadFileName)
{
    if (const TGame* game = GameOfIwad(iwadFileName)) {
        TIwadGame fit{{WireMode(game->Mode)}, WireMission(game->Mission)};
        // A doom.wad may be the registered Doom of three episodes as well as the Ultimate one.
        if (game->Mode == TGameMode::Retail && game->Mission == TGameMission::Doom)
            fit.modes.push_back(kModeRegistered);
        // doom.wad and freedoom1.wad both end with modes {3, 1} and mission 0.
        return fit;
    }
    for (const OtherIwad& other : kOtherIwads)
        if (SameText(other.file, iwadFileName)) return TIwadGame{{other.mode}, other.mission};
    return std::nullopt;
}

bool ReplyFitsIwad(const TQueryReply& reply, std::string_view iwadFileName)
{
    if (reply.Mode == kModeUnknown) return true;
    const auto game = IwadGameOf(iwadFileName);
    // A name the table does not know could be anything.
    if (!game) return true;
    // doom2.wad asks for mission 1 and mode 2; a reply with mission 2 (TNT) fails though its mode
    // is the same.
    return reply.Mission == game->mission &&
           std::find(game->modes.begin(), game->modes.end(), reply.Mode) != game->modes.end();
}
