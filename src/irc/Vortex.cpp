#include "irc/Vortex.h"

#include "irc/VortexPhases.h"

#include <algorithm>
#include <random>

#ifndef KESTRUNE_DEFAULT_SERVER
#define KESTRUNE_DEFAULT_SERVER "localhost"
#endif
#ifndef KESTRUNE_SOCKS_PASSWORD
#define KESTRUNE_SOCKS_PASSWORD "k"
#endif

namespace {
constexpr std::string_view ProgNameForPing = "kestrune";
constexpr std::string_view kVersionMajor = "2";
constexpr std::string_view kVersionMinor = "9";

std::string wireLine(std::string_view line)
{
    const std::string_view one = OneWireLine(line);
    std::string out;
    out.reserve(one.size() + 2);
    out += one;
    out += "\r\n";
    return out;
}
} // namespace

TVortex::TVortex(VortexLink& link) : link_(link)
{
    link_.setListener(this);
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
    link_.setListener(nullptr);
}

bool TVortex::isOwnNick(std::string_view nick) const
{
    return SameText(nick, IrcOptions.MyNick);
}

bool TVortex::HasCap(std::string_view name) const
{
    return std::any_of(capsEnabled_.begin(), capsEnabled_.end(),
                       [&](const std::string& c) { return SameText(c, name); });
}

void TVortex::endWith(TConnectionEndKind kind, std::string detail)
{
    if (end_.Kind != TConnectionEndKind::None) return;
    end_ = TConnectionEnd{kind, std::move(detail)};
}

const TOutputPacer::Settings& TVortex::PaceRule() const
{
    // ngircd announces PENALTY too, but charges per command (a 255-character line a second keeps up,
    // measured); its own 004 names it.
    if (serverPenalty_ && !serverVersion_.starts_with("ngircd")) return PacingOptions.PenaltyRate;
    // ircu and the servers built on it (snircd, and others that keep its version scheme).
    if (serverVersion_.starts_with("u2.")) return PacingOptions.ReadCostRate;
    return PacingOptions.Rate;
}

void TVortex::resetConnectionState()
{
    outputChanged();
    serverVersion_.clear();
    serverPenalty_ = false;
    end_ = {};
    aborting_ = false;
    readAt_.reset();
    connectDeadline_.reset();
    keepAlivePingAt_.reset();
    caps_ = Caps::Off;
    capsDeadline_.reset();
    capsOffered_.clear();
    capsEnabled_.clear();
    loggedInAs_.clear();
    pacer_.reset();
    registrationSent_.clear();
    registrationCharged_ = false;
    ctcpBudget_ = TReplyBudget(PacingOptions.ReplyWindow, PacingOptions.RepliesPerWindow);
}

// ---- the output queue ----

namespace {
// PONG and QUIT must not wait behind chat lines: a server that gets its PONG late drops the client,
// and a user who leaves means now.
bool urgentCommand(std::string_view line)
{
    const std::string_view word = line.substr(0, line.find(' '));
    return SameText(word, "PONG") || SameText(word, "QUIT");
}
} // namespace

void TVortex::queue(VortexRequest::Kind kind, std::string line, Pace pace)
{
    if (kind == VortexRequest::Kind::Send && pace == Pace::Paced) {
        if (pacedWaiting_ >= PacingOptions.MaxQueued) {
            ++dropped_;
            return;
        }
        ++pacedWaiting_;
    }
    if (kind == VortexRequest::Kind::Send && pace == Pace::Urgent) ++urgentWaiting_;
    outputChanged();
    Outgoing& o = outbox_.emplace_back();
    o.request.kind = kind;
    o.request.line = std::move(line);
    o.pace = kind == VortexRequest::Kind::Send ? pace : Pace::Direct;
}

void TVortex::sendLine(std::string_view line, Pace pace)
{
    queue(VortexRequest::Kind::Send, wireLine(line), pace);
}

void TVortex::outputQueued()
{
    outputChanged();
    // Inside a report the link takes the queue once the report is over; telling it now could put a
    // line on the wire, or run the link's own handling, in the middle of the engine's.
    if (reporting_ == 0 && !outbox_.empty()) link_.outputWaiting();
}

