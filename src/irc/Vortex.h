#pragma once
// TVortex: one connection to one IRC server, as an engine without I/O. It takes the link's reports
// (connected, one received line, closed, error), tokenizes each line once, raises events and queues the
// lines it wants sent; the link takes them from the queue (VortexLink.h).
//
// Owning one: the link must outlive the engine, so declare it first.
//     VortexSocket socket;        // Qt adapter, VortexSocket.h
//     TVortex sckIRC{socket};
// Events are empty by default and skipped when empty; a Before... hook cancels only by returning true.

#include "irc/IrcLine.h"
#include "irc/VortexChannels.h"
#include "irc/VortexCommon.h"
#include "irc/VortexLink.h"
#include "irc/VortexPacing.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TIrcOptions {
    std::string ServerHost;
    std::string ServerPort;
    std::string MyNick;   // afterwards the nickname the server confirmed
    std::string UserName; // real-name field of the registration
    std::string UserIdent;
    std::string DefaultQuitMessage;
    bool IgnoreColors = false;
    std::vector<std::string> NotifyList; // kept for the owner; nothing is sent with it
    // TLS to the server, verified against the system's certificates plus those of TlsCaFile (PEM).
    bool UseTls = false;
    std::string TlsCaFile;

    const std::string& GetServerHost() const { return ServerHost; }
    const std::string& GetServerPort() const { return ServerPort; }
    const std::string& GetUserNick() const { return MyNick; }
    const std::string& GetUserName() const { return UserName; }
    const std::string& GetUserIdent() const { return UserIdent; }
    void SetServerHost(std::string v) { ServerHost = std::move(v); }
    void SetServerPort(std::string v) { ServerPort = std::move(v); }
    void SetUserNick(std::string v) { MyNick = std::move(v); }
    void SetUserName(std::string v) { UserName = std::move(v); }
    void SetUserIdent(std::string v) { UserIdent = std::move(v); }
};

struct TCtcpOptions {
    std::string VersionReply;
    std::string TimeReply; // empty: the local time of day
    std::string FingerReply;
    std::string PingReply;    // stored, never read
    bool ReplyOnPing = false; // stored, never read
    bool AnswerCtcps = false; // off: queries other than ACTION and DCC are dropped
    std::string ClientInfoReply;

    const std::string& GetVersionInfo() const { return VersionReply; }
    const std::string& GetTimeReply() const { return TimeReply; }
    const std::string& GetFingerReply() const { return FingerReply; }
    const std::string& GetPingReply() const { return PingReply; }
};

enum class TSocksAuthentication { socksNoAuthentication, socksAuthenticateUsercode };

struct TSocksOptions {
    std::string SocksLevel;
    std::string SocksPort;
    std::string SocksServer; // empty: no proxy
    std::string SocksPassword;
    std::string SocksUserCode;
    TSocksAuthentication SocksAuthentication = TSocksAuthentication::socksNoAuthentication;
};

// Account login (SASL PLAIN) during registration; an empty account logs in to nothing. The password
// goes out only inside the login line, which passes BeforeQuote by: no hook or event ever sees it.
struct TSaslOptions {
    std::string Account;
    std::string Password;
};

// The connection's upkeep. A connection that says nothing for a while is asked with a PING of our
// own; one that then stays silent is taken for dead, as is an attempt that is not made in time.
struct TKeepAliveOptions {
    std::chrono::milliseconds ConnectTimeout{30000}; // the TCP connection (and TLS) made
    std::chrono::milliseconds SilenceBeforePing{60000};
    std::chrono::milliseconds PingAnswerTimeout{60000};
    // A server that offers capabilities and then never ends the negotiation or the login: CAP END.
    std::chrono::milliseconds NegotiationTimeout{15000};
};

