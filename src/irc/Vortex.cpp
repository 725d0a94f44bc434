#include "irc/Vortex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>

#ifndef KESTRUNE_DEFAULT_SERVER
#define KESTRUNE_DEFAULT_SERVER "localhost"
#endif
#ifndef KESTRUNE_SOCKS_PASSWORD
#define KESTRUNE_SOCKS_PASSWORD "k"
#endif

namespace {
constexpr std::string_view kVersionMajor = "2";
constexpr std::string_view kVersionMinor = "9";

bool startsWith(std::string_view s, std::string_view p)
{
    return s.substr(0, p.size()) == p;
}

bool startsWithCase(std::string_view s, std::string_view p)
{
    return s.size() >= p.size() && SameText(s.substr(0, p.size()), p);
}

// Everything up to and including the first occurrence of c goes; nothing when there is none.
std::string_view dropThrough(std::string_view s, char c)
{
    const auto i = s.find(c);
    return i == std::string_view::npos ? s : s.substr(i + 1);
}

std::string fold(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ':') {
            out += ' ';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string_view afterSecondColon(std::string_view s)
{
    return dropThrough(dropThrough(s, ':'), ':');
}

std::string_view afterThirdWord(std::string_view s)
{
    return dropThrough(dropThrough(dropThrough(s, ' '), ' '), ' ');
}

// Text after the first " :"; empty when there is none.
std::string_view afterSpaceColon(std::string_view s)
{
    const auto i = s.find(" :");
    return i == std::string_view::npos ? std::string_view{} : s.substr(i + 2);
}

// The word up to the next space, trimmed, taken off the front; empty (and nothing taken) without a space.
std::string takeWord(std::string& s)
{
    const auto i = s.find(' ');
    if (i == std::string::npos) return {};
    std::string word = TrimIrcCopy(std::string_view(s).substr(0, i + 1));
    s.erase(0, i + 1);
    return word;
}

// The channel from its first '#' up to the next space, as the NAMES replies carry it.
std::string namesChannel(std::string_view line)
{
    const auto hash = line.find('#');
    if (hash == std::string_view::npos) return {};
    const auto rest = line.substr(hash);
    return std::string(rest.substr(0, rest.find(' ')));
}

std::string localTimeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    std::array<char, 16> buf{};
    const auto n = std::strftime(buf.data(), buf.size(), "%H:%M:%S", &tm);
    return std::string(buf.data(), n);
}

bool isNumericReply(std::string_view command, int& value)
{
    // Exact decimal text only: "001" or "0376" are not replies here.
    if (command.size() != 3 || command[0] < '1' || command[0] > '9') return false;
    const auto n = ToInt32(command);
    if (!n) return false;
    for (int r : NumericReplies)
        if (r == *n) {
            value = r;
            return true;
        }
    return false;
}

bool isFormatting(char c)
{
    return c == '\x02' || c == '\x03' || c == '\x0f' || c == '\x16' || c == '\x1f';
}

bool hasFormatting(std::string_view s)
{
    // Every code is a control byte (below 0x20), and most lines hold none: test eight bytes at a time
    // for any byte below 0x20 and look closer only then.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        if (((w - 0x20 * ones) & ~w & highs) == 0) continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (isFormatting(s[k])) return true;
    }
    for (; i < s.size(); ++i)
        if (isFormatting(s[i])) return true;
    return false;
}

struct Cut {
    std::string_view P, C, A, B, T;
};

Cut cutLine(std::string_view s)
{
    Cut m;
    const auto cutWord = [&s](std::string_view& into, std::size_t minLen) {
        const auto i = s.find(' ');
        if (i == std::string_view::npos) return;
        if (i + 1 > minLen) into = s.substr(0, i);
        s.remove_prefix(i + 1);
    };
    if (!s.empty() && s[0] == ':') {
        const auto i = s.find(' ');
        if (i != std::string_view::npos) {
            if (i > 1) m.P = s.substr(1, i - 1);
            s.remove_prefix(i + 1);
        }
    }
    cutWord(m.C, 1);
    if (s.empty() || s[0] != ':') cutWord(m.A, 1);
    if (s.empty() || s[0] != ':') cutWord(m.B, 1);
    if (s.size() > 1) m.T = s[0] == ':' ? s.substr(1) : s;
    return m;
}
} // namespace

