#include "session/UnsentLines.h"

#include "irc/IrcLine.h"
#include "irc/VortexCommon.h"
#include "lobby/Globals.h"

TUnsentLine ReadUnsentLine(std::string_view line)
{
    IrcLine parsed;
    parsed.parse(line);
    TUnsentLine out;
    out.command = UpperCase(parsed.command());
    if (parsed.paramCount() > 0) out.target = std::string(parsed.param(0));
    out.text = std::string(parsed.trailing());
    return out;
}

TUnsentFate UnsentFate(const TUnsentLine& line)
{
    if (line.command == "PRIVMSG" || line.command == "USERHOST") return TUnsentFate::SendLate;
    if (line.command == "NOTICE") {
        if (line.text.starts_with(TokGameRequest)) return TUnsentFate::NotSent;
        // The player's seat request may find the game gone: the Open Games tab says so, and Join Game
        // asks again. What open games say by themselves is said afresh once the lobby is joined again.
        if (line.text.starts_with(TokGameJoin)) return TUnsentFate::NotSent;
        for (std::string_view own : {TokGameAdvert, TokGameEnd, TokGameWho, TokGameNo})
            if (line.text.starts_with(own)) return TUnsentFate::Forget;
        // An automatic CTCP answer means nothing a reconnect later.
        if (!line.text.empty() && line.text.front() == CtcpMarker) return TUnsentFate::Forget;
        return TUnsentFate::SendLate;
    }
    if (line.command == "NICK") return TUnsentFate::NotSent;
    return TUnsentFate::Forget;
}
