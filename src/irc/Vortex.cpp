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

// ---- the output queue ----

void TVortex::queue(VortexRequest::Kind kind, std::string line)
{
    VortexRequest& r = outbox_.emplace_back();
    r.kind = kind;
    r.line = std::move(line);
}

void TVortex::sendLine(std::string_view line)
{
    queue(VortexRequest::Kind::Send, wireLine(line));
}

void TVortex::outputQueued()
{
    // Inside a report the link takes the queue once the report is over; telling it now could put a
    // line on the wire, or run the link's own handling, in the middle of the engine's.
    if (reporting_ == 0 && !outbox_.empty()) link_.outputWaiting();
}

bool TVortex::TakeOutput(VortexRequest& out, VortexClock::time_point)
{
    if (outbox_.empty()) return false;
    out = std::move(outbox_.front());
    outbox_.pop_front();
    return true;
}

std::optional<VortexClock::time_point> TVortex::OutputDue() const
{
    // Nothing is held back yet: whatever waits may go at once.
    if (outbox_.empty()) return std::nullopt;
    return VortexClock::time_point{};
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
    // The lines still waiting were meant for the connection that goes now.
    outbox_.clear();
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
    VortexRequest& open = outbox_.emplace_back();
    open.kind = VortexRequest::Kind::Open;
    open.where = VortexEndpoint{IrcOptions.ServerHost, IrcOptions.ServerPort, SocksOptions.SocksServer,
                                SocksOptions.SocksPort, SocksOptions.SocksPassword};
    outputQueued();
}

void TVortex::Disconnect(bool Immediate, const std::string& Reason)
{
    if (BeforeDisconnect && BeforeDisconnect()) return;
    if (Immediate) {
        if (haveSocket_) queue(VortexRequest::Kind::Close);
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
    sendLine(line);
    outputQueued();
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
    connected_ = true;
    // The user name must stay one word: a blank in the nickname would shift USER's parameters and the
    // server would never complete the registration, even after the backup nickname.
    std::string user = LowerCase(IrcOptions.MyNick);
    std::replace(user.begin(), user.end(), ' ', '_');
    // The registration lines pass BeforeQuote by.
    sendLine("USER " + user + " " + IrcOptions.UserIdent + " " + std::string(localAddress) + " :" +
             IrcOptions.UserName);
    sendLine("NICK :" + IrcOptions.MyNick);
}

void TVortex::LinkLine(std::string_view line)
{
    const Reporting r(*this);
    if (!attached_) return;
    if (phase_ == Phase::Registration)
        VortexRegistrationPhase::handle(*this, line);
    else if (phase_ == Phase::Main)
        VortexMainPhase::handle(*this, line);
}

void TVortex::LinkClosed()
{
    const Reporting r(*this);
    if (!attached_) return;
    connected_ = false;
    if (SocketDisconnect) SocketDisconnect(*this);
}

void TVortex::LinkError(std::uint16_t code)
{
    const Reporting r(*this);
    if (!attached_) return;
    if (SocketError) SocketError(link_, code);
}

void TVortex::LinkBgException(const std::exception& E, bool& CanClose)
{
    const Reporting r(*this);
    if (SocketBgException) SocketBgException(link_, E, CanClose);
}