TVortex::TVortex(VortexLink& link) : link_(link)
{
    link_.attach(this);
    std::random_device rd;
    std::uniform_int_distribution<int> pick(0, 998);
    const auto fill = [](std::string& field, std::string value) {
        if (field.empty()) field = std::move(value);
    };
    fill(IrcOptions.ServerHost, KESTRUNE_DEFAULT_SERVER);
    fill(IrcOptions.ServerPort, "6667");
    fill(IrcOptions.UserName, "IRC Component");
    fill(IrcOptions.UserIdent, "Vortex");
    fill(IrcOptions.MyNick, "Vortex" + std::to_string(pick(rd)));
    CtcpOptions.VersionReply =
        "Vortex - v" + std::string(kVersionMajor) + "." + std::string(kVersionMinor) + ".";
    fill(CtcpOptions.FingerReply, "FooBar");
    fill(CtcpOptions.ClientInfoReply, "CLIENTINFO Vortex engine, version: " + std::string(kVersionMajor) +
                                          " " + std::string(kVersionMinor) +
                                          " IRC client engine without I/O");
    fill(SocksOptions.SocksPassword, KESTRUNE_SOCKS_PASSWORD);
    fill(AuthOptions.System, "UNIX");
    fill(AuthOptions.Ident, "Vortex");
}

TVortex::~TVortex()
{
    link_.attach(nullptr);
}

void TVortex::Loaded()
{
    if (AuthOptions.UseAuth) link_.listenIdent();
    if (AfterStarted) AfterStarted(*this);
}

bool TVortex::isOwnNick(std::string_view nick) const
{
    return SameText(nick, IrcOptions.MyNick);
}

void TVortex::sendDirect(std::string_view line)
{
    std::string out(OneWireLine(line));
    out += "\r\n";
    link_.send(out);
}

void TVortex::Connect()
{
    link_.discard();
    haveSocket_ = true;
    attached_ = false;
    phase_ = Phase::None;
    ++generation_;
    if (BeforeConnect && BeforeConnect(*this, IrcOptions.ServerHost, IrcOptions.ServerPort)) return;
    if (IrcOptions.ServerPort.empty()) IrcOptions.ServerPort = "6667";
    if (TrimIrc(IrcOptions.ServerHost).empty()) return;
    attached_ = true;
    phase_ = Phase::Registration;
    link_.open(VortexEndpoint{IrcOptions.ServerHost, IrcOptions.ServerPort, SocksOptions.SocksServer,
                              SocksOptions.SocksPort, SocksOptions.SocksPassword});
}

void TVortex::Disconnect(bool Immediate, const std::string& Reason)
{
    if (BeforeDisconnect && BeforeDisconnect()) return;
    if (Immediate) {
        if (haveSocket_) link_.close();
    } else {
        Quit(Reason);
    }
    connected_ = false;
    Channels.Clear();
}

void TVortex::Quote(const std::string& Line)
{
    const std::string line(OneWireLine(Line));
    if (BeforeQuote && BeforeQuote(*this, line)) return;
    if (!haveSocket_) return;
    std::string out;
    out.reserve(line.size() + 2);
    out += line;
    out += "\r\n";
    link_.send(out);
}

void TVortex::Quit(const std::string& Reason)
{
    if (BeforeQuit && BeforeQuit(*this, Reason)) return;
    Quote("QUIT :" + (TrimIrc(Reason).empty() ? IrcOptions.DefaultQuitMessage : Reason));
}

void TVortex::PrivateMessage(const std::string& Destination, const std::string& Content)
{
    if (BeforePrivateMessage && BeforePrivateMessage(*this, Destination, Content)) return;
    Quote("PRIVMSG " + Destination + " :" + Content);
}

void TVortex::Notice(const std::string& Destination, const std::string& Content)
{
    if (BeforeNotice && BeforeNotice(*this, Destination, Content)) return;
    Quote("NOTICE " + Destination + " :" + Content);
}

void TVortex::Action(const std::string& Destination, const std::string& Text)
{
    PrivateMessage(Destination, std::string(1, CtcpMarker) + "ACTION " + Text + std::string(1, CtcpMarker));
}

void TVortex::Who(const std::string& Mask)
{
    Quote("WHO " + Mask);
}

void TVortex::Join(const std::string& Channel, const std::string& Key)
{
    if (BeforeJoin && BeforeJoin(*this, Channel)) return;
    Quote(Key.empty() ? "Join " + Channel : "Join " + Channel + " :" + Key);
}

