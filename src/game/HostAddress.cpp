/*
 * Reads the entries of a 302 line and decides which address invited players are given. The three
 * parsers share one path: the line is recognised by its numeric, its last parameter is split into
 * words, and each word becomes an entry or is dropped. The advice rests on ClassifyAddress, which
 * sorts addresses by their text alone and looks up no names. ChooseGameAddress applies it to our
 * own address, the players', the router's and the local ones, and the first case that fits wins.
 * No state is kept between calls.
 */
#include "game/HostAddress.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// Every server line comes through here, twice: a stream per line cost a busy lobby more than its chat
// display, and a line without the number anywhere needs no look at its words.
bool IsNumeric302(std::string_view line)
{
    if (line.find("302") == std::string_view::npos) return false;
    // Takes the next blank-separated word off the front of line, as a view without copying. At the
    // end of the line the word is empty, which equals no numeric.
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
    // In ":srv 302 me :..." the first word is the sender's prefix, so the numeric is the second
    // word.
    if (!first.empty() && first[0] == ':') first = word();
    return first == "302";
}

// The reply's last parameter: after " :", or the last word.
std::string LastParameter(const std::string& line)
{
    // The colon that opens a prefix has no blank before it, so this search passes over it.
    const auto colon = line.find(" :");
    if (colon != std::string::npos) return line.substr(colon + 2);
    const auto blank = line.rfind(' ');
    return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

// In "Bob*=+bob@pc7" the '=' is at 4 and the '@' at 9: the user starts at 6, past the sign, and
// takes 9 - 4 - 2 = 3 characters. The sign itself is not checked.
std::optional<UserhostEntry> ParseEntry(const std::string& word)
{
    const auto eq = word.find('=');
    const auto at = word.find('@');
    // Leaves room for the sign and keeps the length at - eq - 2 from wrapping below zero. An empty
    // user passes.
    if (eq == std::string::npos || at == std::string::npos || at < eq + 2) return std::nullopt;
    UserhostEntry e;
    e.nick = word.substr(0, eq);
    if (!e.nick.empty() && e.nick.back() == '*') e.nick.pop_back();
    e.user = word.substr(eq + 2, at - eq - 2);
    e.host = word.substr(at + 1);
    // Tested after the mark is gone, so a nick of '*' alone is dropped too.
    if (e.nick.empty() || e.host.empty()) return std::nullopt;
    return e;
}

// Accepts exactly four decimal parts of 0 to 255 with nothing around them. Leading zeros stay
// decimal: "010" is 10.
std::optional<std::array<std::uint8_t, 4>> Ipv4(const std::string& text)
{
    std::array<std::uint8_t, 4> out{};
    std::size_t part = 0;
    // -1 means that this part has no digit yet, which tells "1..2" or a final dot from a part that
    // is 0.
    int value = -1;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 255) return std::nullopt;
        } else if (c == '.' && value >= 0 && part < 3) {
            out[part++] = static_cast<std::uint8_t>(value);
            value = -1;
        } else {
            return std::nullopt;
        }
    }
    if (value < 0 || part != 3) return std::nullopt;
    out[3] = static_cast<std::uint8_t>(value);
    return out;
}

// Has words for Loopback and Private only; ChooseGameAddress has already returned for an Outside
// address when it calls this.
const char* KindWords(AddressKind kind)
{
    return kind == AddressKind::Loopback ? "an address of this computer's own that nobody else can reach"
                                         : "an address of your local network that players outside it cannot "
                                           "reach";
}

} // namespace

// Nothing means another kind of line, while an empty list means a 302 reply without a usable
// entry.
std::optional<std::vector<UserhostEntry>> UserhostReplyEntries(const std::string& line)
{
    if (!IsNumeric302(line)) return std::nullopt;
    std::vector<UserhostEntry> entries;
    std::istringstream words(LastParameter(line));
    std::string word;
    while (words >> word)
        if (auto e = ParseEntry(word)) entries.push_back(std::move(*e));
    return entries;
}

std::optional<std::string> UserhostReplyAddress(const std::string& line)
{
    const auto entries = UserhostReplyEntries(line);
    if (!entries || entries->empty()) return std::nullopt;
    return entries->front().host;
}

