/*
 * Turns one raw IRC line into log text in two passes: the first cuts away what must stay private,
 * the second escapes control bytes in what is left. The parsing copies nothing: it shortens views
 * from the front, so what remains is a suffix of the line and its length alone tells where the
 * mask goes.
 */
#include "irc/LogText.h"

#include "base/AsciiCase.h"

#include <array>

namespace {

constexpr std::string_view kHidden = "****";

// The words of an AUTHENTICATE line that carry no secret: the mechanisms, the server's go-ahead and
// the abort.
constexpr std::array<std::string_view, 4> kPlainAuthenticate = {"+", "*", "PLAIN", "EXTERNAL"};

// The next blank-separated word of `rest` (leading blanks skipped), which loses it.
std::string_view Word(std::string_view& rest)
{
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    // With no further blank, find gives npos and the minimum turns it into the full length. The
    // blank itself stays in `rest`.
    const std::size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// `kept` (the line up to where the secret starts) and the mask, when anything follows.
std::string Masked(std::string_view line, std::string_view rest)
{
    // Holds only while `rest` is a suffix of `line`. For "PASS hunter2", 12 - 8 = 4 bytes are
    // kept, giving "PASS ****".
    const std::size_t kept = line.size() - rest.size();
    if (rest.find_first_not_of(' ') == std::string_view::npos) return std::string(line);
    std::string out(line.substr(0, kept));
    out += ' ';
    out += kHidden;
    return out;
}

// A message's text after its first word.
std::string MaskedAfterFirstWord(std::string_view line, std::string_view text)
{
    std::string_view rest = text;
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    // Otherwise a colon followed by a blank would count as the first word.
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    Word(rest);
    return Masked(line, rest);
}

bool IsNickServ(std::string_view target)
{
    // Also matches the "NickServ@host" form, by comparing only what precedes the '@'.
    return SameText(target.substr(0, std::min(target.find('@'), target.size())), "NickServ");
}

std::string Visible(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so bytes from 128 up, as in UTF-8 text, pass unchanged where char is signed.
        // ESC (27) becomes "\x1b".
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u != 127) {
            out += c;
            continue;
        }
        static constexpr char kDigits[] = "0123456789abcdef";
        out += "\\x";
        out += kDigits[u >> 4];
        out += kDigits[u & 15];
    }
    return out;
}

std::string Hidden(std::string_view line)
{
    std::string_view rest = line;
    if (!rest.empty() && rest.front() == ':') Word(rest); // a prefix
    const std::string_view command = Word(rest);
    if (SameText(command, "AUTHENTICATE")) {
        // Reads from a copy, so `rest` still starts before the argument and the mask covers it.
        std::string_view after = rest;
        std::string_view argument = Word(after);
        if (!argument.empty() && argument.front() == ':') argument.remove_prefix(1);
        for (const std::string_view plain : kPlainAuthenticate)
            if (argument == plain) return std::string(line);
        return Masked(line, rest);
    }
    if (SameText(command, "PASS")) return Masked(line, rest);
    if (SameText(command, "OPER")) {
        // The first parameter stays readable; the mask starts after it.
        Word(rest);
        return Masked(line, rest);
    }
    if (SameText(command, "NICKSERV") || SameText(command, "NS")) return MaskedAfterFirstWord(line, rest);
    if (SameText(command, "PRIVMSG") || SameText(command, "NOTICE")) {
        std::string_view text = rest;
        if (IsNickServ(Word(text))) return MaskedAfterFirstWord(line, text);
    }
    return std::string(line);
}

} // namespace

std::string LineForLog(std::string_view line)
{
    // Goes first, or the line end would show up as "\x0d\x0a".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return Visible(Hidden(line));
}
