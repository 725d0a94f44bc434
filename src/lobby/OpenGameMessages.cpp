/*
 * Builds and reads the texts that announce, end, ask for, join and refuse open games, and adds an
 * open game's id to an invitation. Encoders go through Writer, which appends one quoted token at a
 * time behind a marker; decoders go through TokensOf, which splits a text and checks that marker,
 * and then pick out values by key. Ids are checked with IsGameId and lowered on reading, so the
 * case a sender used does not matter to a comparison. No state is kept between calls.
 */
#include "lobby/OpenGameMessages.h"

#include "base/AsciiCase.h"
#include "lobby/PeerMessages.h"
#include "lobby/TokenList.h"

#include <algorithm>
#include <charconv>

namespace {

// Tells the decoder where a PWAD list ends. An empty token counts as a value, so a checksum sent
// as "" keeps its place after its file name.
bool BeginsWithDash(const std::string& token)
{
    return !token.empty() && token.front() == '-';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decimal digits only, at most four of them; anything else is 0.
std::int32_t SmallNumber(const std::string& text)
{
    // The length limit keeps the result within 0 to 9999: "12" gives 12, while "12345", "12x" and
    // "-3" give 0. A caller cannot tell a sent 0 from unusable text.
    if (text.empty() || text.size() > 4) return 0;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size() && value >= 0 ? value : 0;
}

// One token as the token list writes it, except that an empty one stays as "" rather than vanishing:
// otherwise the next key would be read as its value.
std::string Word(const std::string& token)
{
    return ListToText({token}, ' ');
}

// The marker goes in verbatim and each token follows after one blank, so a marker has to be a word
// that needs no quoting.
class Writer {
public:
    explicit Writer(std::string_view marker) : text_(marker) {}
    Writer& add(std::string_view token)
    {
        text_ += ' ';
        text_ += Word(std::string(token));
        return *this;
    }
    Writer& add(std::int64_t number) { return add(std::to_string(number)); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The tokens of a text whose first token is `marker`; none when it is another text.
std::optional<TStringList> TokensOf(const std::string& text, std::string_view marker)
{
    // The prefix test turns away other texts before they are split. The comparison after the split
    // is still needed, to reject a longer word that merely begins with the marker.
    if (!text.starts_with(marker)) return std::nullopt;
    TStringList tokens = TextToList(text, ' ');
    if (tokens.empty() || tokens.front() != marker) return std::nullopt;
    return tokens;
}

// The value after key `key`, from the first occurrence on; empty when there is none.
std::string ValueOf(const TStringList& t, std::string_view key)
{
    // Starts at 1 to step over the marker and stops one short of the end so that t[i + 1] exists;
    // a key standing last has no value.
    for (std::size_t i = 1; i + 1 < t.size(); ++i)
        if (t[i] == key) return t[i + 1];
    return {};
}

std::optional<std::string> IdOf(const TStringList& t)
{
    const std::string id = ValueOf(t, TokGameId);
    if (!IsGameId(id)) return std::nullopt;
    return LowerCase(id);
}

enum class PwadForm { WithChecksums, NamesOnly, CountOnly };

std::string AdvertText(const TGameAdvert& a, PwadForm form)
{
    Writer w(TokGameAdvert);
    w.add(TokGameId).add(a.Id);
    w.add(TokState).add(a.State == TAdvertState::Full ? "full" : "open");
    w.add(TokSeats).add(a.Joined).add(a.Wanted);
    w.add(TokIWAD).add(a.IWAD).add(a.IWADChecksum);
    // Without PWADs no file key is written in any form, and the decoder then leaves PWADCount at
    // 0. The count sent is the size of PWADs; PWADCount is not read here, so the list has to be
    // filled before encoding.
    if (!a.PWADs.empty()) {
        if (form == PwadForm::WithChecksums) {
            w.add(TokFile);
            for (const TPWAD& p : a.PWADs)
                w.add(p.FileName).add(p.Checksum);
        } else {
            w.add(TokFiles).add(static_cast<std::int64_t>(a.PWADs.size()));
            if (form == PwadForm::NamesOnly)
                for (const TPWAD& p : a.PWADs)
                    w.add(p.FileName);
        }
    }
    w.add(TokType).add(a.GameType);
    w.add(TokSkill).add(a.Skill);
    w.add(TokWarp).add(a.Warp);
    w.add(TokZHash).add(a.ExeChecksum);
    w.add(TokVersion).add(a.Version);
    w.add(TokPlayers).add(a.Players);
    w.add(TokConnect).add(a.HostAddr).add(a.HostPort);
    w.add(TokTtl).add(a.Ttl);
    return w.text();
}

} // namespace

bool IsGameId(std::string_view text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

namespace {
// Shared by OpenGameServerName and OpenGameIdOf, so that writing and reading stay in step. The
// closing blank is part of the prefix.
constexpr std::string_view kServerNameStart = "Kestrune game ";
}

std::string OpenGameServerName(std::string_view id)
{
    return std::string(kServerNameStart) + std::string(id);
}

std::optional<std::string> OpenGameIdOf(std::string_view description)
{
    if (!description.starts_with(kServerNameStart)) return std::nullopt;
    const std::string_view id = description.substr(kServerNameStart.size());
    // Everything after the prefix has to be the id: "Kestrune game 12AB9F" gives "12ab9f", but one
    // more character behind it gives nothing.
    if (!IsGameId(id)) return std::nullopt;
    return LowerCase(std::string(id));
}

std::optional<std::string> EncodeGameAdvert(const TGameAdvert& advert, std::size_t room)
{
    // The order matters, since the first form that fits wins; a text of exactly `room` bytes fits.
    // Only the PWAD part shrinks from form to form, so an advert without PWADs gives the same text
    // three times.
    for (const PwadForm form : {PwadForm::WithChecksums, PwadForm::NamesOnly, PwadForm::CountOnly}) {
        std::string text = AdvertText(advert, form);
        if (text.size() <= room) return text;
    }
    return std::nullopt;
}

std::optional<TGameAdvert> DecodeGameAdvert(const std::string& text)
{
    const auto tokens = TokensOf(text, TokGameAdvert);
    if (!tokens) return std::nullopt;
    const TStringList& t = *tokens;
    const std::size_t n = t.size();
    TGameAdvert a;
    // Set before the loop to cover an advert that has no time to live at all; the struct's own
    // default is 0.
    a.Ttl = kDefaultAdvertTtl;
    bool haveId = false;
    // Each key takes the values that belong to it; the PWAD lists run to the next key.
    std::size_t i = 1;
    // True when that many tokens follow the key at i. With n = 5 and i = 3, has(1) holds because 4
    // < 5, and has(2) does not. A key cut short this way falls to the last branch.
    auto has = [&](std::size_t values) { return i + values < n; };
    while (i < n) {
        const std::string& key = t[i];
        if (key == TokGameId && has(1)) {
            // The last id decides: a malformed one after a good one clears haveId, and the whole
            // advert is rejected.
            haveId = IsGameId(t[i + 1]);
            if (haveId) a.Id = LowerCase(t[i + 1]);
            i += 2;
        } else if (key == TokState && has(1)) {
            a.State = t[i + 1] == "full" ? TAdvertState::Full : TAdvertState::Open;
            i += 2;
        } else if (key == TokSeats && has(2)) {
            a.Joined = SmallNumber(t[i + 1]);
            a.Wanted = SmallNumber(t[i + 2]);
            i += 3;
        } else if (key == TokIWAD && has(2)) {
            a.IWAD = t[i + 1];
            a.IWADChecksum = t[i + 2];
            i += 3;
        } else if (key == TokFile) {
            a.PWADs.clear();
            ++i;
            // Reads name and checksum in pairs. A name directly followed by a key, or standing
            // last, keeps an empty checksum.
            while (i < n && !BeginsWithDash(t[i])) {
                TPWAD pwad{t[i++], {}};
                if (i < n && !BeginsWithDash(t[i])) pwad.Checksum = t[i++];
                a.PWADs.push_back(std::move(pwad));
            }
            a.PWADCount = a.PWADs.size();
        } else if (key == TokFiles && has(1)) {
            a.PWADs.clear();
            // The count is taken as sent and not compared with the names: "-files 12" alone gives
            // a PWADCount of 12 and an empty list.
            a.PWADCount = static_cast<std::size_t>(SmallNumber(t[i + 1]));
            i += 2;
            while (i < n && !BeginsWithDash(t[i]))
                a.PWADs.push_back(TPWAD{t[i++], {}});
        } else if (key == TokType && has(1)) {
            a.GameType = t[i + 1];
            i += 2;
        } else if (key == TokSkill && has(1)) {
            a.Skill = SmallNumber(t[i + 1]);
            i += 2;
        } else if (key == TokWarp && has(1)) {
            a.Warp = t[i + 1];
            i += 2;
        } else if (key == TokZHash && has(1)) {
            a.ExeChecksum = t[i + 1];
            i += 2;
        } else if (key == TokVersion && has(1)) {
            a.Version = t[i + 1];
            i += 2;
        } else if (key == TokPlayers && has(1)) {
            a.Players = t[i + 1];
            i += 2;
        } else if (key == TokConnect && has(2)) {
            // The port stays text, so the four-digit limit of SmallNumber does not touch a port
            // such as 10666.
            a.HostAddr = t[i + 1];
            a.HostPort = t[i + 2];
            i += 3;
        } else if (key == TokTtl && has(1)) {
            const std::int32_t ttl = SmallNumber(t[i + 1]);
            // 900 is kept, while 0, 7200 or a word gives 660.
            a.Ttl = ttl >= 1 && ttl <= kLongestAdvertTtl ? ttl : kDefaultAdvertTtl;
            i += 2;
        } else {
            // Moves on by a single token, so the values of an unknown key are each tested as keys
            // in turn and passed over when they match none.
            ++i; // a key of a later program, or a stray value
        }
    }
    if (!haveId) return std::nullopt;
    return a;
}

namespace {

struct EndWord {
    TGameEndWhy why;
    std::string_view word;
};
// Read in both directions. Other has no row, so it is what the decoder gives for a missing or
// unknown word.
constexpr EndWord kEndWords[] = {
    {TGameEndWhy::Started, "started"}, {TGameEndWhy::Cancelled, "cancelled"}, {TGameEndWhy::Quit, "quit"}};

struct SeatWord {
    TSeatRefusal why;
    std::string_view word;
};
constexpr SeatWord kSeatWords[] = {{TSeatRefusal::Full, "full"},
                                   {TSeatRefusal::Started, "started"},
                                   {TSeatRefusal::Closed, "closed"},
                                   {TSeatRefusal::UnknownGame, "unknown"}};

} // namespace

std::string EncodeGameEnd(const TGameEnd& end)
{
    // Stands for a reason without a row: Other goes out as "cancelled" and comes back as
    // Cancelled.
    std::string_view word = "cancelled";
    for (const EndWord& w : kEndWords)
        if (w.why == end.Why) word = w.word;
    return Writer(TokGameEnd).add(TokGameId).add(end.Id).add(TokWhy).add(word).text();
}

std::optional<TGameEnd> DecodeGameEnd(const std::string& text)
{
    const auto tokens = TokensOf(text, TokGameEnd);
    if (!tokens) return std::nullopt;
    const auto id = IdOf(*tokens);
    if (!id) return std::nullopt;
    TGameEnd end{*id, TGameEndWhy::Other};
    const std::string why = ValueOf(*tokens, TokWhy);
    for (const EndWord& w : kEndWords)
        if (why == w.word) end.Why = w.why;
    return end;
}

std::string EncodeGameWho()
{
    // IsGameWho looks at the marker alone, so a question with another version is still recognised.
    return Writer(TokGameWho).add(TokAskVersion).add(1).text();
}

bool IsGameWho(const std::string& text)
{
    return TokensOf(text, TokGameWho).has_value();
}

std::string EncodeGameJoin(std::string_view id)
{
    return Writer(TokGameJoin).add(TokGameId).add(id).text();
}

std::optional<std::string> DecodeGameJoin(const std::string& text)
{
    const auto tokens = TokensOf(text, TokGameJoin);
    if (!tokens) return std::nullopt;
    return IdOf(*tokens);
}

std::string EncodeGameNo(const TGameNo& no)
{
    // Other has no row in kSeatWords and goes out as "closed". "unknown" is the word for
    // UnknownGame, not for Other.
    std::string_view word = "closed";
    for (const SeatWord& w : kSeatWords)
        if (w.why == no.Why) word = w.word;
    return Writer(TokGameNo).add(TokGameId).add(no.Id).add(TokWhy).add(word).text();
}

std::optional<TGameNo> DecodeGameNo(const std::string& text)
{
    const auto tokens = TokensOf(text, TokGameNo);
    if (!tokens) return std::nullopt;
    const auto id = IdOf(*tokens);
    if (!id) return std::nullopt;
    TGameNo no{*id, TSeatRefusal::Other};
    const std::string why = ValueOf(*tokens, TokWhy);
    for (const SeatWord& w : kSeatWords)
        if (why == w.word) no.Why = w.why;
    return no;
}

std::string EncodeGameRequest(const TGameInfo& info, const TOpenSeat& seat)
{
    if (seat.Id.empty()) return EncodeGameRequest(info); // a game not open to the lobby
    // With an empty marker the text begins with the blank that add writes, so it can be appended
    // to the request as it is.
    Writer extra("");
    extra.add(TokGameId).add(seat.Id);
    if (seat.Nodes > 0) extra.add(TokNodes).add(seat.Nodes);
    return EncodeGameRequest(info) + extra.text();
}

TOpenSeat DecodeOpenSeat(const std::string& text)
{
    const auto tokens = TokensOf(text, TokGameRequest);
    if (!tokens) return {};
    const TStringList& t = *tokens;
    // Ours stand after every value of today's request; a value that merely reads "-id" comes earlier.
    TOpenSeat seat;
    // Walks from the last token down to 1, leaving out the marker, and keeps the first usable
    // match, which is the last in the text. For a request ending in "-id abc123 -nodes 4" it skips
    // "4", which has nothing after it, then reads 4 nodes, then the id.
    for (std::size_t i = t.size(); i-- > 1;) {
        if (i + 1 >= t.size()) continue;
        if (seat.Id.empty() && t[i] == TokGameId && IsGameId(t[i + 1])) seat.Id = LowerCase(t[i + 1]);
        if (seat.Nodes == 0 && t[i] == TokNodes) seat.Nodes = SmallNumber(t[i + 1]);
    }
    // A node count without a valid id is dropped with it, so an empty Id is enough to recognise a
    // closed game.
    if (seat.Id.empty()) return {};
    return seat;
}
