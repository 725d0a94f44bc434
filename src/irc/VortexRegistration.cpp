// The registration phase: every line up to the end of the message of the day. Its tests look at the
// line's words as they stand (a PING, an ERROR, the second word), the way servers wrote these lines
// before they all had a prefix; the replies then read the record.
#include "irc/VortexPhases.h"

#include <optional>

namespace {
bool startsWith(std::string_view s, std::string_view p)
{
    return s.substr(0, p.size()) == p;
}

// The text after the first blank up to the next one; a line without blanks is its own second word.
std::string_view secondWord(std::string_view s)
{
    const auto sp = s.find(' ');
    if (sp == std::string_view::npos) return s;
    const auto w = s.substr(sp + 1);
    return w.substr(0, w.find(' '));
}

// Every " :" turned into " ", so the words after a colon read as one text.
std::string fold(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ':') ++i;
    }
    return out;
}

void motd(TVortex& irc, std::string_view text, bool end)
{
    if (irc.OnIRCMotd) irc.OnIRCMotd(irc, std::string(text), end);
}
} // namespace

struct VortexRegistrationPhase::Replies {
    using Received = TVortex::Received;
    using Handler = void (*)(TVortex&, const Received&);

    static void learnServer(TVortex& irc, const Received& m)
    {
        irc.currentServer_ = TrimIrcCopy(m.line.prefix());
    }

    // 001: the server's name and the nickname it registered us under.
    static void welcome(TVortex& irc, const Received& m)
    {
        VortexCaps::registered(irc);
        learnServer(irc, m);
        // The nickname counts only when more follows it: a bare "001 nick" leaves it empty, as it always has.
        irc.IrcOptions.MyNick = m.line.paramCount() > 1 ? TrimIrcCopy(m.line.param(0)) : std::string();
        motd(irc, m.line.trailing(), false);
    }

    static void text(TVortex& irc, const Received& m) { motd(irc, m.line.trailing(), false); }

    // 004, 005: the words after the nickname.
    static void serverInfo(TVortex& irc, const Received& m)
    {
        learnServer(irc, m);
        if (m.reply == 4 && m.line.middleCount() > 2) irc.serverVersion_ = std::string(m.line.param(2));
        if (m.reply == 5) learnSupport(irc, m);
        motd(irc, TrimIrc(fold(m.line.restFrom(1))), false);
    }

    static void textFolded(TVortex& irc, const Received& m) { motd(irc, fold(m.line.trailing()), false); }

    // 252-254: a count, then its text.
    static void countFolded(TVortex& irc, const Received& m) { motd(irc, fold(m.line.restFrom(1)), false); }

    // 376, 422: the end of the message of the day, or its absence. The owner joins its lobby from this
    // event; the join waits in the queue and goes out with whatever else the report leaves there.
    static void endOfMotd(TVortex& irc, const Received& m)
    {
        const auto gen = irc.generation_;
        motd(irc, m.line.trailing(), true);
        if (gen == irc.generation_ && irc.phase_ == TVortex::Phase::Registration)
            irc.phase_ = TVortex::Phase::Main;
    }

    // 005 PREFIX=(qaohv)~&@%+: the marks a NAMES entry may carry; PENALTY: the server charges each
    // command by its length and kind (irc2).
    static void learnSupport(TVortex& irc, const Received& m)
    {
        const std::size_t tokens = m.line.middleCount();
        for (std::size_t i = 1; i < tokens; ++i) {
            const std::string_view token = m.line.param(i);
            if (token == "PENALTY") irc.serverPenalty_ = true;
            if (token.substr(0, 7) != "PREFIX=") continue;
            const auto close = token.find(')');
            if (close != std::string_view::npos && close + 1 < token.size())
                irc.Channels.SetPrefixSymbols(token.substr(close + 1));
        }
    }

    // 433, 432 (an erroneous nickname) and the other refusals: refused like a taken one, or
    // registration would wait forever.
    static void nickRefused(TVortex& irc, const Received& m)
    {
        if (irc.OnIRCNickRefused) {
            const std::string_view tried = m.line.paramCount() > 2 ? m.line.param(1) : std::string_view{};
            irc.OnIRCNickRefused(irc, tried.empty() ? irc.IrcOptions.MyNick : std::string(tried), m.reply,
                                 std::string(m.line.trailing()));
        }
        if (irc.OnIRCNickInUse) irc.OnIRCNickInUse(irc, irc.IrcOptions.MyNick);
    }

    static Handler find(std::int32_t reply)
    {
        struct Entry {
            std::int32_t reply;
            Handler handle;
        };
        static constexpr Entry kReplies[] = {
            {1, welcome},       {2, text},          {3, text},          {4, serverInfo},
            {5, serverInfo},    {251, textFolded},  {255, textFolded},  {252, countFolded},
            {253, countFolded}, {254, countFolded}, {376, endOfMotd},   {422, endOfMotd},
            {431, nickRefused}, {432, nickRefused}, {433, nickRefused}, {436, nickRefused},
            {437, nickRefused},
        };
        for (const Entry& e : kReplies)
            if (e.reply == reply) return e.handle;
        return nullptr;
    }
};

void VortexRegistrationPhase::handle(TVortex& irc, std::string_view received)
{
    std::optional<TVortex::Received> fresh;
    TVortex::Received& m = irc.reporting_ == 1 ? irc.kept_ : fresh.emplace();
    m.L.assign(TrimIrc(received));
    m.line.parse(m.L);
    const std::string& L = m.L;
    std::string_view W = secondWord(L);
    if (irc.IrcOptions.IgnoreColors && HasFormatting(L)) {
        m.stripped = StripColors(L);
        W = secondWord(m.stripped);
    }

    if (irc.OnServerQuote) irc.OnServerQuote(irc, L);

    if (startsWith(L, "PING")) {
        // The argument as it stands, colon and all; of several words the first.
        std::string argument = L.size() > 5 ? L.substr(5) : std::string();
        if (argument.empty() || argument[0] != ':') argument = argument.substr(0, argument.find(' '));
        irc.Quote("PONG " + argument);
        if (irc.AfterServerPing) irc.AfterServerPing(irc);
        return;
    }
    if (startsWith(L, "ERROR")) {
        VortexEnds::note(irc, m.line);
        if (irc.OnServerError) irc.OnServerError(irc, L);
        return;
    }
    if (startsWith(L, "NOTICE AUTH")) {
        if (irc.OnMessageNotice)
            irc.OnMessageNotice(irc, "server", L.size() > 13 ? L.substr(13) : std::string());
        return;
    }
    if (startsWith(W, "NOTICE")) {
        if (irc.OnMessageNotice) irc.OnMessageNotice(irc, "server", std::string(m.line.trailing()));
        return;
    }
    if (SameText(m.line.command(), "CAP")) {
        VortexCaps::onCap(irc, m.line);
        return;
    }
    if (SameText(m.line.command(), "AUTHENTICATE")) {
        VortexCaps::onAuthenticate(irc, m.line);
        return;
    }
    const auto reply = ToInt32(W);
    if (!reply) return;
    m.reply = *reply;
    if (VortexCaps::onReply(irc, *reply, m.line)) return;
    if (const auto handle = Replies::find(*reply)) handle(irc, m);
}
