/*
 * Converts game requests, player details and answers to token lists and back. The encoders collect
 * plain tokens and leave quoting to one ListToText call at the end; the decoders split with
 * TextToList and check the first token before anything else. DecodeGameRequest and
 * DecodePlayerInfo write into the caller's struct and leave a field alone when its key is absent,
 * so the caller's earlier values serve as defaults. DecodeGameAnswer returns a fresh value
 * instead.
 */
#include "lobby/PeerMessages.h"

#include "base/AsciiCase.h"
#include "lobby/TokenList.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

bool beginsWithDash(const std::string& token)
{
    return !token.empty() && token.front() == '-';
}

// Optional sign and decimal digits only, inside the 32-bit range.
std::optional<std::int32_t> decimalInteger(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes a minus sign but no plus, so the plus is skipped by hand. The digit
    // test behind it keeps "+-3" from being read as -3; "+3" gives 3, and "3x" or an empty text
    // gives nothing.
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first < '0' || *first > '9') return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end != last) return std::nullopt;
    return value;
}

} // namespace

std::string EncodeGameRequest(const TGameInfo& info)
{
    TStringList tokens{std::string(TokGameRequest),
                       std::string(TokConnect),
                       info.HostAddr,
                       info.HostPort,
                       std::string(TokIWAD),
                       info.IWAD,
                       info.IWADChecksum};
    if (!info.PWADs.empty()) {
        tokens.emplace_back(TokFile);
        for (const TPWAD& pwad : info.PWADs) {
            tokens.push_back(pwad.FileName);
            tokens.push_back(pwad.Checksum);
        }
    }
    // This key ends the PWAD list for the decoder, which then tests the same token only against
    // the keys it checks after TokFile. A key checked before that, such as TokIWAD, would be
    // missed in this place.
    tokens.emplace_back(TokPlayers);
    tokens.push_back(info.Players);
    tokens.emplace_back(TokZHash);
    tokens.push_back(info.ExeChecksum);
    tokens.emplace_back(TokType);
    tokens.push_back(info.GameType);
    tokens.emplace_back(TokSkill);
    tokens.push_back(std::to_string(info.Skill));
    tokens.emplace_back(TokWarp);
    tokens.push_back(info.Warp);
    tokens.emplace_back(TokCmdLine);
    // Peers expect the options wrapped in quotes of their own, quoted once more on the wire.
    tokens.push_back('"' + info.CmdLine + '"');
    return ListToText(tokens, ' ');
}

void DecodeGameRequest(const std::string& text, TGameInfo& info)
{
    const TStringList t = TextToList(text, ' ');
    const std::size_t n = t.size();
    if (n == 0 || t[0] != TokGameRequest) return;

    // Copies token k if there is one; a request cut off after a key leaves the field as it was.
    auto take = [&](std::size_t k, std::string& field) {
        if (k < n) field = t[k];
    };

    std::size_t i = 0;
    for (;;) {
        // Advancing first skips the marker at 0. The tests below are separate ifs, not an else
        // chain, because the file block moves i on to the key that ended its list.
        ++i;
        if (i >= n) return;
        if (t[i] == TokConnect) {
            take(i + 1, info.HostAddr);
            take(i + 2, info.HostPort);
        }
        if (t[i] == TokIWAD) {
            take(i + 1, info.IWAD);
            take(i + 2, info.IWADChecksum);
        }
        if (t[i] == TokFile) {
            for (;;) {
                ++i;
                if (i == n) return;
                if (beginsWithDash(t[i])) break;
                // Files are appended to what info.PWADs already holds, so the caller has to pass
                // an empty list to get just those of this request.
                info.PWADs.push_back(TPWAD{t[i], {}});
                ++i;
                if (i == n) return;
                info.PWADs.back().Checksum = t[i];
                if (beginsWithDash(t[i]) || i == n - 1) break;
            }
        }
        if (t[i] == TokPlayers) take(i + 1, info.Players);
        if (t[i] == TokZHash) take(i + 1, info.ExeChecksum);
        if (t[i] == TokCmdLine) take(i + 1, info.CmdLine);
        // A skill that is no integer becomes 1, while a missing one leaves info.Skill unchanged.
        // The range is not checked.
        if (t[i] == TokSkill && i + 1 < n) info.Skill = decimalInteger(t[i + 1]).value_or(1);
        if (t[i] == TokType) take(i + 1, info.GameType);
        if (t[i] == TokWarp) take(i + 1, info.Warp);
        if (i == n - 1) return;
    }
}