// Lines go out at the pace servers' flood rules allow (VortexPacing.h); PONG and QUIT go first and
// spend nothing of it.
struct TPacingOptions {
    bool Enabled = true;
    // Servers that count commands.
    TOutputPacer::Settings Rate;
    // ircu (its 004 names a version "u2..."): 2 s plus 1 s per 120 bytes of each line, read while
    // less than 10 s are owed.
    TOutputPacer::Settings ReadCostRate{.Interval = std::chrono::milliseconds(2000),
                                        .BytesPerSecond = 120,
                                        .Credit = std::chrono::milliseconds(8000)};
    // A server that announces PENALTY in its 005 (irc2; not ngircd, which announces it and charges per
    // command): 1 s plus 1 s per 100 bytes, plus 1 s per target, read while less than 10 s are owed.
    TOutputPacer::Settings PenaltyRate{.Interval = std::chrono::milliseconds(2000),
                                       .BytesPerSecond = 100,
                                       .Credit = std::chrono::milliseconds(8000)};
    // Lines waiting beyond this many are dropped (and counted): nothing a user does comes near it.
    std::size_t MaxQueued = 2000;
    // Automatic answers to CTCP queries: one per sender per window, and a few in all.
    std::chrono::milliseconds ReplyWindow{30000};
    std::size_t RepliesPerWindow = 5;
};

// Why the last connection ended, or its attempt failed, as data for the owner to put in words.
enum class TConnectionEndKind {
    None,         // not ended, or no reason known
    Asked,        // the owner ended it (Quit, Disconnect, Drop without a reason of its own)
    Refused,      // nothing listens there
    HostNotFound, // the server's name has no address
    TimedOut,     // the attempt got no answer in time
    Tls,          // the TLS handshake or the certificate check failed; Detail names the problem
    Network,      // the network broke the connection
    ServerClosed, // the server closed it without saying why
    ServerError,  // the server's ERROR line; Detail is its text
    Killed,       // a KILL of our nickname; Detail is who and why
    LagTimeout,   // the server stopped answering
    NickRefused,  // no nickname was accepted; Detail is the server's text
};
struct TConnectionEnd {
    TConnectionEndKind Kind = TConnectionEndKind::None;
    std::string Detail;
    bool operator==(const TConnectionEnd&) const = default;
};

struct TAuthOptions {
    std::string System;   // operating-system field of ident replies
    std::string Ident;    // user id of ident replies
    bool UseAuth = false; // start the ident listener when loaded
    bool Enabled = false; // answer with a user id rather than an error
};

class TVortex;

// Veto hooks: exactly true cancels.
using TBeforeQuote = std::function<bool(TVortex& Sender, const std::string& raw)>;
using TBeforeConnect =
    std::function<bool(TVortex& Sender, const std::string& Ircserver, const std::string& Ircport)>;
using TBeforeDisconnect = std::function<bool()>;
using TBeforeQuit = std::function<bool(TVortex& Sender, const std::string& Reason)>;
using TBeforeJoin = std::function<bool(TVortex& Sender, const std::string& Channelname)>;
using TBeforeTopic =
    std::function<bool(TVortex& Sender, const std::string& Channelname, const std::string& Topic)>;
using TBeforePart =
    std::function<bool(TVortex& Sender, const std::string& Channelname, const std::string& Reason)>;
using TBeforePrivmsg =
    std::function<bool(TVortex& Sender, const std::string& Destination, const std::string& Content)>;
using TBeforeNickChange =
    std::function<bool(TVortex& Sender, const std::string& Oldnick, const std::string& Newnick)>;
using TBeforeNotice =
    std::function<bool(TVortex& Sender, const std::string& Destination, const std::string& Content)>;
using TBeforeMode =
    std::function<bool(TVortex& Sender, const std::string& Destination, const std::string& Mode)>;

using TAfterPrivmsg =
    std::function<void(TVortex& Sender, const std::string& Destination, const std::string& Content)>;
using TAfterJoined = std::function<void(TVortex& Sender, const std::string& Channelname)>;
using TAfterParted = std::function<void(TVortex& Sender, const std::string& Channelname)>;
using TAfterKicked = std::function<void(TVortex& Sender, const std::string& Nickname,
                                        const std::string& ChannelName, const std::string& Reason)>;
using TAfterNickChanged =
    std::function<void(TVortex& Sender, const std::string& Oldnick, const std::string& Newnick)>;
using TStartEvent = std::function<void(TVortex& Sender)>;
using TAfterServerPing = std::function<void(TVortex& Sender)>;

using TOnUserInvite =
    std::function<void(TVortex& Sender, const std::string& NickName, const std::string& ChannelName)>;
using TOnUserNickChange =
    std::function<void(TVortex& Sender, const std::string& Oldnick, const std::string& Newnick)>;
