#include "chat/ChatText.h"

#include <algorithm>

QString StripNickPrefix(const QString& entry)
{
    if (!entry.isEmpty() && (entry.front() == u'@' || entry.front() == u'+')) return entry.mid(1);
    return entry;
}

std::string StripNickPrefix(const std::string& entry)
{
    if (!entry.empty() && (entry.front() == '@' || entry.front() == '+')) return entry.substr(1);
    return entry;
}

std::size_t RelayRoom(std::size_t prefixBytes, std::string_view target, std::size_t framingBytes)
{
    // ":" prefix " PRIVMSG " target " :" text
    const std::size_t fixed = 1 + prefixBytes + 9 + target.size() + 2 + framingBytes;
    // A target so long that nothing fits still gets a few bytes: the server cuts, we do not loop.
    constexpr std::size_t least = 4;
    return fixed + least > RelayLimit ? least : RelayLimit - fixed;
}

namespace {

std::vector<std::string> Split(std::string_view text, std::size_t room, bool atBlanks)
{
    room = std::max<std::size_t>(room, 4); // one UTF-8 character always fits
    std::vector<std::string> pieces;
    while (text.size() > room) {
        std::size_t cut = room;
        // Back off continuation bytes (10xxxxxx) so the cut falls before a character's first byte.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        if (cut == 0) cut = room; // not UTF-8 after all: cut by bytes rather than stall
        std::size_t skip = 0;
        if (atBlanks) {
            // The blank may sit right at the limit: the piece before it fits whole.
            const std::size_t blank = text.substr(0, room + 1).rfind(' ');
            if (blank != std::string_view::npos && blank > 0) cut = blank, skip = 1;
        }
        pieces.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut + skip);
    }
    pieces.emplace_back(text);
    return pieces;
}

} // namespace

std::vector<std::string> SplitAtCharacters(std::string_view text, std::size_t room)
{
    return Split(text, room, false);
}

std::vector<std::string> SplitAtBlanks(std::string_view text, std::size_t room)
{
    return Split(text, room, true);
}
