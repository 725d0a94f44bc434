// The main phase: every line after the end of the message of the day becomes events, by a table of
// handlers for the commands and one for the reply numbers.
#include "irc/VortexPhases.h"

#include <algorithm>
#include <array>
#include <optional>

using namespace vortex_text;

namespace {
// A kept buffer takes a part of the line: never the same bytes, and most lines fit what it already
// holds, so the plain append does (assign's general replacement costs a tenth of a line's handling).
void keep(std::string& buffer, std::string_view text)
{
    buffer.clear();
    buffer.append(text.data(), text.size());
}

// The text after the first " :"; empty when there is none.
std::string_view afterSpaceColon(std::string_view s)
{
    const auto i = s.find(" :");
    return i == std::string_view::npos ? std::string_view{} : s.substr(i + 2);
}

// The channel from the line's first '#' up to the next blank, where the NAMES replies carry it.
std::string namesChannel(std::string_view line)
{
    const auto hash = line.find('#');
    if (hash == std::string_view::npos) return {};
    const auto rest = line.substr(hash);
    return std::string(rest.substr(0, rest.find(' ')));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The realname of a WHO reply from its last part, "hops realname": the hop count is the first word
// when it is a number; a server that puts its id after it (irc2 2.11: a digit and three digits or
// capitals) has that word skipped too.
std::string WhoRealName(std::string_view last, bool serverIdFollows)
{
    const auto word = [](std::string_view s) { return s.substr(0, s.find(' ')); };
    const auto rest = [](std::string_view s) {
        const auto sp = s.find(' ');
        return sp == std::string_view::npos ? std::string_view{} : s.substr(sp + 1);
    };
    const std::string_view hops = word(last);
    if (!hops.empty() && std::all_of(hops.begin(), hops.end(), isDigit)) last = rest(last);
    if (serverIdFollows) {
        const std::string_view id = word(last);
        const bool looksLikeId = id.size() == 4 && isDigit(id[0]) &&
                                 std::all_of(id.begin() + 1, id.end(),
                                             [](char c) { return isDigit(c) || (c >= 'A' && c <= 'Z'); });
        if (looksLikeId) last = rest(last);
    }
    return TrimIrcCopy(last);
}

// Exact decimal text only: "001" or "0376" are no replies here.
int replyNumber(std::string_view command)
{
    if (command.size() != 3 || command[0] < '1' || command[0] > '9') return 0;
    if (command[1] < '0' || command[1] > '9' || command[2] < '0' || command[2] > '9') return 0;
    return (command[0] - '0') * 100 + (command[1] - '0') * 10 + (command[2] - '0');
}
} // namespace

struct VortexMainPhase::Handlers {
    using Received = TVortex::Received;
    using Handler = void (*)(TVortex&, const Received&);

    // The parts the events take, cut from the record the way they always were: the command only when
    // something follows it, at most two middle parameters (A, B), each only when more follows it, and
    // the rest of the line as T, without the colon of a trailing parameter. A bare rest of one
    // character is no T.
    static std::string_view cut(Received& m)
    {
        const IrcLine& line = m.line;
        keep(m.P, line.prefix());
        m.A.clear();
        m.B.clear();
        m.T.clear();
        const std::size_t count = line.paramCount();
        if (count == 0) return {};
        const std::size_t middles = line.middleCount();
        std::size_t next = 0;
        if (middles >= 1 && count >= 2) keep(m.A, line.param(next++));
        if (middles >= 2 && count >= 3) keep(m.B, line.param(next++));
        const std::string_view rest = line.restFrom(next);
        if (rest.size() > 1) keep(m.T, rest[0] == ':' ? rest.substr(1) : rest);
        const std::string_view prefix = TrimIrc(line.prefix());
        keep(m.nick, prefix.substr(0, prefix.find('!')));
        return line.command();
    }

    // ---- commands ----

    // The first parameter, whatever follows it: "PING a b c" asks for "PONG a".
    static void ping(TVortex& irc, const Received& m)
    {
        irc.Quote("PONG " + std::string(m.line.param(0)));
        if (irc.AfterServerPing) irc.AfterServerPing(irc);
    }