using TOnUserCtcp = std::function<void(TVortex& Sender, const std::string& Nickname,
                                       const std::string& Command, const std::string& Destination)>;
using TOnUserJoin = std::function<void(TVortex& Sender, const std::string& Nickname,
                                       const std::string& Hostname, const std::string& ChannelName)>;
using TOnUserPart =
    std::function<void(TVortex& Sender, const std::string& Nickname, const std::string& Hostname,
                       const std::string& Channelname, const std::string& Reason)>;
using TOnUserQuit = std::function<void(TVortex& Sender, const std::string& Nickname, const std::string& User,
                                       const std::string& Host, const std::string& Reason)>;
using TOnUserKick =
    std::function<void(TVortex& Sender, const std::string& KickedUser, const std::string& Kicker,
                       const std::string& ChannelName, const std::string& Reason)>;
using TOnUserTopic = std::function<void(TVortex& Sender, const std::string& ChannelName,
                                        const std::string& Nickname, const std::string& Topic)>;
using TServerError = std::function<void(TVortex& Sender, const std::string& ErrorString)>;
using TOnChannelmsg =
    std::function<void(TVortex& Sender, const std::string& Channelname, const std::string& Content,
                       const std::string& Nickname, const std::string& Ident, const std::string& Mask)>;
using TIrcAction = std::function<void(TVortex& Sender, const std::string& NickName,
                                      const std::string& Content, const std::string& Destination)>;
using TOnPrivmsg = std::function<void(TVortex& Sender, const std::string& Nickname, const std::string& Ident,
                                      const std::string& Mask, const std::string& Content)>;
using TOnNotice =
    std::function<void(TVortex& Sender, const std::string& NickName, const std::string& Content)>;
// The same notice with the target it was sent to: our nickname, or a channel all its members got.
using TOnNoticeTo = std::function<void(TVortex& Sender, const std::string& NickName,
                                       const std::string& Destination, const std::string& Content)>;
using TOnCannotJoin =
    std::function<void(TVortex& Sender, const std::string& Servername, const std::string& Channel,
                       const std::string& Nick, const std::string& Reason)>;
using TOnNickInUse = std::function<void(TVortex& Sender, const std::string& Nickname)>;
// A refused nickname (431, 432, 433, 436, 437) with the server's reason, in both phases.
using TOnNickRefused =
    std::function<void(TVortex& Sender, const std::string& Nickname, int Reply, const std::string& Reason)>;
// The account login's outcome: logged in as Account, or not, with the server's reason.
using TOnSaslLogin = std::function<void(TVortex& Sender, bool LoggedIn, const std::string& Account,
                                        const std::string& Reason)>;
// A join with extended-join: the account ("*" for none) and realname came with it.
using TOnUserExtendedJoin = std::function<void(TVortex& Sender, const std::string& Nickname,
                                               const std::string& Hostname, const std::string& ChannelName,
                                               const std::string& Account, const std::string& RealName)>;
using TOnNoSuchNick = std::function<void(TVortex& Sender, const std::string& Value)>;
using TOnNotifyResult = std::function<void(TVortex& Sender, const std::string& NotifyUsers)>;
using TOnNamesList = std::function<void(TVortex& Sender, const std::string& Commanicks,
                                        const std::string& ChannelName, bool endofnames)>;
using TOnWhoisDisplay = std::function<void(TVortex& Sender, const std::string& Info, bool EndOfWhois)>;
using TOnChannelList = std::function<void(TVortex& Sender, const std::string& ChannelName,
                                          const std::string& Topic, std::int32_t Users, bool EndOfList)>;
using TOnModeChange =
    std::function<void(TVortex& Sender, const std::string& Nickname, const std::string& Destination,
                       const std::string& Mode, const std::string& Parameter)>;
using TOnMotdDisplay = std::function<void(TVortex& Sender, const std::string& Line, bool EndOfMotd)>;
using TOnWhoList = std::function<void(
    TVortex& Sender, const std::string& ChannelName, const std::string& Nickname, const std::string& Username,
    const std::string& Hostname, const std::string& Name, const std::string& Servername,
    const std::string& status, const std::string& other, bool EndOfWho)>;
