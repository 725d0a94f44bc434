#pragma once
// Inside the engine: the two phases of line handling and the CTCP handler, each in a file of its own,
// and the few text steps they share. Not for use outside src/irc.

#include "irc/Vortex.h"

#include <string>
#include <string_view>

struct VortexRegistrationPhase {
    // Every line up to the end of the message of the day.
    static void handle(TVortex& irc, std::string_view received);
    struct Replies; // the handlers by reply number
};

struct VortexMainPhase {
    // Every line after it.
    static void handle(TVortex& irc, std::string_view received);
    struct Handlers; // the handlers by command and by reply number
};

struct VortexCtcp {
    // A PRIVMSG whose trailing text begins with the CTCP marker.
    static void handle(TVortex& irc, const std::string& nick, const std::string& target,
                       const std::string& trailing);
};

namespace vortex_text {
// Everything up to and including the first occurrence of c goes; nothing when there is none.
inline std::string_view dropThrough(std::string_view s, char c)
{
    const auto i = s.find(c);
    return i == std::string_view::npos ? s : s.substr(i + 1);
}

// The word up to the next blank, trimmed, taken off the front; empty (and nothing taken) without a blank.
inline std::string takeWord(std::string& s)
{
    const auto i = s.find(' ');
    if (i == std::string::npos) return {};
    std::string word = TrimIrcCopy(std::string_view(s).substr(0, i + 1));
    s.erase(0, i + 1);
    return word;
}
} // namespace vortex_text