    static void join(TVortex& irc, const Received& m)
    {
        // With extended-join the line reads "JOIN #channel account :realname".
        const bool extended = m.line.paramCount() >= 3 && irc.HasCap("extended-join");
        std::string named;
        if (extended) named = m.line.param(0);
        const std::string& channel = extended ? named : m.T;
        if (irc.isOwnNick(m.nick)) {
            irc.Channels.Add(channel);
            if (irc.AfterJoined) irc.AfterJoined(irc, channel);
            return;
        }
        // The channel as the own JOIN named it, letter for letter.
        for (auto& c : irc.Channels)
            if (c->Name == channel) {
                c->AddUser(m.nick);
                break;
            }
        const std::string userHost = UserHostOfPrefix(m.P);
        if (irc.OnUserJoin) irc.OnUserJoin(irc, m.nick, userHost, channel);
        if (extended && irc.OnUserExtendedJoin)
            irc.OnUserExtendedJoin(irc, m.nick, userHost, channel, std::string(m.line.param(1)),
                                   std::string(m.line.param(2)));
    }

    static void quit(TVortex& irc, const Received& m)
    {
        if (irc.isOwnNick(m.nick)) {
            irc.Channels.Clear();
            return;
        }
        // The user of that exact nickname leaves every channel: one look-up each.
        for (auto& c : irc.Channels)
            c->Users.remove(m.nick);
        if (irc.OnUserQuit) irc.OnUserQuit(irc, m.nick, UserHostOfPrefix(m.P), IdentOfPrefix(m.P), m.T);
    }

    // The channel runs from the line's last '#' to the character before the first ':' after it, and the
    // reason follows that colon; so a '#' in the reason moves the channel there, as it always has.
    static void part(TVortex& irc, const Received& m)
    {
        std::string_view R = m.L;
        if (const auto hash = R.rfind('#'); hash != std::string_view::npos) R = R.substr(hash);
        std::string channel, reason;
        if (const auto colon = R.find(':'); colon == std::string_view::npos) {
            channel = std::string(R);
        } else {
            channel = std::string(R.substr(0, colon == 0 ? 0 : colon - 1));
            reason = std::string(R.substr(colon + 1));
        }
        if (irc.isOwnNick(m.nick)) {
            irc.Channels.Delete(irc.Channels.IndexOf(channel));
            if (irc.AfterParted) irc.AfterParted(irc, channel);
            return;
        }
        if (auto* c = irc.Channels.Find(channel)) c->RemoveUser(m.nick);
        if (irc.OnUserPart) irc.OnUserPart(irc, m.nick, UserHostOfPrefix(m.P), channel, reason);
    }

    static void mode(TVortex& irc, const Received& m)
    {
        updateModes(irc, m.A, m.B, m.T);
        if (!m.P.empty() && irc.OnIRCMode) irc.OnIRCMode(irc, m.nick, m.A, m.T, m.B);
    }

    static void notice(TVortex& irc, const Received& m)
    {
        if (m.P.empty()) return;
        if (irc.OnMessageNotice) irc.OnMessageNotice(irc, m.nick, m.T);
        if (irc.OnMessageNoticeTo) irc.OnMessageNoticeTo(irc, m.nick, m.A, m.T);
    }

    static void invite(TVortex& irc, const Received& m)
    {
        if (irc.OnUserInvite) irc.OnUserInvite(irc, m.nick, m.T);
    }

    static void kick(TVortex& irc, const Received& m)
    {
        if (irc.isOwnNick(m.B)) {
            irc.Channels.Delete(irc.Channels.IndexOf(m.A));
            if (irc.AfterKicked) irc.AfterKicked(irc, m.nick, m.A, m.T);
            return;
        }
        if (auto* c = irc.Channels.Find(m.A)) c->RemoveUser(m.B);
        if (irc.OnUserKick) irc.OnUserKick(irc, m.B, m.nick, m.A, m.T);
    }