using TOnServerMessage = std::function<void(TVortex& Sender, const std::string& Command)>;
using TDccGet =
    std::function<void(TVortex& Sender, const std::string& Nickname, const std::string& Port,
                       const std::string& Address, const std::string& Filename, const std::string& Filesize)>;
using TDccGetResume =
    std::function<void(TVortex& Sender, const std::string& Nickname, const std::string& Filename,
                       const std::string& Port, const std::string& Position)>;
using TDccChatIncoming = std::function<void(TVortex& Sender, const std::string& Nickname,
                                            const std::string& Port, const std::string& Address)>;

using TAuthConnected = std::function<void(TAuthOptions& Sender)>;
using TAfterDisconnect = std::function<void(TVortex& Sender)>;
using TAfterConnect = std::function<void(TVortex& Sender)>;
using TOnError = std::function<void(VortexLink& Sender, std::uint16_t Error)>;
using TBGException = std::function<void(VortexLink& Sender, const std::exception& E, bool& CanClose)>;

// The reply numbers the main phase acts on (324 stands twice, as it always has).
inline constexpr int NumericReplies[38] = {324, 329, 301, 311, 312, 313, 317, 318, 319, 401, 433, 303, 315,
                                           352, 332, 333, 353, 366, 321, 322, 323, 324, 250, 251, 252, 253,
                                           254, 255, 265, 266, 373, 372, 375, 376, 471, 473, 474, 475};

class TVortex final : public VortexLinkListener {
public:
    explicit TVortex(VortexLink& link);
    ~TVortex();
    TVortex(const TVortex&) = delete;
    TVortex& operator=(const TVortex&) = delete;

    // Options: plain values, written by assignment.
    TIrcOptions IrcOptions;
    TCtcpOptions CtcpOptions;
    TSocksOptions SocksOptions;
    TAuthOptions AuthOptions;
    TSaslOptions SaslOptions;
    TKeepAliveOptions KeepAliveOptions;
    TPacingOptions PacingOptions;
    // The time the engine stamps received lines with; tests give their own clock. The times the link
    // passes to TakeOutput should come from the same clock.
    std::function<VortexClock::time_point()> Clock = [] { return VortexClock::now(); };
    // When the line being handled arrived: the link's time of its read when it tells it, otherwise
    // Clock() as the line came. A burst of lines costs no clock reading per line.
    VortexClock::time_point LineArrived() const { return lastReceived_; }

    // Joined channels; the owner empties it when the connection closes.
    TChannelList Channels;

    const std::string& GetCurrentServer() const { return currentServer_; }
    // The server's software as its 004 names it ("2.11.2p3", "u2.10.12.10", "ngircd-26.1").
    const std::string& ServerVersion() const { return serverVersion_; }
    // The pace this server's rules ask for, from what it told about itself.
    const TOutputPacer::Settings& PaceRule() const;
    bool IsConnected() const { return connected_; }
    bool InMainPhase() const { return phase_ == Phase::Main; }
    // Why the current or last connection ended; None while it lasts.
    const TConnectionEnd& ConnectionEnd() const { return end_; }
    // The capabilities the server offered (CAP LS, as it wrote them) and those it granted us.
    const std::string& OfferedCaps() const { return capsOffered_; }
    bool HasCap(std::string_view name) const;
    // Lines dropped because MaxQueued were waiting.
    std::size_t DroppedOutput() const { return dropped_; }
    // The lines (without CR LF) that waited for their turn when their connection ended, oldest first:
    // the owner decides what is sent again on the next connection and what is reported as not sent.
    // PONG, QUIT and our PING are not among them; nor are lines the owner took before.
    std::vector<std::string> TakeUnsent() { return std::exchange(unsent_, {}); }

    // Call once the owner has set its stored values: starts the ident listener when UseAuth is on,
    // then raises AfterStarted.
    void Loaded();

    void Connect();
    void Disconnect(bool Immediate, const std::string& Reason);
    void Quote(const std::string& Line); // one line: cut at CR, LF or NUL and at 510 bytes
    void Quit(const std::string& Reason);
    // Ends the connection at once, whatever is still queued, with a reason of the owner's (for the
    // owner's own report); SocketDisconnect follows.
    void Drop(TConnectionEnd why);