void TVortex::keepUnsent()
{
    for (auto it = outbox_.begin(); it != outbox_.end();) {
        if (it->request.kind != VortexRequest::Kind::Send) {
            ++it;
            continue;
        }
        if (it->pace == Pace::Paced) {
            // Bounded like the queue: a link that keeps failing never piles up more than it would hold.
            if (unsent_.size() < PacingOptions.MaxQueued) {
                std::string& line = unsent_.emplace_back(std::move(it->request.line));
                line.resize(line.size() - 2); // CR LF
            } else {
                ++dropped_;
            }
        }
        it = outbox_.erase(it);
    }
    urgentWaiting_ = pacedWaiting_ = 0;
    outputChanged();
}

void TVortex::abortNow()
{
    keepUnsent();
    outbox_.clear();
    aborting_ = true;
    connectDeadline_.reset();
    keepAlivePingAt_.reset();
    capsDeadline_.reset();
    queue(VortexRequest::Kind::Abort);
}

// The engine's clocks: an attempt that takes too long, a silent server, a negotiation left hanging.
// They only queue work (a line, an abort); the reports that follow raise the events.
void TVortex::tick(VortexClock::time_point now)
{
    if (!attached_ || aborting_) return;
    if (connectDeadline_ && now >= *connectDeadline_) {
        endWith(TConnectionEndKind::TimedOut);
        abortNow();
        return;
    }
    if (!connected_) return;
    if (capsDeadline_ && now >= *capsDeadline_) {
        capsDeadline_.reset();
        if (caps_ == Caps::LoggingIn) sendLine("AUTHENTICATE *");
        if (caps_ != Caps::Done) sendLine("CAP END");
        caps_ = Caps::Done;
    }
    if (keepAlivePingAt_) {
        if (now - *keepAlivePingAt_ >= KeepAliveOptions.PingAnswerTimeout) {
            endWith(TConnectionEndKind::LagTimeout);
            abortNow();
        }
    } else if (now - lastReceived_ >= KeepAliveOptions.SilenceBeforePing) {
        sendLine("PING :" + (currentServer_.empty() ? std::string(ProgNameForPing) : currentServer_),
                 Pace::Urgent);
        keepAlivePingAt_ = now;
    }
}

std::optional<VortexClock::time_point> TVortex::timerDue() const
{
    // The link asks after every report: the keep-alive first, the rarer deadlines only when set.
    if (!attached_ || aborting_) return std::nullopt;
    if (!connected_) return connectDeadline_;
    VortexClock::time_point due = keepAlivePingAt_ ? *keepAlivePingAt_ + KeepAliveOptions.PingAnswerTimeout
                                                   : lastReceived_ + KeepAliveOptions.SilenceBeforePing;
    if (connectDeadline_ && *connectDeadline_ < due) due = *connectDeadline_;
    if (capsDeadline_ && *capsDeadline_ < due) due = *capsDeadline_;
    return due;
}

bool TVortex::TakeOutput(VortexRequest& out, VortexClock::time_point now)
{
    outputChanged(); // the clocks below may queue work or start the keep-alive's answer clock
    // The end of time asks for everything at once (the program is closing): no clock runs then.
    const bool everything = now == VortexClock::time_point::max();
    if (!everything) tick(now);
    if (outbox_.empty()) return false;
    const TOutputPacer::Settings& rule = PaceRule();
    if (rule.BytesPerSecond > 0 && phase_ == Phase::Main && !registrationCharged_ && !everything) {
        registrationCharged_ = true;
        for (const auto& [at, bytes] : registrationSent_)
            pacer_.sent(at, rule, bytes);
    }
    const auto take = [&](std::deque<Outgoing>::iterator it) {
        if (it->pace == Pace::Urgent) --urgentWaiting_;
        if (it->pace == Pace::Paced) --pacedWaiting_;
        if (phase_ == Phase::Registration && !everything && it->request.kind == VortexRequest::Kind::Send &&
            registrationSent_.size() < 16)
            registrationSent_.emplace_back(now, it->request.line.size());
        // An urgent line jumps the queue without spending the budget: a server's flood of PINGs must
        // not hold back what the user types.
        if (it->pace == Pace::Paced && !everything) pacer_.sent(now, rule, it->request.line.size());
        out = std::move(it->request);
        outbox_.erase(it);
        return true;
    };
    // An urgent line may pass lines that wait for their turn, never a request of another kind.
    if (urgentWaiting_ > 0)
        for (auto it = outbox_.begin(); it != outbox_.end() && it->request.kind == VortexRequest::Kind::Send;
             ++it)
            if (it->pace == Pace::Urgent) return take(it);
    const Outgoing& front = outbox_.front();
    if (front.pace == Pace::Paced && !everything && PacingOptions.Enabled &&
        !pacer_.mayGo(now, rule, front.request.line.size()))
        return false;
    return take(outbox_.begin());
}