    static void topic(TVortex& irc, const Received& m)
    {
        if (irc.OnUserTopic) irc.OnUserTopic(irc, m.A, m.nick, m.T);
        if (auto* c = irc.Channels.Find(m.A)) {
            c->Topic = m.T;
            c->TopicSetBy = m.nick;
        }
    }

    static void nick(TVortex& irc, const Received& m)
    {
        if (irc.BeforeNickChange && irc.BeforeNickChange(irc, m.nick, m.T)) return;
        for (auto& c : irc.Channels)
            if (c->HasUser(m.nick)) c->RenameUser(m.nick, m.T);
        if (irc.isOwnNick(m.nick)) {
            irc.IrcOptions.MyNick = m.T;
            if (irc.AfterNickChanged) irc.AfterNickChanged(irc, m.nick, m.T);
        } else if (irc.OnUserNickChange) {
            irc.OnUserNickChange(irc, m.nick, m.T);
        }
    }

    static void privmsg(TVortex& irc, const Received& m)
    {
        if (m.T.empty()) return;
        if (m.T[0] == CtcpMarker) {
            VortexCtcp::handle(irc, m.nick, m.A, m.T);
        } else if (!m.A.empty() && m.A[0] == '#') {
            if (irc.OnMessageChannel)
                irc.OnMessageChannel(irc, m.A, m.T, m.nick, IdentOfPrefix(m.P), HostOfPrefix(m.P));
        } else if (irc.OnMessagePrivate) {
            irc.OnMessagePrivate(irc, m.nick, IdentOfPrefix(m.P), HostOfPrefix(m.P), m.T);
        }
    }

    // "ERROR:" as one word; the usual "ERROR :text" is no command here.
    static void serverError(TVortex& irc, const Received& m)
    {
        if (irc.OnServerError) irc.OnServerError(irc, m.L);
    }

    // ---- replies ----

    static void motd(TVortex& irc, const Received& m)
    {
        if (irc.OnIRCMotd) irc.OnIRCMotd(irc, m.T, m.reply == 376);
    }

    static void whois(TVortex& irc, const Received& m)
    {
        if (irc.OnIRCWhois) irc.OnIRCWhois(irc, m.T, m.reply == 318);
    }

    static void notify(TVortex& irc, const Received& m)
    {
        if (irc.OnIRCNotify) irc.OnIRCNotify(irc, m.T);
    }

    static void endOfWho(TVortex& irc, const Received&)
    {
        if (irc.OnIRCWho) irc.OnIRCWho(irc, "End of /Who", {}, {}, {}, {}, {}, {}, {}, true);
    }

    // The line after its fourth word (prefix, number, own nickname, channel) holds user, host, server,
    // nick, status and ":hops realname". An IPv6 host holds colons of its own, so the colon that opens
    // that last part is looked for past five words. The hop count is a word of its own (10 and more
    // have two digits); irc2 2.11 puts its server id between it and the realname.
    static void who(TVortex& irc, const Received& m)
    {
        std::string G(m.L);
        for (int k = 0; k < 4; ++k)
            G = std::string(dropThrough(G, ' '));
        std::size_t colon = G.find(':');
        std::size_t at = 0;
        int words = 0;
        for (; words < 5; ++words) {
            const auto sp = G.find(' ', at);
            if (sp == std::string::npos) break;
            at = sp + 1;
        }
        if (words == 5 && at < G.size() && G[at] == ':') colon = at;
        std::string name;
        if (colon != std::string::npos)
            name = WhoRealName(std::string_view(G).substr(colon + 1), irc.serverIdInWho());
        std::string username = takeWord(G);
        std::string hostname = takeWord(G);
        std::string servername = takeWord(G);
        std::string nickname = takeWord(G);
        std::string status = takeWord(G);
        std::string other = takeWord(G);
        if (irc.OnIRCWho)
            irc.OnIRCWho(irc, m.B, nickname, username, hostname, name, servername, status, other, false);
    }