void TVortex::NickChange(const std::string& NewNick)
{
    Quote("Nick :" + NewNick);
}

void TVortex::CtcpReply(const std::string& Nickname, const std::string& Text)
{
    Quote("NOTICE " + Nickname + " :" + CtcpMarker + Text + CtcpMarker);
}

std::string TVortex::IdentReply() const
{
    std::string reply = AuthOptions.Enabled
                            ? "6667, 113 : USERID : " + AuthOptions.System + " : " + AuthOptions.Ident
                            : std::string("6667, 113 : ERROR : NO-USER");
    std::string out(OneWireLine(reply));
    out += "\r\n";
    return out;
}

void TVortex::LinkIdentAnswered()
{
    if (SocketAuth) SocketAuth(AuthOptions);
}

void TVortex::LinkConnected()
{
    if (!attached_) return;
    const auto gen = generation_;
    if (SocketConnect) SocketConnect(*this);
    if (gen != generation_) return;
    connected_ = true;
    // The user name must stay one word: a blank in the nickname would shift USER's parameters and the
    // server would never complete the registration, even after the backup nickname.
    std::string user = LowerCase(IrcOptions.MyNick);
    std::replace(user.begin(), user.end(), ' ', '_');
    sendDirect("USER " + user + " " + IrcOptions.UserIdent + " " + link_.localAddress() + " :" +
               IrcOptions.UserName);
    sendDirect("NICK :" + IrcOptions.MyNick);
}

void TVortex::LinkLine(std::string_view line)
{
    if (!attached_) return;
    if (phase_ == Phase::Registration)
        registrationLine(line);
    else if (phase_ == Phase::Main)
        mainLine(line);
}

void TVortex::LinkClosed()
{
    if (!attached_) return;
    connected_ = false;
    if (SocketDisconnect) SocketDisconnect(*this);
}

void TVortex::LinkError(std::uint16_t code)
{
    if (!attached_) return;
    if (SocketError) SocketError(link_, code);
}

void TVortex::LinkBgException(const std::exception& E, bool& CanClose)
{
    if (SocketBgException) SocketBgException(link_, E, CanClose);
}

void TVortex::registrationLine(std::string_view raw)
{
    const std::string L = TrimIrcCopy(raw);
    std::string stripped;
    std::string_view forWord = L;
    if (IrcOptions.IgnoreColors) {
        stripped = StripColors(L);
        forWord = stripped;
    }
    std::string_view W = forWord;
    if (const auto sp = forWord.find(' '); sp != std::string_view::npos) {
        W = forWord.substr(sp + 1);
        W = W.substr(0, W.find(' '));
    }

    if (OnServerQuote) OnServerQuote(*this, L);

    if (startsWith(L, "PING")) {
        Quote("PONG " + (L.size() > 5 ? L.substr(5) : std::string()));
        if (AfterServerPing) AfterServerPing(*this);
        return;
    }
    if (startsWith(L, "ERROR")) {
        if (OnServerError) OnServerError(*this, L);
        return;
    }
    if (startsWith(L, "NOTICE AUTH")) {
        if (OnMessageNotice) OnMessageNotice(*this, "server", L.size() > 13 ? L.substr(13) : std::string());
        return;
    }
    if (startsWith(W, "NOTICE")) {
        if (OnMessageNotice) OnMessageNotice(*this, "server", std::string(afterSpaceColon(L)));
        return;
    }
    const auto reply = ToInt32(W);
    if (!reply) return;

    const auto learnServer = [this, &L] {
        const auto sp = L.find(' ');
        currentServer_ =
            sp == std::string::npos ? std::string() : TrimIrcCopy(std::string_view(L).substr(1, sp - 1));
    };
    const auto motd = [this](std::string_view text, bool end) {
        if (OnIRCMotd) OnIRCMotd(*this, std::string(text), end);
    };
    switch (*reply) {
    case 1: {
        learnServer();
        std::string_view rest = L;
        std::string nick;
        const auto s1 = rest.find(' ');
        const auto s2 = s1 == std::string_view::npos ? s1 : rest.find(' ', s1 + 1);
        const auto s3 = s2 == std::string_view::npos ? s2 : rest.find(' ', s2 + 1);
        if (s3 != std::string_view::npos) nick = TrimIrcCopy(rest.substr(s2 + 1, s3 - s2 - 1));
        IrcOptions.MyNick = nick;
        motd(afterSecondColon(L), false);
        break;
    }
    case 2:
    case 3:
        motd(afterSecondColon(L), false);
        break;
    case 4:
    case 5:
        learnServer();
        motd(TrimIrc(fold(afterThirdWord(L))), false);
        break;
    case 251:
    case 255:
        motd(fold(afterSecondColon(L)), false);
        break;
    case 252:
    case 253:
    case 254:
        motd(fold(afterThirdWord(L)), false);
        break;
    case 376:
    case 422: {
        const auto gen = generation_;
        motd(afterSecondColon(L), true);
        if (gen != generation_ || phase_ != Phase::Registration) return;
        // The owner joins its lobby from the end-of-MOTD event; that line must be on the wire now.
        link_.flush();
        if (gen == generation_ && phase_ == Phase::Registration) phase_ = Phase::Main;
        break;
    }
    case 432: // erroneous nickname: refused like a taken one, or registration would wait forever
    case 433:
        if (OnIRCNickInUse) OnIRCNickInUse(*this, IrcOptions.MyNick);
        break;
    default:
        break;
    }
}