std::string UserhostReplyPrefix(const std::string& line, const std::string& myNick)
{
    const auto entries = UserhostReplyEntries(line);
    if (!entries) return {};
    for (const UserhostEntry& e : *entries)
        if (SameText(e.nick, myNick) && !e.user.empty()) return e.nick + "!" + e.user + "@" + e.host;
    return {};
}

AddressKind ClassifyAddress(const std::string& host)
{
    const std::string h = LowerCase(host);
    if (h == "localhost" || h == "::1" || h == "0:0:0:0:0:0:0:1") return AddressKind::Loopback;
    if (const auto a = Ipv4(h)) {
        const auto [b0, b1, b2, b3] = *a;
        (void)b2;
        (void)b3;
        if (b0 == 127) return AddressKind::Loopback;
        if (b0 == 10 || (b0 == 172 && b1 >= 16 && b1 <= 31) || (b0 == 192 && b1 == 168) ||
            (b0 == 169 && b1 == 254) || (b0 == 100 && b1 >= 64 && b1 <= 127))
            return AddressKind::Private;
        return AddressKind::Outside;
    }
    // Without the colon test a host name such as "fcserver" would pass for a unique local address.
    if (h.find(':') != std::string::npos) {
        // IPv6: unique local fc00::/7 and link-local fe80::/10.
        if (h.size() >= 2 && h[0] == 'f' && (h[1] == 'c' || h[1] == 'd')) return AddressKind::Private;
        // A /10 prefix leaves two bits of the third hex digit free, so it runs from 8 to b.
        if (h.starts_with("fe8") || h.starts_with("fe9") || h.starts_with("fea") || h.starts_with("feb"))
            return AddressKind::Private;
    }
    return AddressKind::Outside;
}

bool IsPlayerOutside(const std::string& playerHost, const std::string& ownHost)
{
    return playerHost.empty() ||
           (ClassifyAddress(playerHost) == AddressKind::Outside && !SameText(playerHost, ownHost));
}

AddressAdvice ChooseGameAddress(const std::string& ownHost, const std::vector<std::string>& playerHosts,
                                const std::string& routerAddress,
                                const std::vector<std::string>& lanAddresses)
{
    const AddressKind own = ClassifyAddress(ownHost);
    std::string lan;
    for (const auto& a : lanAddresses)
        if (ClassifyAddress(a) == AddressKind::Private) {
            lan = a;
            break;
        }
    // Players whom the server sees at our own address share our network (behind the same router).
    const bool someoneOutside =
        std::any_of(playerHosts.begin(), playerHosts.end(),
                    [&](const std::string& p) { return IsPlayerOutside(p, ownHost); });
    // With no player hosts known someoneOutside is false as well, so the empty list must be ruled
    // out separately.
    const bool lanGame = !playerHosts.empty() && !someoneOutside;

    // Everyone is on this computer or its network: the local address reaches them, the router's may not.
    if (lanGame) {
        if (own == AddressKind::Private) return {ownHost, {}};
        if (!lan.empty())
            return {lan, "*** Every invited player is on your local network: the invitation gives this "
                         "computer's address there, " +
                             lan + "."};
        return {ownHost, {}};
    }
    // A router behind another router can report a private address, which players outside could not
    // reach.
    if (!routerAddress.empty() && ClassifyAddress(routerAddress) == AddressKind::Outside)
        return {routerAddress, {}};
    if (own == AddressKind::Outside) return {ownHost, {}};
    if (someoneOutside) {
        // A loopback address means nothing to the router, so the local network address is named
        // where there is one.
        const std::string forwardTo = own == AddressKind::Private ? ownHost : (lan.empty() ? ownHost : lan);
        return {std::nullopt, "*** The chat server sees this computer at " + ownHost + ", " + KindWords(own) +
                                  ". Forward UDP port 2342 on your router to " + forwardTo +
                                  " and put the router's outside address into Hostname/IP Address."};
    }
    // Nobody's whereabouts known: the chat server is on this computer or on the local network, so are
    // most likely the players.
    if (own == AddressKind::Loopback && !lan.empty())
        return {lan, "*** The chat server runs on this computer: the invitation gives this computer's "
                     "address on your local network, " +
                         lan + "."};
    // Reached only with no player hosts known and an own address that is Private, or Loopback
    // without a local network address.
    return {ownHost, {}};
}