    // 321, 322: "users :topic" in T.
    static void list(TVortex& irc, const Received& m)
    {
        const std::string_view T = m.T;
        const auto colon = T.find(':');
        const std::string_view count = TrimIrc(colon == std::string_view::npos ? T : T.substr(0, colon));
        const std::string topic(colon == std::string_view::npos ? T : T.substr(colon + 1));
        if (irc.OnIRCList) irc.OnIRCList(irc, m.B, topic, ToInt32(count).value_or(0), false);
    }

    static void endOfList(TVortex& irc, const Received&)
    {
        if (irc.OnIRCList) irc.OnIRCList(irc, {}, {}, 0, true);
    }

    // 324, 329; with a server prefix the nickname is the server's name.
    static void channelMode(TVortex& irc, const Received& m)
    {
        if (irc.OnIRCMode) irc.OnIRCMode(irc, m.nick, m.A, m.T, m.B);
    }

    static void topicReply(TVortex& irc, const Received& m)
    {
        if (irc.OnUserTopic) irc.OnUserTopic(irc, m.B, {}, m.T);
        if (auto* c = irc.Channels.Find(m.B)) {
            c->Topic = m.T;
            c->TopicSetBy.clear();
        }
    }

    static void topicSetBy(TVortex& irc, const Received& m)
    {
        if (auto* c = irc.Channels.Find(m.B)) c->TopicSetBy = m.T;
    }

    // Servers split a large channel's names over several 353 lines; each adds its part.
    static void names(TVortex& irc, const Received& m)
    {
        const std::string channel = namesChannel(m.L);
        const std::string_view list = afterSpaceColon(m.L);
        if (auto* c = irc.Channels.Find(channel)) c->AddNames(list);
        if (irc.OnIRCNames) {
            std::string commas = HighestMarkOnly(dropThrough(list, ':'), irc.Channels.PrefixSymbols());
            std::replace(commas.begin(), commas.end(), ' ', ',');
            irc.OnIRCNames(irc, commas, channel, false);
        }
    }

    static void endOfNames(TVortex& irc, const Received& m)
    {
        if (irc.OnIRCNames) irc.OnIRCNames(irc, "End of /Names", namesChannel(m.L), true);
    }

    // The server's name, not the missing nickname.
    static void noSuchNick(TVortex& irc, const Received& m)
    {
        if (irc.OnIRCNoSuchNickChannel) irc.OnIRCNoSuchNickChannel(irc, m.P);
    }

    static void nickInUse(TVortex& irc, const Received& m)
    {
        if (irc.OnIRCNickInUse) irc.OnIRCNickInUse(irc, m.B);
    }

    static void cannotJoin(TVortex& irc, const Received& m)
    {
        if (irc.OnIRCCannotJoin) irc.OnIRCCannotJoin(irc, m.P, m.B, m.A, m.T);
    }

    static void updateModes(TVortex& irc, const std::string& channel, const std::string& modes,
                            const std::string& arguments);

    // ---- the tables ----

    struct Command {
        std::string_view name; // upper case; received commands match ignoring case
        Handler handle;
    };
    static constexpr Command kCommands[] = {
        {"PING", ping},   {"JOIN", join},     {"QUIT", quit},       {"PART", part},
        {"MODE", mode},   {"NOTICE", notice}, {"INVITE", invite},   {"KICK", kick},
        {"TOPIC", topic}, {"NICK", nick},     {"PRIVMSG", privmsg}, {"ERROR:", serverError},
    };

    struct Reply {
        int number;
        Handler handle;
    };
    static constexpr Reply kReplies[] = {
        {250, motd},        {251, motd},        {252, motd},       {253, motd},       {254, motd},
        {255, motd},        {265, motd},        {266, motd},       {372, motd},       {373, motd},
        {375, motd},        {376, motd},        {301, whois},      {311, whois},      {312, whois},
        {313, whois},       {317, whois},       {318, whois},      {319, whois},      {303, notify},
        {315, endOfWho},    {352, who},         {321, list},       {322, list},       {323, endOfList},
        {324, channelMode}, {329, channelMode}, {332, topicReply}, {333, topicSetBy}, {353, names},
        {366, endOfNames},  {401, noSuchNick},  {433, nickInUse},  {471, cannotJoin}, {473, cannotJoin},
        {474, cannotJoin},  {475, cannotJoin},
    };