void TVortex::mainLine(std::string_view raw)
{
    std::string_view trimmed = TrimIrc(raw);
    if (IrcOptions.IgnoreColors && hasFormatting(trimmed)) {
        scratch_ = StripColors(trimmed);
        trimmed = TrimIrc(scratch_);
    }
    if (trimmed.empty()) return;
    // The parts live in buffers kept from line to line; a handler that feeds a line itself gets fresh ones.
    std::optional<LineParts> fresh;
    LineParts& x = depth_ == 0 ? parts_ : fresh.emplace();
    ++depth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    x.L.assign(trimmed);
    const Cut m = cutLine(x.L);
    x.P.assign(m.P);
    x.A.assign(m.A);
    x.B.assign(m.B);
    x.T.assign(m.T);
    const std::string &L = x.L, &P = x.P, &A = x.A, &B = x.B, &T = x.T;
    const std::string_view C = m.C;

    if (OnServerQuote) OnServerQuote(*this, L);

    const auto is = [&C](std::string_view word) { return SameText(C, word); };
    {
        const std::string_view prefix = TrimIrc(P); // NickOfPrefix, straight into the kept buffer
        x.nick.assign(prefix.substr(0, prefix.find('!')));
    }
    const std::string& nick = x.nick;

    if (is("PING")) {
        Quote("PONG " + T);
        if (AfterServerPing) AfterServerPing(*this);
    } else if (is("JOIN")) {
        if (isOwnNick(nick)) {
            Channels.Add(T);
            if (AfterJoined) AfterJoined(*this, T);
        } else {
            for (auto& c : Channels)
                if (c->Name == T) {
                    c->AddUser(nick);
                    break;
                }
            if (OnUserJoin) OnUserJoin(*this, nick, UserHostOfPrefix(P), T);
        }
    } else if (is("QUIT")) {
        if (isOwnNick(nick)) {
            Channels.Clear();
        } else {
            for (auto& c : Channels)
                if (c->HasUser(nick)) c->RemoveUser(nick);
            if (OnUserQuit) OnUserQuit(*this, nick, UserHostOfPrefix(P), IdentOfPrefix(P), T);
        }
    } else if (is("PART")) {
        std::string_view R = L;
        if (const auto hash = R.rfind('#'); hash != std::string_view::npos) R = R.substr(hash);
        std::string channel, reason;
        if (const auto colon = R.find(':'); colon == std::string_view::npos) {
            channel = std::string(R);
        } else {
            channel = std::string(R.substr(0, colon == 0 ? 0 : colon - 1));
            reason = std::string(R.substr(colon + 1));
        }
        if (isOwnNick(nick)) {
            Channels.Delete(Channels.IndexOf(channel));
            if (AfterParted) AfterParted(*this, channel);
        } else {
            if (auto* c = Channels.Find(channel)) c->RemoveUser(nick);
            if (OnUserPart) OnUserPart(*this, nick, UserHostOfPrefix(P), channel, reason);
        }
    } else if (is("MODE")) {
        updateModes(A, B, T);
        if (!P.empty() && OnIRCMode) OnIRCMode(*this, nick, A, T, B);
    } else if (is("NOTICE")) {
        if (!P.empty() && OnMessageNotice) OnMessageNotice(*this, nick, T);
    } else if (is("INVITE")) {
        if (OnUserInvite) OnUserInvite(*this, nick, T);
    } else if (is("KICK")) {
        if (isOwnNick(B)) {
            Channels.Delete(Channels.IndexOf(A));
            if (AfterKicked) AfterKicked(*this, nick, A, T);
        } else {
            if (auto* c = Channels.Find(A)) c->RemoveUser(B);
            if (OnUserKick) OnUserKick(*this, B, nick, A, T);
        }
    } else if (is("TOPIC")) {
        if (OnUserTopic) OnUserTopic(*this, A, nick, T);
        if (auto* c = Channels.Find(A)) {
            c->Topic = T;
            c->TopicSetBy = nick;
        }
    } else if (is("NICK")) {
        if (BeforeNickChange && BeforeNickChange(*this, nick, T)) return;
        for (auto& c : Channels)
            if (c->HasUser(nick)) c->RenameUser(nick, T);
        if (isOwnNick(nick)) {
            IrcOptions.MyNick = T;
            if (AfterNickChanged) AfterNickChanged(*this, nick, T);
        } else {
            if (OnUserNickChange) OnUserNickChange(*this, nick, T);
        }
    } else if (is("PRIVMSG")) {
        if (T.empty()) return;
        if (T[0] == CtcpMarker)
            handleCtcp(nick, IdentOfPrefix(P), HostOfPrefix(P), A, T);
        else if (!A.empty() && A[0] == '#') {
            if (OnMessageChannel) OnMessageChannel(*this, A, T, nick, IdentOfPrefix(P), HostOfPrefix(P));
        } else if (OnMessagePrivate) {
            OnMessagePrivate(*this, nick, IdentOfPrefix(P), HostOfPrefix(P), T);
        }
    } else if (is("ERROR:")) {
        if (OnServerError) OnServerError(*this, L);
    } else {
        int reply = 0;
        if (!isNumericReply(C, reply)) return;
        switch (reply) {
        case 250:
        case 251:
        case 252:
        case 253:
        case 254:
        case 255:
        case 265:
        case 266:
        case 372:
        case 373:
        case 375:
        case 376:
            if (OnIRCMotd) OnIRCMotd(*this, T, reply == 376);
            break;
        case 301:
        case 311:
        case 312:
        case 313:
        case 317:
        case 318:
        case 319:
            if (OnIRCWhois) OnIRCWhois(*this, T, reply == 318);
            break;
        case 303:
            if (OnIRCNotify) OnIRCNotify(*this, T);
            break;
        case 315:
            if (OnIRCWho) OnIRCWho(*this, "End of /Who", {}, {}, {}, {}, {}, {}, {}, true);
            break;
        case 352: {
            std::string G(L);
            for (int k = 0; k < 4; ++k)
                G = std::string(dropThrough(G, ' '));
            // The realname follows the colon that opens the trailing part (after user, host, server,
            // nick and status); an IPv6 host holds colons of its own.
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
            if (colon != std::string::npos && colon + 2 <= G.size())
                name = TrimIrcCopy(std::string_view(G).substr(colon + 2));
            std::string username = takeWord(G);
            std::string hostname = takeWord(G);
            std::string servername = takeWord(G);
            std::string nickname = takeWord(G);
            std::string status = takeWord(G);
            std::string other = takeWord(G);
            if (OnIRCWho)
                OnIRCWho(*this, B, nickname, username, hostname, name, servername, status, other, false);
            break;
        }
        case 321:
        case 322: {
            const auto colon = T.find(':');
            const std::string_view count = TrimIrc(
                colon == std::string::npos ? std::string_view(T) : std::string_view(T).substr(0, colon));
            const std::string topic = colon == std::string::npos ? T : T.substr(colon + 1);
            if (OnIRCList) OnIRCList(*this, B, topic, ToInt32(count).value_or(0), false);
            break;
        }
        case 323:
            if (OnIRCList) OnIRCList(*this, {}, {}, 0, true);
            break;
        case 324:
        case 329:
            if (OnIRCMode) OnIRCMode(*this, nick, A, T, B);
            break;
        case 332:
            if (OnUserTopic) OnUserTopic(*this, B, {}, T);
            if (auto* c = Channels.Find(B)) {
                c->Topic = T;
                c->TopicSetBy.clear();
            }
            break;
        case 333:
            if (auto* c = Channels.Find(B)) c->TopicSetBy = T;
            break;
        case 353: {
            const std::string channel = namesChannel(L);
            const std::string_view names = afterSpaceColon(L);
            if (auto* c = Channels.Find(channel)) c->AddNames(names);
            if (OnIRCNames) {
                std::string commas(dropThrough(names, ':'));
                std::replace(commas.begin(), commas.end(), ' ', ',');
                OnIRCNames(*this, commas, channel, false);
            }
            break;
        }
        case 366:
            if (OnIRCNames) OnIRCNames(*this, "End of /Names", namesChannel(L), true);
            break;
        case 401:
            if (OnIRCNoSuchNickChannel) OnIRCNoSuchNickChannel(*this, P);
            break;
        case 433:
            if (OnIRCNickInUse) OnIRCNickInUse(*this, B);
            break;
        case 471:
        case 473:
        case 474:
        case 475:
            if (OnIRCCannotJoin) OnIRCCannotJoin(*this, P, B, A, T);
            break;
        default:
            break;
        }
    }
}

