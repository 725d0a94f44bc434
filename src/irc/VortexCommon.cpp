#include "irc/VortexCommon.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Accepts one optional sign followed by digits only, so "-", "+-5" and "5 " give nullopt.
template <typename Int> std::optional<Int> toInt(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!isDigit(text[k])) return std::nullopt;
    // from_chars takes a minus sign but no plus sign; parse the magnitude with the sign in place.
    std::string_view digits = text.substr(i);
    Int value{};
    if (negative) {
        // Parsing the sign together with the digits lets the lowest value through: -2147483648
        // fits 32 bits, but its magnitude alone does not.
        std::string withSign = "-";
        withSign.append(digits);
        auto [ptr, ec] = std::from_chars(withSign.data(), withSign.data() + withSign.size(), value);
        if (ec != std::errc{} || ptr != withSign.data() + withSign.size()) return std::nullopt;
    } else {
        // A value too large for Int makes from_chars report an error, so overflow gives nullopt,
        // not a wrapped number.
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc{} || ptr != digits.data() + digits.size()) return std::nullopt;
    }
    return value;
}
bool isFormatting(char c)
{
    return c == '\x02' || c == '\x03' || c == '\x0f' || c == '\x16' || c == '\x1f';
}

std::string withoutChar(std::string_view text, char c)
{
    if (text.find(c) == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char k : text)
        if (k != c) out += k;
    return out;
}
} // namespace

std::string_view TrimIrc(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::string TrimIrcCopy(std::string_view text)
{
    return std::string(TrimIrc(text));
}

std::string NickOfPrefix(std::string_view prefix)
{
    prefix = TrimIrc(prefix);
    // Without a '!' find gives npos, and substr then returns the whole prefix, as for a plain
    // server name.
    return std::string(prefix.substr(0, prefix.find('!')));
}

std::string IdentOfPrefix(std::string_view prefix)
{
    prefix = TrimIrc(prefix);
    const auto bang = prefix.find('!');
    const auto at = prefix.find('@');
    // The scan stops at the first '@', also when it stands before the '!'.
    if (bang == std::string_view::npos || (at != std::string_view::npos && at < bang)) return {};
    // For "nick!user@host" the '!' is at 4 and the '@' at 9, so four bytes from 5 give "user".
    // Without an '@' the rest of the prefix is taken. Further '!' characters are dropped.
    return withoutChar(prefix.substr(bang + 1, at == std::string_view::npos ? at : at - bang - 1), '!');
}

std::string HostOfPrefix(std::string_view prefix)
{
    prefix = TrimIrc(prefix);
    // The first '@' splits, and later ones are removed from the host.
    const auto at = prefix.find('@');
    if (at == std::string_view::npos) return {};
    return withoutChar(prefix.substr(at + 1), '@');
}

std::string UserHostOfPrefix(std::string_view prefix)
{
    prefix = TrimIrc(prefix);
    const auto bang = prefix.find('!');
    if (bang == std::string_view::npos) return {};
    return withoutChar(prefix.substr(bang + 1), '!');
}

bool IsNumber(std::string_view text)
{
    return ToInt32(text).has_value();
}

std::optional<std::int32_t> ToInt32(std::string_view text)
{
    return toInt<std::int32_t>(text);
}

std::optional<std::int64_t> ToInt64(std::string_view text)
{
    return toInt<std::int64_t>(text);
}

std::string StripColors(std::string_view text)
{
    std::string s;
    s.reserve(text.size());
    // The single-byte codes go first; colour codes need the second pass because their length
    // varies.
    for (char c : text)
        if (c != '\x02' && c != '\x1f' && c != '\x16' && c != '\x0f') s += c;

    const auto digitAt = [&s](std::size_t i) { return i < s.size() && isDigit(s[i]); };
    const auto charAt = [&s](std::size_t i) { return i < s.size() ? s[i] : '\0'; };
    std::size_t from = 0;
    for (;;) {
        const std::size_t p = s.find('\x03', from);
        if (p == std::string::npos) break;
        std::size_t n = 1;
        if (digitAt(p + 1)) {
            n = 2;
            const char d1 = s[p + 1];
            // A second digit belongs to the colour only after 0 or 1, so 0x03 followed by "42"
            // loses the 4 and keeps the 2. With "12,4hi" n grows to 3 for the number, 4 for the
            // comma and 5 for the 4, leaving "hi".
            if ((d1 == '0' || d1 == '1') && digitAt(p + 2)) {
                n = 3;
                if (charAt(p + 3) == ',') {
                    n = 4;
                    if (digitAt(p + 4)) {
                        n = 5;
                        if ((s[p + 4] == '0' || s[p + 4] == '1') && digitAt(p + 5)) n = 6;
                    }
                }
            } else if (charAt(p + 2) == ',') {
                n = 3;
                if (digitAt(p + 3)) {
                    n = 4;
                    if ((s[p + 3] == '0' || s[p + 3] == '1') && digitAt(p + 4)) n = 5;
                }
            }
        }
        s.erase(p, n);
        // The erase moves the following text to p, so the search resumes there and finds a colour
        // code directly behind this one.
        from = p;
    }
    return s;
}

bool HasFormatting(std::string_view s)
{
    // Every code is a control byte (below 0x20): test eight bytes at a time for any byte below 0x20 and
    // look closer only then.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        // Subtracting 0x20 sets the top bit of a byte below it: 0x03 becomes 0xe3. ~w rules out
        // bytes such as 0xc3, whose top bit was already set. A tab also triggers the closer look,
        // which then finds no code.
        if (((w - 0x20 * ones) & ~w & highs) == 0) continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (isFormatting(s[k])) return true;
    }
    // Fewer than eight bytes remain here, too few for a whole word.
    for (; i < s.size(); ++i)
        if (isFormatting(s[i])) return true;
    return false;
}

