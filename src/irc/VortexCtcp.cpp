// CTCP inside PRIVMSG: ACTION, DCC offers, and the queries AnswerCtcps allows.
#include "irc/VortexPhases.h"

#include <array>
#include <ctime>

using namespace vortex_text;

namespace {
// Nothing has to follow the prefix, so "DCCX" passes for DCC; a text shorter than the prefix never
// matches.
bool startsWithCase(std::string_view s, std::string_view p)
{
    return s.size() >= p.size() && SameText(s.substr(0, p.size()), p);
}

std::string localTimeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    // The two platforms take these arguments in opposite order; both fill the caller's tm, not a
    // shared static one.
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    std::array<char, 16> buf{};
    const auto n = std::strftime(buf.data(), buf.size(), "%H:%M:%S", &tm);
    return std::string(buf.data(), n);
}

// A DCC offer; false when its type is none the component knows, so it goes on as a query.
bool handleDcc(TVortex& irc, const std::string& nick, const std::string& body)
{
    std::string D = body;
    std::string filename;
    if (const auto q1 = D.find('"'); q1 != std::string::npos) {
        const auto q2 = D.find("\" ");
        if (q2 != std::string::npos && q2 > q1) filename = D.substr(q1 + 1, q2 - q1 - 1);
        // The 3 covers both quotes and the blank after them: DCC SEND "my file.txt" 3232235777
        // 5000 loses 11 + 3 characters and becomes DCC SEND 3232235777 5000.
        D.erase(q1, std::min(D.size() - q1, filename.size() + 3));
    } else {
        const auto s1 = D.find(' ');
        const auto s2 = s1 == std::string::npos ? s1 : D.find(' ', s1 + 1);
        if (s2 != std::string::npos) {
            const auto s3 = D.find(' ', s2 + 1);
            filename = D.substr(s2 + 1, s3 == std::string::npos ? std::string::npos : s3 - s2 - 1);
        }
        // Eight is the length of "DCC SEND" and "DCC CHAT". From "DCC SEND a.txt 3232235777 5000"
        // this cuts " a.txt", so the address becomes the third word, as in the quoted case.
        if (D.size() > 8) D.erase(8, std::min(D.size() - 8, filename.size() + 1));
    }
    std::array<std::string, 6> w;
    for (auto& word : w)
        word = takeWord(D);
    w[5] = D;
    const std::string& type = w[1];

    if (SameText(type, "chat")) {
        D = std::string(dropThrough(D, ' '));
        takeWord(D);
        // An address that is no number is no offer; any user can send one.
        const auto address = LongIPToDotted(w[2]);
        if (address && irc.OnDccChat) irc.OnDccChat(irc, nick, D, *address);
        return true;
    }
    // Claimed but not acted on: no event is raised, and true keeps it from answerQuery.
    if (LowerCase(TrimIrc(type)) == "resume") return true;
    if (LowerCase(type) == "accept") {
        if (irc.OnDccFileGetResume)
            irc.OnDccFileGetResume(irc, nick, filename.empty() ? "file.ext" : filename, w[2], w[5]);
        return true;
    }
    if (SameText(type, "send")) {
        // Cutting at both separators in turn leaves the handler no directory part: "dir/sub\a.txt"
        // becomes "sub\a.txt", then "a.txt".
        if (const auto slash = filename.rfind('/'); slash != std::string::npos) filename.erase(0, slash + 1);
        if (const auto back = filename.rfind('\\'); back != std::string::npos) filename.erase(0, back + 1);
        const auto address = LongIPToDotted(w[2]);
        if (address && irc.OnDccFileGet) irc.OnDccFileGet(irc, nick, w[3], *address, filename, w[5]);
        return true;
    }
    return false;
}

void answerQuery(TVortex& irc, const std::string& nick, const std::string& body, const std::string& target)
{
    // Off also silences OnUserCtcp; ACTION and the DCC types claimed by handleDcc are not
    // affected.
    if (!irc.CtcpOptions.AnswerCtcps) return;
    const TCtcpOptions& o = irc.CtcpOptions;
    // Prefix tests: PINGS or TIMEZONE are answered like PING and TIME.
    if (body.size() > 4 && startsWithCase(body, "PING")) {
        // The whole body goes back, so the sender gets its own token and can time the round trip.
        // A bare PING falls through to OnUserCtcp.
        irc.CtcpReply(nick, body);
    } else if (startsWithCase(body, "VERSION")) {
        irc.CtcpReply(nick, "VERSION " + o.VersionReply);
    } else if (startsWithCase(body, "FINGER")) {
        irc.CtcpReply(nick, "FINGER " + o.FingerReply);
    } else if (startsWithCase(body, "TIME")) {
        irc.CtcpReply(nick, "TIME " + (o.TimeReply.empty() ? localTimeOfDay() : o.TimeReply));
    } else if (startsWithCase(body, "CLIENTINFO")) {
        irc.CtcpReply(nick, o.ClientInfoReply);
    } else if (irc.OnUserCtcp) {
        irc.OnUserCtcp(irc, nick, body, target);
    }
}
} // namespace

// The trailing text must start with the marker, as privmsg checks before calling; on an empty
// string substr(1) would throw.
void VortexCtcp::handle(TVortex& irc, const std::string& nick, const std::string& target,
                        const std::string& trailing)
{
    std::string body = trailing.substr(1);
    // The closing marker is optional; body ends before it when there is one.
    if (const auto end = body.find(CtcpMarker); end != std::string::npos) body.resize(end);

    if (startsWithCase(body, "ACTION")) {
        const auto sp = trailing.find(' ');
        const std::string content = sp == std::string::npos ? trailing : trailing.substr(sp + 1);
        if (irc.OnMessageAction) irc.OnMessageAction(irc, nick, content, target);
        return;
    }
    // handleDcc cuts up a copy, so an unknown type reaches answerQuery with body whole.
    if (startsWithCase(body, "DCC") && handleDcc(irc, nick, body)) return;
    answerQuery(irc, nick, body, target);
}
