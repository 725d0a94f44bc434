#include "lobby/ChocolateQuery.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint16_t kQuery = 13;
constexpr std::uint16_t kQueryResponse = 14;

void PutUint16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xff);
}

void PutString(std::string& out, const std::string& text)
{
    out += text;
    out += '\0';
}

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

struct IwadRow {
    std::string_view file;
    std::array<std::uint8_t, 2> modes; // the second repeats the first when there is one
    std::uint8_t mission;
};

// Chocolate Doom's own IWAD table, for the names the Game list offers and a few more that turn up.
constexpr IwadRow kIwads[] = {
    {"doom.wad", {kModeRetail, kModeRegistered}, kMissionDoom},
    {"doom1.wad", {kModeShareware, kModeShareware}, kMissionDoom},
    {"doom2.wad", {kModeCommercial, kModeCommercial}, kMissionDoom2},
    {"plutonia.wad", {kModeCommercial, kModeCommercial}, kMissionPlutonia},
    {"tnt.wad", {kModeCommercial, kModeCommercial}, kMissionTnt},
    {"freedoom.wad", {kModeCommercial, kModeCommercial}, kMissionDoom2},
    {"freedoom1.wad", {kModeRetail, kModeRetail}, kMissionDoom},
    {"freedoom2.wad", {kModeCommercial, kModeCommercial}, kMissionDoom2},
    {"freedm.wad", {kModeCommercial, kModeCommercial}, kMissionDoom2},
    {"chex.wad", {kModeRetail, kModeRetail}, kMissionChex},
    {"hacx.wad", {kModeCommercial, kModeCommercial}, kMissionHacx},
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
    for (const IwadRow& row : kIwads) {
        if (!SameText(row.file, iwadFileName)) continue;
        TIwadGame game{{row.modes[0]}, row.mission};
        if (row.modes[1] != row.modes[0]) game.modes.push_back(row.modes[1]);
        return game;
    }
    return std::nullopt;
}

bool ReplyFitsIwad(const TQueryReply& reply, std::string_view iwadFileName)
{
    if (reply.Mode == kModeUnknown) return true;
    const auto game = IwadGameOf(iwadFileName);
    // A name the table does not know could be anything.
    if (!game) return true;
    return reply.Mission == game->mission &&
           std::find(game->modes.begin(), game->modes.end(), reply.Mode) != game->modes.end();
}