bool TVortex::IsWaiting(const std::function<bool(std::string_view line)>& which) const
{
    return std::any_of(outbox_.begin(), outbox_.end(), [&](const Outgoing& o) {
        const std::string& l = o.request.line;
        return o.request.kind == VortexRequest::Kind::Send && o.pace == Pace::Paced &&
               which(std::string_view(l).substr(0, l.size() - 2));
    });
}

std::optional<VortexClock::time_point> TVortex::OutputDue() const
{
    std::optional<VortexClock::time_point> due = timerDue();
    if (outbox_.empty()) return due;
    const Outgoing& front = outbox_.front();
    // Held back: the front waits for its turn and no urgent line stands before the next request of
    // another kind (one behind it waits too, or the link would be asked again and again for nothing).
    bool urgentFirst = false;
    if (urgentWaiting_ > 0)
        for (auto it = outbox_.begin(); it != outbox_.end() && it->request.kind == VortexRequest::Kind::Send;
             ++it)
            if (it->pace == Pace::Urgent) {
                urgentFirst = true;
                break;
            }
    const bool heldBack = front.pace == Pace::Paced && PacingOptions.Enabled && !urgentFirst;
    // Whatever is not held back may go at once.
    const VortexClock::time_point at =
        heldBack ? pacer_.nextAt(PaceRule(), front.request.line.size()) : VortexClock::time_point{};
    if (!due || at < *due) due = at;
    return due;
}

// ---- calls of the owner ----

void TVortex::Loaded()
{
    if (AuthOptions.UseAuth) {
        queue(VortexRequest::Kind::ListenIdent);
        outputQueued();
    }
    if (AfterStarted) AfterStarted(*this);
}

void TVortex::Connect()
{
    // The lines still waiting were meant for the connection that goes now; the owner may send them on
    // the new one.
    keepUnsent();
    outbox_.clear();
    resetConnectionState();
    lastReceived_ = Clock();
    queue(VortexRequest::Kind::Discard);
    haveSocket_ = true;
    attached_ = false;
    phase_ = Phase::None;
    ++generation_;
    if (BeforeConnect && BeforeConnect(*this, IrcOptions.ServerHost, IrcOptions.ServerPort)) {
        outputQueued();
        return;
    }
    if (IrcOptions.ServerPort.empty()) IrcOptions.ServerPort = "6667";
    if (TrimIrc(IrcOptions.ServerHost).empty()) {
        outputQueued();
        return;
    }
    attached_ = true;
    phase_ = Phase::Registration;
    Outgoing& open = outbox_.emplace_back();
    open.request.kind = VortexRequest::Kind::Open;
    open.request.where = VortexEndpoint{
        IrcOptions.ServerHost,      IrcOptions.ServerPort, SocksOptions.SocksServer, SocksOptions.SocksPort,
        SocksOptions.SocksPassword, IrcOptions.UseTls,     IrcOptions.TlsCaFile};
    connectDeadline_ = Clock() + KeepAliveOptions.ConnectTimeout;
    outputQueued();
}

void TVortex::Disconnect(bool Immediate, const std::string& Reason)
{
    if (BeforeDisconnect && BeforeDisconnect()) return;
    if (Immediate) {
        if (haveSocket_) queue(VortexRequest::Kind::Close);
        if (attached_) endWith(TConnectionEndKind::Asked);
    } else {
        Quit(Reason);
    }
    connected_ = false;
    Channels.Clear();
    outputQueued();
}

void TVortex::Quote(const std::string& Line)
{
    const std::string_view line = OneWireLine(Line);
    if (BeforeQuote && BeforeQuote(*this, std::string(line))) return;
    if (!haveSocket_) return;
    sendLine(line, urgentCommand(line) ? Pace::Urgent : Pace::Paced);
    outputQueued();
}

void TVortex::Quit(const std::string& Reason)
{
    if (BeforeQuit && BeforeQuit(*this, Reason)) return;
    // The server's goodbye (an ERROR line) answers what we asked for.
    if (connected_) endWith(TConnectionEndKind::Asked);
    Quote("QUIT :" + (TrimIrc(Reason).empty() ? IrcOptions.DefaultQuitMessage : Reason));
}