void TVortex::updateModes(const std::string& channel, const std::string& modes, const std::string& arguments)
{
    TChannels* c = Channels.Find(channel);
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

void TVortex::handleCtcp(const std::string& nick, const std::string&, const std::string&,
                         const std::string& target, const std::string& trailing)
{
    std::string body = trailing.substr(1);
    if (const auto end = body.find(CtcpMarker); end != std::string::npos) body.resize(end);

    if (startsWithCase(body, "ACTION")) {
        const auto sp = trailing.find(' ');
        const std::string content = sp == std::string::npos ? trailing : trailing.substr(sp + 1);
        if (OnMessageAction) OnMessageAction(*this, nick, content, target);
        return;
    }
    if (startsWithCase(body, "DCC") && handleDcc(nick, body)) return;
    answerQuery(nick, body, target);
}

bool TVortex::handleDcc(const std::string& nick, const std::string& body)
{
    std::string D = body;
    std::string filename;
    if (const auto q1 = D.find('"'); q1 != std::string::npos) {
        const auto q2 = D.find("\" ");
        if (q2 != std::string::npos && q2 > q1) filename = D.substr(q1 + 1, q2 - q1 - 1);
        D.erase(q1, std::min(D.size() - q1, filename.size() + 3));
    } else {
        const auto s1 = D.find(' ');
        const auto s2 = s1 == std::string::npos ? s1 : D.find(' ', s1 + 1);
        if (s2 != std::string::npos) {
            const auto s3 = D.find(' ', s2 + 1);
            filename = D.substr(s2 + 1, s3 == std::string::npos ? std::string::npos : s3 - s2 - 1);
        }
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
        if (address && OnDccChat) OnDccChat(*this, nick, D, *address);
        return true;
    }
    if (LowerCase(TrimIrc(type)) == "resume") return true;
    if (LowerCase(type) == "accept") {
        if (OnDccFileGetResume)
            OnDccFileGetResume(*this, nick, filename.empty() ? "file.ext" : filename, w[2], w[5]);
        return true;
    }
    if (SameText(type, "send")) {
        if (const auto slash = filename.rfind('/'); slash != std::string::npos) filename.erase(0, slash + 1);
        if (const auto back = filename.rfind('\\'); back != std::string::npos) filename.erase(0, back + 1);
        const auto address = LongIPToDotted(w[2]);
        if (address && OnDccFileGet) OnDccFileGet(*this, nick, w[3], *address, filename, w[5]);
        return true;
    }
    return false;
}

void TVortex::answerQuery(const std::string& nick, const std::string& body, const std::string& target)
{
    if (!CtcpOptions.AnswerCtcps) return;
    if (body.size() > 4 && startsWithCase(body, "PING")) {
        CtcpReply(nick, body);
    } else if (startsWithCase(body, "VERSION")) {
        CtcpReply(nick, "VERSION " + CtcpOptions.VersionReply);
    } else if (startsWithCase(body, "FINGER")) {
        CtcpReply(nick, "FINGER " + CtcpOptions.FingerReply);
    } else if (startsWithCase(body, "TIME")) {
        CtcpReply(nick, "TIME " + (CtcpOptions.TimeReply.empty() ? localTimeOfDay() : CtcpOptions.TimeReply));
    } else if (startsWithCase(body, "CLIENTINFO")) {
        CtcpReply(nick, CtcpOptions.ClientInfoReply);
    } else if (OnUserCtcp) {
        OnUserCtcp(*this, nick, body, target);
    }
}