std::optional<std::string> LongIPToDotted(std::string_view text)
{
    // Parsed as 64 bits because the upper half of the unsigned 32-bit range does not fit ToInt32.
    // The highest byte comes out first: 258 gives 0, 0, 1 and 2.
    const auto value = ToInt64(text);
    if (!value) return std::nullopt;
    const auto v = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*value) & 0xffffffffu);
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!out.empty()) out += '.';
        out += std::to_string((v >> shift) & 0xffu);
    }
    return out;
}

std::string NextWord(std::string& list)
{
    const auto space = list.find(' ');
    if (space == std::string::npos) {
        std::string word = std::move(list);
        // A moved-from string has no specified content, so the clear guarantees an empty list
        // after the last word.
        list.clear();
        return word;
    }
    std::string word = list.substr(0, space);
    // Just one space is removed, so two spaces in a row yield an empty word on the next call.
    list.erase(0, space + 1);
    return word;
}

std::string_view OneWireLine(std::string_view text, std::size_t maxBytes)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' || text[i] == '\n' || text[i] == '\0') {
            text = text.substr(0, i);
            break;
        }
    if (text.size() <= maxBytes) return text;
    // Step back over at most three continuation bytes so a UTF-8 character is never split; text in
    // another 8-bit encoding loses at most those three bytes more.
    std::size_t cut = maxBytes;
    // text[cut] is the first byte dropped, and it exists because the text is longer than maxBytes.
    // With maxBytes 4 and a two-byte character at 3 and 4, cut steps back to 3 and the whole
    // character is left out.
    for (int k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80; ++k)
        --cut;
    // Still on a continuation byte after the steps back, the text is not valid UTF-8 here, so the
    // full maxBytes are used.
    if ((static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) cut = maxBytes;
    return text.substr(0, cut);
}

namespace {

// Letters and digits as they come, a '-' or '_' only between two of them and at most twice.
std::string fittedUserName(std::string_view nick, bool keepDigits)
{
    constexpr std::size_t kLongest = 9;
    std::string out;
    int marks = 0;
    for (char c : nick) {
        c = AsciiLower(c);
        const bool alnum = (c >= 'a' && c <= 'z') || (keepDigits && isDigit(c));
        if (alnum) {
            if (out.size() == kLongest) break;
            out += c;
        } else if ((c == '-' || c == '_') && !out.empty() && out.back() != '-' && out.back() != '_' &&
                   marks < 2 && out.size() + 1 < kLongest) {
            out += c;
            ++marks;
        }
    }
    while (!out.empty() && (out.back() == '-' || out.back() == '_'))
        out.pop_back();
    return out;
}

bool fitsDigitGroups(const std::string& name)
{
    int groups = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (isDigit(name[i]) && (i == 0 || !isDigit(name[i - 1]))) ++groups;
    // Two groups only when one of them starts or ends the name.
    return groups < 2 || (groups == 2 && (isDigit(name.front()) || isDigit(name.back())));
}
} // namespace

std::string UserNameFromNick(std::string_view nick)
{
    std::string name = fittedUserName(nick, true);
    if (!fitsDigitGroups(name)) name = fittedUserName(nick, false);
    const bool hasLetter = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return hasLetter ? name : std::string("kestrune");
}