    static consteval bool repliesMatchTheList()
    {
        for (int n : NumericReplies) {
            bool found = false;
            for (const Reply& r : kReplies)
                found = found || r.number == n;
            if (!found) return false;
        }
        for (const Reply& r : kReplies) {
            bool listed = false;
            for (int n : NumericReplies)
                listed = listed || r.number == n;
            if (!listed) return false;
        }
        return true;
    }
    static Handler commandHandler(std::string_view command)
    {
        for (const Command& c : kCommands)
            if (c.name.size() == command.size() && SameText(c.name, command)) return c.handle;
        return nullptr;
    }

    static Handler replyHandler(int number)
    {
        static constexpr auto kByNumber = [] {
            std::array<Handler, 1000> byNumber{};
            for (const Reply& r : kReplies)
                byNumber[static_cast<std::size_t>(r.number)] = r.handle;
            return byNumber;
        }();
        return kByNumber[static_cast<std::size_t>(number)];
    }
};

static_assert(VortexMainPhase::Handlers::repliesMatchTheList(),
              "every reply of NumericReplies has a handler, and no other");

void VortexMainPhase::Handlers::updateModes(TVortex& irc, const std::string& channel,
                                            const std::string& modes, const std::string& arguments)
{
    TChannels* c = irc.Channels.Find(channel);
    if (c == nullptr) return;
    std::string words = arguments;
    // A letter before any sign counts as set.
    bool set = true;
    if (!modes.empty() && modes.find_first_of("ov") != std::string::npos) {
        for (char letter : modes) {
            if (letter == '+')
                set = true;
            else if (letter == '-')
                set = false;
            else if (letter == 'o' || letter == 'v')
                c->SetUserMode(NextWord(words), letter, set);
        }
        return;
    }
    for (char letter : modes) {
        if (letter == '+') {
            set = true;
        } else if (letter == '-') {
            set = false;
        } else if (letter == 'k') {
            if (set)
                c->Key = NextWord(words);
            else
                c->Key.clear();
        } else if (letter == 'l') {
            if (set) {
                // A limit that is no number is left alone: any user can send such a line.
                if (const auto limit = ToInt32(NextWord(words))) c->Limit = *limit;
            } else {
                c->Limit = 0;
            }
        }
    }
}

void VortexMainPhase::handle(TVortex& irc, std::string_view received)
{
    // The kept buffers serve the outermost report; a line handled inside a handler gets its own.
    std::optional<TVortex::Received> fresh;
    TVortex::Received& m = irc.reporting_ == 1 ? irc.kept_ : fresh.emplace();
    std::string_view text = TrimIrc(received);
    if (irc.IrcOptions.IgnoreColors && HasFormatting(text)) {
        m.stripped = StripColors(text);
        text = TrimIrc(m.stripped);
    }
    if (text.empty()) return;
    keep(m.L, text);
    m.line.parse(m.L);
    const std::string_view command = Handlers::cut(m);

    if (irc.OnServerQuote) irc.OnServerQuote(irc, m.L);

    if (VortexEnds::mayNote(command)) VortexEnds::note(irc, m.line);
    if (const auto handle = Handlers::commandHandler(command)) {
        handle(irc, m);
    } else if (const int number = replyNumber(command)) {
        m.reply = number;
        // A nickname change refused, with the server's reason; 433 then goes on as it always has.
        if (IsNickRefusal(number) && irc.OnIRCNickRefused)
            irc.OnIRCNickRefused(irc, std::string(m.line.param(1)), number, std::string(m.line.trailing()));
        if (const auto reply = Handlers::replyHandler(number)) reply(irc, m);
    }
}
