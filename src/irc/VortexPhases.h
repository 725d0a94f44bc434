#pragma once
// Inside the engine: the two phases of line handling and the CTCP handler, each in a file of its own,
// and the few text steps they share. Not for use outside src/irc.

#include "base/AsciiCase.h"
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

// Capability negotiation and the account login, during registration.
struct VortexCaps {
    static void onCap(TVortex& irc, const IrcLine& line);
    static void onAuthenticate(TVortex& irc, const IrcLine& line);
    // The login's numeric replies (900-908) and 410; false for any other number.
    static bool onReply(TVortex& irc, int reply, const IrcLine& line);
    // The welcome arrived: whatever is still open is over (the server took no part in it).
    static void registered(TVortex& irc);
    // CAP END, once.
    static void finish(TVortex& irc);
};

// A refused nickname: 431, 432, 433, 436, 437.
bool IsNickRefusal(int reply);
struct VortexEnds {
    // What an ERROR line, or a KILL of our nickname, tells about the end of the connection; true when
    // the line was one of them.
    static bool note(TVortex& irc, const IrcLine& line);
    // Whether a line of that command may be one: nearly every line is told apart by its first letter,
    // without a call.
    static bool mayNote(std::string_view command)
    {
        return !command.empty() && (AsciiLower(command[0]) == 'e' || AsciiLower(command[0]) == 'k');
    }
};

struct VortexCtcp {
    // A PRIVMSG whose trailing text begins with the CTCP marker.
    static void handle(TVortex& irc, const std::string& nick, const std::string& target,
                       const std::string& trailing);
    // Whether an automatic answer to nick fits the reply budget now (it is then counted).
    static bool mayAnswer(TVortex& irc, const std::string& nick);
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