    void PrivateMessage(const std::string& Destination, const std::string& Content);
    void Notice(const std::string& Destination, const std::string& Content);
    void Action(const std::string& Destination, const std::string& Text);
    void Who(const std::string& Mask);
    void Join(const std::string& Channel, const std::string& Key = {});
    void NickChange(const std::string& NewNick);
    void CtcpReply(const std::string& Nickname, const std::string& Text);

    // Reports from the link (VortexLinkListener).
    void LinkConnected(std::string_view localAddress) override;
    void LinkLine(std::string_view line) override;
    void LinkReadAt(VortexClock::time_point at) override;
    void LinkClosed() override;
    void LinkError(std::uint16_t code) override;
    void LinkFailed(VortexLinkFailure why, std::string_view detail) override;
    void LinkBgException(const std::exception& E, bool& CanClose) override;
    std::string IdentReply() const override;
    void LinkIdentAnswered() override; // raises SocketAuth

    // The output queue, as the link takes it.
    bool TakeOutput(VortexRequest& out, VortexClock::time_point now) override;
    std::optional<VortexClock::time_point> OutputDue() const override;
    std::optional<std::uint64_t> OutputEpoch() const override { return outputEpoch_; }
    std::size_t QueuedOutput() const { return outbox_.size(); }
    // Whether a line that `which` picks (given without CR LF) still waits for its turn.
    bool IsWaiting(const std::function<bool(std::string_view line)>& which) const;

    VortexLink& Link() { return link_; }

    // Veto hooks.
    TBeforeQuote BeforeQuote;
    TBeforeConnect BeforeConnect;
    TBeforeDisconnect BeforeDisconnect;
    TBeforeQuit BeforeQuit;
    TBeforeJoin BeforeJoin;
    TBeforeTopic BeforeTopic; // stored, never consulted
    TBeforePart BeforePart;   // stored, never consulted
    TBeforePrivmsg BeforePrivateMessage;
    TBeforeNickChange BeforeNickChange; // consulted when the server reports a nick change
    TBeforeNotice BeforeNotice;
    TBeforeMode BeforeMode; // stored, never consulted

    // Notifications.
    TAfterPrivmsg AfterPrivateMessage; // stored, never raised
    TAfterJoined AfterJoined;
    TAfterParted AfterParted;
    TAfterKicked AfterKicked;
    TAfterNickChanged AfterNickChanged;
    TStartEvent AfterStarted;
    TAfterServerPing AfterServerPing;

    // Message events.
    TOnUserInvite OnUserInvite;
    TOnUserNickChange OnUserNickChange;
    TOnUserCtcp OnUserCtcp;
    TOnUserJoin OnUserJoin;
    TOnUserPart OnUserPart;
    TOnUserQuit OnUserQuit;
    TOnUserKick OnUserKick;
    TOnUserTopic OnUserTopic;
    TServerError OnServerError;
    TOnChannelmsg OnMessageChannel;
    TIrcAction OnMessageAction;
    TOnPrivmsg OnMessagePrivate;
    TOnNotice OnMessageNotice;
    TOnNoticeTo OnMessageNoticeTo; // main phase, after OnMessageNotice
    TOnCannotJoin OnIRCCannotJoin;
    TOnNickInUse OnIRCNickInUse;
    TOnNickRefused OnIRCNickRefused;
    TOnSaslLogin OnSaslLogin;
    TOnUserExtendedJoin OnUserExtendedJoin;
    TOnNoSuchNick OnIRCNoSuchNickChannel;
    TOnNotifyResult OnIRCNotify;
    TOnNamesList OnIRCNames;
    TOnWhoisDisplay OnIRCWhois;
    TOnChannelList OnIRCList;
    TOnModeChange OnIRCMode;
    TOnMotdDisplay OnIRCMotd;
    TOnWhoList OnIRCWho;
    TOnServerMessage OnServerQuote;
    TDccGet OnDccFileGet;
    TDccGetResume OnDccFileGetResume;
    TDccChatIncoming OnDccChat;

    // Socket events.
    TAuthConnected SocketAuth;
    TAfterDisconnect SocketDisconnect;
    TAfterConnect SocketConnect;
    TOnError SocketError;
    TBGException SocketBgException;

private:
    // The phases' handlers live in their own files and reach the engine's state through these.
    friend struct VortexRegistrationPhase;
    friend struct VortexMainPhase;
    friend struct VortexCaps;
    friend struct VortexCtcp;
    friend struct VortexEnds;