std::string EncodePlayerInfo(const TPlayerInfo& info)
{
    TStringList tokens{std::string(TokInfoLookup), std::string(TokNick), info.Nickname};
    // Leaves out key and value together when the value is empty, so the reader's field stays
    // untouched. The nickname is written even when empty.
    auto optional = [&](std::string_view key, const std::string& value) {
        if (value.empty()) return;
        tokens.emplace_back(key);
        tokens.push_back(value);
    };
    optional(TokLocation, info.Location);
    optional(TokWebAddr, info.WebAddr);
    optional(TokEmailAddr, info.EmailAddr);
    optional(TokPrefGType, info.OtherInfo);
    return ListToText(tokens, ' ');
}

void DecodePlayerInfo(const std::string& text, TPlayerInfo& info)
{
    const TStringList t = TextToList(text, ' ');
    if (t.empty() || !SameText(t[0], TokInfoLookup)) return;
    auto field = [&](std::string_view key, std::string& target) {
        // The first occurrence of a key ends the search, even when no value follows it. Each field
        // searches the whole list, so the order of keys is free.
        for (std::size_t k = 0; k < t.size(); ++k) {
            if (!SameText(t[k], key)) continue;
            if (k + 1 < t.size()) target = t[k + 1];
            return;
        }
    };
    field(TokNick, info.Nickname);
    field(TokLocation, info.Location);
    field(TokPrefGType, info.OtherInfo);
    field(TokWebAddr, info.WebAddr);
    field(TokEmailAddr, info.EmailAddr);
}

namespace {

struct AnswerWord {
    TGameAnswerKind kind;
    std::string_view word;
    bool withFile;
};

// Encoder and decoder both work from this table, so a new answer needs one row here besides its
// enumerator. withFile says whether a file name is written and required.
constexpr AnswerWord kAnswerWords[] = {
    {TGameAnswerKind::Joined, "joined", false},          {TGameAnswerKind::Declined, "declined", false},
    {TGameAnswerKind::Missing, "missing", true},         {TGameAnswerKind::Checksum, "checksum", true},
    {TGameAnswerKind::FetchFailed, "fetchfailed", true}, {TGameAnswerKind::Refused, "refused", false},
};

} // namespace

std::string EncodeGameAnswer(const TGameAnswer& answer)
{
    for (const AnswerWord& w : kAnswerWords) {
        if (w.kind != answer.Kind) continue;
        std::vector<std::string> tokens{std::string(TokGameAnswer), std::string(w.word)};
        // File must not be empty for these kinds, or DecodeGameAnswer reads the answer as Unknown.
        if (w.withFile) tokens.push_back(answer.File);
        return ListToText(tokens, ' ');
    }
    // Reached for Unknown, which has no row; the empty text means there is no answer to send.
    return {};
}

TGameAnswer DecodeGameAnswer(const std::string& text)
{
    const std::vector<std::string> tokens = TextToList(text, ' ');
    if (tokens.size() < 2 || tokens[0] != TokGameAnswer) return {};
    for (const AnswerWord& w : kAnswerWords) {
        if (tokens[1] != w.word) continue;
        TGameAnswer answer{w.kind, {}};
        if (w.withFile) {
            // "missing" without a file name gives Unknown rather than an answer with an empty
            // File. For words without a file, further tokens are ignored.
            if (tokens.size() < 3 || tokens[2].empty()) return {};
            answer.File = tokens[2];
        }
        return answer;
    }
    return {};
}