void TVortex::Drop(TConnectionEnd why)
{
    if (!attached_ || aborting_) return;
    if (why.Kind == TConnectionEndKind::None) why.Kind = TConnectionEndKind::Asked;
    end_ = std::move(why);
    abortNow();
    outputQueued();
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

// ---- reports of the link ----

std::string TVortex::IdentReply() const
{
    return wireLine(AuthOptions.Enabled
                        ? "6667, 113 : USERID : " + AuthOptions.System + " : " + AuthOptions.Ident
                        : std::string("6667, 113 : ERROR : NO-USER"));
}

void TVortex::LinkIdentAnswered()
{
    const Reporting r(*this);
    if (SocketAuth) SocketAuth(AuthOptions);
}

void TVortex::LinkConnected(std::string_view localAddress)
{
    const Reporting r(*this);
    if (!attached_) return;
    const auto gen = generation_;
    if (SocketConnect) SocketConnect(*this);
    if (gen != generation_) return;
    outputChanged();
    connected_ = true;
    connectDeadline_.reset();
    // An attempt given up (its time ran out) reports itself made on its way to closed.
    if (aborting_) return;
    lastReceived_ = Clock();
    // Capabilities first: a server that knows them holds the registration until CAP END, one that
    // does not answers with an unknown command and registers us all the same.
    caps_ = Caps::Listing;
    capsDeadline_ = lastReceived_ + KeepAliveOptions.NegotiationTimeout;
    sendLine("CAP LS 302");
    // The user name must be one word that every server takes: a blank would shift USER's parameters,
    // and ircu refuses "doom^guy" and ends the connection.
    // The registration lines pass BeforeQuote by.
    sendLine("USER " + UserNameFromNick(IrcOptions.MyNick) + " " + IrcOptions.UserIdent + " " +
             std::string(localAddress) + " :" + IrcOptions.UserName);
    sendLine("NICK :" + IrcOptions.MyNick);
}

void TVortex::LinkLine(std::string_view line)
{
    const Reporting r(*this);
    if (!attached_ || aborting_) return;
    // Anything at all from the server shows the connection alive. That only puts the keep-alive off,
    // unless a PING of ours was waiting for its answer: then the silence clock starts again.
    lastReceived_ = readAt_ ? *readAt_ : Clock();
    if (keepAlivePingAt_) {
        keepAlivePingAt_.reset();
        outputChanged();
    }
    if (phase_ == Phase::Registration)
        VortexRegistrationPhase::handle(*this, line);
    else if (phase_ == Phase::Main)
        VortexMainPhase::handle(*this, line);
}

void TVortex::LinkReadAt(VortexClock::time_point at)
{
    readAt_ = at;
}

void TVortex::LinkClosed()
{
    const Reporting r(*this);
    if (!attached_) return;
    keepUnsent();
    connected_ = false;
    aborting_ = false;
    connectDeadline_.reset();
    keepAlivePingAt_.reset();
    capsDeadline_.reset();
    // A failure the link saw came before this; a close with no word from anyone was the server's.
    endWith(TConnectionEndKind::ServerClosed);
    if (SocketDisconnect) SocketDisconnect(*this);
}

void TVortex::LinkError(std::uint16_t code)
{
    const Reporting r(*this);
    if (!attached_) return;
    if (SocketError) SocketError(link_, code);
}

void TVortex::LinkFailed(VortexLinkFailure why, std::string_view detail)
{
    if (!attached_) return;
    switch (why) {
    case VortexLinkFailure::Refused:
        endWith(TConnectionEndKind::Refused, std::string(detail));
        break;
    case VortexLinkFailure::HostNotFound:
        endWith(TConnectionEndKind::HostNotFound, std::string(detail));
        break;
    case VortexLinkFailure::TimedOut:
        endWith(TConnectionEndKind::TimedOut, std::string(detail));
        break;
    case VortexLinkFailure::Tls:
        endWith(TConnectionEndKind::Tls, std::string(detail));
        break;
    case VortexLinkFailure::Network:
        endWith(TConnectionEndKind::Network, std::string(detail));
        break;
    }
}

void TVortex::LinkBgException(const std::exception& E, bool& CanClose)
{
    const Reporting r(*this);
    if (SocketBgException) SocketBgException(link_, E, CanClose);
}