    enum class Phase { None, Registration, Main };
    // Capability negotiation: CAP LS sent, its (possibly several) answer lines being read; REQ sent;
    // the login under way; over (CAP END sent, or the server took no part).
    enum class Caps { Off, Listing, Requesting, LoggingIn, Done };
    // How a line waits: registration lines go at once and count for nothing (servers pace registered
    // clients); PONG, QUIT and our keep-alive PING go ahead of waiting lines; the rest keep the pace.
    enum class Pace { Direct, Urgent, Paced };
    struct Outgoing {
        VortexRequest request;
        Pace pace = Pace::Direct;
    };

    // Marks the engine as handling a report for as long as it lives, exceptions included.
    struct Reporting {
        TVortex& irc;
        explicit Reporting(TVortex& i) : irc(i) { ++irc.reporting_; }
        ~Reporting() { --irc.reporting_; }
    };

    // One received line: its record and the texts its events take, in buffers that the outermost
    // report keeps from line to line, so a line costs no allocation once they have grown.
    struct Received {
        std::string stripped; // the line without colour codes, when they are ignored
        std::string L;        // the line as its handlers read it; the record points into it
        IrcLine line;
        std::string P, A, B, T, nick;
        int reply = 0;
    };

    bool isOwnNick(std::string_view nick) const;
    // irc2 2.11 writes its server id into each WHO reply.
    bool serverIdInWho() const { return serverVersion_.starts_with("2.11"); }
    void queue(VortexRequest::Kind kind, std::string line = {}, Pace pace = Pace::Direct);
    // Queued as one wire line, CR LF added; BeforeQuote not asked.
    void sendLine(std::string_view line, Pace pace = Pace::Direct);
    void outputQueued();                     // tells the link, unless a report is being handled
    void outputChanged() { ++outputEpoch_; } // queued work, or a deadline that may have come sooner
    // The first reason known is kept: an ERROR after a KILL does not hide the KILL.
    void endWith(TConnectionEndKind kind, std::string detail = {});
    void abortNow(); // everything waiting goes, then the connection
    // The connection's waiting lines leave the queue; the paced ones are kept for TakeUnsent.
    void keepUnsent();
    void tick(VortexClock::time_point now);
    std::optional<VortexClock::time_point> timerDue() const;
    void resetConnectionState();

    VortexLink& link_;
    std::string currentServer_;
    std::string serverVersion_;
    bool serverPenalty_ = false; // its 005 announced PENALTY
    bool connected_ = false;
    bool haveSocket_ = false; // the first Connect makes one
    bool attached_ = false;   // the current connection's reports reach the engine
    bool aborting_ = false;
    // The clocks, beside the flags they are read with: the link asks for the next deadline after every
    // report.
    std::optional<VortexClock::time_point> connectDeadline_;
    VortexClock::time_point lastReceived_{};
    std::optional<VortexClock::time_point> readAt_; // the link's time of its last read, once it says
    std::optional<VortexClock::time_point> keepAlivePingAt_;
    std::optional<VortexClock::time_point> capsDeadline_;
    Phase phase_ = Phase::None;
    std::uint64_t generation_ = 0; // one per Connect, so a handler that reconnects is noticed
    int reporting_ = 0;            // reports being handled, nested ones counted
    Received kept_;
    std::deque<Outgoing> outbox_;
    std::vector<std::string> unsent_;
    std::uint64_t outputEpoch_ = 0;
    std::size_t urgentWaiting_ = 0;
    std::size_t pacedWaiting_ = 0;
    std::size_t dropped_ = 0;
    TOutputPacer pacer_;
    // What registration sent, and when: a server that charges for length charges these too, and which
    // one it is shows only in its 004 and 005, after they went.
    std::vector<std::pair<VortexClock::time_point, std::size_t>> registrationSent_;
    bool registrationCharged_ = false;
    TReplyBudget ctcpBudget_{std::chrono::milliseconds(30000), 5};

    TConnectionEnd end_;

    Caps caps_ = Caps::Off;
    std::string capsOffered_;
    std::vector<std::string> capsEnabled_;
    std::string loggedInAs_; // the account of a 900 reply
};
