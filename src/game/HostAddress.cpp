#include "game/HostAddress.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Every server line comes through here, twice: a stream per line cost a busy lobby more than its chat
// display, and a line without the number anywhere needs no look at its words.
bool IsNumeric302(std::string_view line)
{
    if (line.find("302") == std::string_view::npos) return false;
    const auto word = [&line] {
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
        std::size_t n = 0;
        while (n < line.size() && !blank(line[n]))
            ++n;
        const std::string_view w = line.substr(0, n);
        line.remove_prefix(n);
        return w;
    };
    std::string_view first = word();
    if (!first.empty() && first[0] == ':') first = word();
    return first == "302";
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&lower](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::optional<std::string> UserhostReplyAddress(const std::string& line)
{
    if (!IsNumeric302(line)) return std::nullopt;
    const auto at = line.find('@');
    if (at == std::string::npos || at + 1 >= line.size()) return std::nullopt;
    return line.substr(at + 1);
}

std::string UserhostReplyPrefix(const std::string& line, const std::string& myNick)
{
    if (!IsNumeric302(line)) return {};
    // The last parameter: nick ['*'] '=' ('+' | '-') user '@' host
    const auto colon = line.find(" :");
    std::string reply =
        colon == std::string::npos ? line.substr(line.rfind(' ') + 1) : line.substr(colon + 2);
    while (!reply.empty() && reply.back() == ' ')
        reply.pop_back();
    if (reply.find(' ') != std::string::npos) return {}; // several nicknames: not an answer to ours
    const auto eq = reply.find('=');
    const auto at = reply.find('@');
    if (eq == std::string::npos || at == std::string::npos || at < eq + 2) return {};
    std::string nick = reply.substr(0, eq);
    if (!nick.empty() && nick.back() == '*') nick.pop_back();
    if (!EqualNoCase(nick, myNick)) return {};
    const std::string user = reply.substr(eq + 2, at - eq - 2);
    const std::string host = reply.substr(at + 1);
    if (user.empty() || host.empty()) return {};
    return nick + "!" + user + "@" + host;
}
