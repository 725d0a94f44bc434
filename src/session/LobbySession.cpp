/*
 * Runs one IRC connection from the user's choice to connect through drops, pauses and new
 * attempts, and turns the engine's callbacks into Qt signals. An attempt passes through
 * withPassword, which may wait for the secret store, to startAttempt, which copies target and
 * settings into the engine. When the socket goes, connectionEnded decides whether to start the
 * reconnect timer, and that timer's state settles whether unsent lines are held or reported as not
 * sent. Held lines leave once the lobby is joined again. The steps share automatic_, registered_
 * and closing_, so the order of their changes matters.
 */
#include "session/LobbySession.h"

#include "irc/VortexSocket.h"
#include "lobby/Globals.h"
#include "platform/Folders.h"
#include "platform/HandlerGuard.h"
#include "platform/SecretStore.h"
#include "platform/TextBytes.h"
#include "session/ConnectionWords.h"
#include "session/UnsentLines.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

#ifndef KESTRUNE_DEFAULT_SERVER
// Used when the build defines no server of its own; startAttempt replaces it with the target's
// host.
#define KESTRUNE_DEFAULT_SERVER "localhost"
#endif

namespace {
// The connection as the session runs it (attempts, ends, coming back, the login's password source)
// and changes of the settings; never a secret. Off unless asked for (--debug, QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcSession, "kestrune.session", QtWarningMsg)
} // namespace

// Members are built in the order the header declares them, so ownSocket_ exists before link_ binds
// to it and irc_ takes link_. A link passed in is not owned and has to outlive the session.
TLobbySession::TLobbySession(TSessionFolders folders, THandlerGuard& guard, VortexLink* link, QObject* parent)
    : QObject(parent), folders_(std::move(folders)), guard_(guard),
      ownSocket_(link == nullptr ? std::make_unique<VortexSocket>() : nullptr),
      link_(link != nullptr ? *link : *ownSocket_), irc_(link_)
{
    // The path is made absolute, so a later change of the working directory does not move it. A
    // file named as /home/u/set/a.ini makes /home/u/set/ the settings folder, whatever
    // folders_.settings held before.
    if (!folders_.settingsFile.isEmpty()) {
        const QFileInfo file(folders_.settingsFile);
        folders_.settingsFile = file.absoluteFilePath();
        folders_.settings = file.absolutePath() + QLatin1Char('/');
    } else if (folders_.settings.isEmpty()) {
        folders_.settings = SettingsFolderFor(folders_.program);
    }
    configureComponent();
    subscribe();
    // The three timers fire once per start; the code that works out the next moment has to start
    // them again.
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] { guard_.run([this] { reconnectNow(); }); });
    autoTimer_.setSingleShot(true);
    connect(&autoTimer_, &QTimer::timeout, this, [this] { guard_.run([this] { drainAutomated(); }); });
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] {
        guard_.run([this] {
            // take() uses up the joins even when the WHO below cannot go. If the timer fired too
            // early it returns nothing and keeps them, and armLobbyRefresh sets the timer for what
            // remains.
            const std::string mask = refresh_.take(VortexClock::now(), std::string(LobbyChannel));
            if (!mask.empty() && irc_.IsConnected() && irc_.InMainPhase()) irc_.Who(mask);
            armLobbyRefresh();
        });
    });
}

TLobbySession::~TLobbySession()
{
    setAccountPassword({});
}

// The portable case returns the program folder as it stands; the other two get a wads/ folder
// below their base, which is created before its name is handed out.
QString TLobbySession::downloadFolder() const
{
    QString folder;
    if (!folders_.settingsFile.isEmpty())
        folder = folders_.settings + QStringLiteral("wads/");
    else if (ProgramFolderTakesSettings(folders_.program))
        return folders_.program;
    else
        folder = (folders_.data.isEmpty() ? UserDataFolder() : folders_.data) + QStringLiteral("wads/");
    // A folder that is not there has no short form, and would load as no folder at all.
    QDir().mkpath(folder);
    return folder;
}

QString TLobbySession::settingsFileName() const
{
    // The settings folder ends in a separator in both cases above, so the name is simply appended.
    if (!folders_.settingsFile.isEmpty()) return folders_.settingsFile;
    return folders_.settings + FromBytes(ProgName) + QStringLiteral(".ini");
}

std::string TLobbySession::getWadSettingsFile() const
{
    if (!folders_.settingsFile.isEmpty()) return ToBytes(folders_.settingsFile);
    return std::string(ProgName) + ".ini";
}

// Sets the engine's starting values once, from the constructor. Nickname, host and port are
// placeholders until startAttempt writes the target's own.
void TLobbySession::configureComponent()
{
    TVortex& c = irc_;
    c.IrcOptions.ServerHost = KESTRUNE_DEFAULT_SERVER;
    c.IrcOptions.ServerPort = std::to_string(IRCDefaultPort);
    c.IrcOptions.UserName = std::string(ProgName);
    c.IrcOptions.UserIdent = "kestrune";
    c.IrcOptions.MyNick = "kestrune";
    c.IrcOptions.IgnoreColors = true;
    c.IrcOptions.DefaultQuitMessage = "Kestrune, a lobby-driven client and launcher for Chocolate-Doom";
    c.CtcpOptions.VersionReply = "kestrune";
    c.CtcpOptions.TimeReply = "kestrune";
    c.CtcpOptions.FingerReply = "kestrune";
    c.CtcpOptions.PingReply = "kestrune";
    c.CtcpOptions.ReplyOnPing = true;
    c.CtcpOptions.AnswerCtcps = false;
    c.SocksOptions.SocksAuthentication = TSocksAuthentication::socksNoAuthentication;
    c.AuthOptions.System = "WINDOWS";
    c.AuthOptions.Ident = "kestrune";
    c.AuthOptions.UseAuth = false;
    c.AuthOptions.Enabled = false;
    // A server gone silent is asked after a minute and given up a minute later.
    c.KeepAliveOptions.SilenceBeforePing = std::chrono::seconds(60);
    c.KeepAliveOptions.PingAnswerTimeout = std::chrono::seconds(60);
}

// The account doomer is kept under irc-account/doomer. A changed prefix would leave passwords
// saved earlier out of reach.
QString TLobbySession::SecretKeyFor(const std::string& account)
{
    return QStringLiteral("irc-account/") + FromBytes(account);
}

void TLobbySession::setSettings(const TSettings& settings)
{
    if (settings == settings_) return;
    // Stored before the signal, so a slot calling settings() reads the new values. A slot that
    // sets the same values again ends at the comparison above, which keeps it from looping.
    settings_ = settings;
    qCDebug(lcSession) << "settings changed";
    emit settingsChanged();
}

// An empty password means not known: with an account set, the next attempt goes to the secret
// store or asks the user again.
void TLobbySession::setAccountPassword(std::string password)
{
    // The old one is overwritten before its memory goes.
    std::fill(password_.begin(), password_.end(), '\0');
    password_ = std::move(password);
}

// A choice by the user starts over: the pending attempt is cancelled and the policy forgets
// earlier drops. target_ is stored before the password is sought, because startAttempt reads it
// only when it runs.
void TLobbySession::connectTo(TConnectTarget target)
{
    reconnectTimer_.stop();
    policy_.reset();
    automatic_ = false;
    target_ = std::move(target);
    qCDebug(lcSession).noquote() << QStringLiteral("connect to %1 port %2%3 as %4")
                                        .arg(FromBytes(target_.host), FromBytes(target_.port),
                                             target_.tls ? QStringLiteral(" with TLS") : QString(),
                                             FromBytes(target_.nickname));
    withPassword([this] { startAttempt(); });
}

bool TLobbySession::stopReconnecting()
{
    // Read before the stop, after which isActive() would be false.
    const bool waiting = reconnectTimer_.isActive();
    reconnectTimer_.stop();
    policy_.reset();
    // An attempt of our own still on its way ends too.
    const bool underWay = automatic_ && !registered_ && !waiting;
    // Cleared ahead of Disconnect, so that connectionEnded, should it run from there, does not
    // take this for an attempt of our own that failed. A connection already registered is left up,
    // and the result is then false.
    automatic_ = false;
    if (underWay) irc_.Disconnect(true, "");
    // No connection is coming back for what waited.
    if (waiting || underWay) giveUpLate();
    return waiting || underWay;
}

// Sorts the lines by fate and reports them after the loop, when late_ is complete. Coming back, a
// line fit to go late is held; otherwise it counts as not sent. A line to be forgotten disappears
// without a signal.
void TLobbySession::takeUnsent(std::vector<std::string> lines, bool comingBack)
{
    std::vector<std::string> held, notSent;
    for (std::string& line : lines) {
        switch (UnsentFate(ReadUnsentLine(line))) {
        case TUnsentFate::SendLate:
            (comingBack ? held : notSent).push_back(line);
            // The copy above comes first, since this move empties the line.
            if (comingBack) late_.push_back(std::move(line));
            break;
        case TUnsentFate::NotSent:
            notSent.push_back(std::move(line));
            break;
        case TUnsentFate::Forget:
            break;
        }
    }
    if (!held.empty()) deliver([&] { emit LinesHeld(held); });
    for (const std::string& line : notSent)
        deliver([&] { emit NotSent(line); });
}

// late_ is emptied before the loop, so a slot that leads back here or to giveUpLate finds nothing
// to send or report a second time.
void TLobbySession::sendLate()
{
    // In the order they were written, ahead of what the lobby's join asks by itself.
    for (const std::string& line : std::exchange(late_, {})) {
        irc_.Quote(line);
        deliver([&] { emit SentLate(line); });
    }
}

void TLobbySession::giveUpLate()
{
    for (const std::string& line : std::exchange(late_, {}))
        deliver([&] { emit NotSent(line); });
}

// Runs next at once when there is no account or the password is known, otherwise after the store
// or the user has answered. next is taken by value because the store's answer may come after this
// call has returned.
void TLobbySession::withPassword(const std::function<void()> next)
{
    const std::string account = settings_.Connection.AccountName;
    if (account.empty() || !password_.empty()) {
        next();
        return;
    }
    // One question at a time: this call's next is dropped and the earlier one runs. For connectTo
    // that still reaches the newest server, as startAttempt reads target_ then.
    if (waitingForPassword_) return;
    const auto ask = [this, next, account](const QString& why) {
        const std::optional<std::string> typed =
            AskPassword ? AskPassword(FromBytes(account), why) : std::nullopt;
        // An empty answer counts as none. Either way next() follows, so a missing password does
        // not hold up the connection.
        if (typed && !typed->empty())
            password_ = *typed;
        else
            emit ConnectionNote(
                QStringLiteral("*** No password was given for the account %1: connecting without "
                               "logging in.")
                    .arg(FromBytes(account)));
        next();
    };
    if (secrets_ == nullptr) {
        ask(QStringLiteral("No secret store is set up, so the password is not kept; it is asked for at each "
                           "start and not saved."));
        return;
    }
    waitingForPassword_ = true;
    // The session may be gone when the store answers, so the callback checks this pointer before
    // touching a member.
    const QPointer<TLobbySession> self(this);
    secrets_->read(SecretKeyFor(account), [self, next, ask, account](const SecretStore::Result& r) {
        if (self.isNull()) return;
        // Cleared before the check for closing and before next() runs; left set, it would block
        // later calls that need the password.
        self->waitingForPassword_ = false;
        self->guard_.run([&] {
            if (self->closing_) return;
            qCDebug(lcSession) << "the secret store answered for the account:"
                               << (r.outcome == SecretStore::Outcome::Ok         ? "a password"
                                   : r.outcome == SecretStore::Outcome::NotFound ? "none saved"
                                                                                 : "no store");
            if (r.outcome == SecretStore::Outcome::Ok && !r.secret.isEmpty()) {
                // Kept in memory, so coming back after a drop does not read the store again.
                self->password_ = ToBytes(r.secret);
                next();
            } else if (r.outcome == SecretStore::Outcome::NotFound) {
                ask(QStringLiteral("No password for the account %1 is saved in the secret store.")
                        .arg(FromBytes(account)));
            } else {
                ask(QStringLiteral(
                        "No secret store is running (%1), so the password cannot be kept; it is asked "
                        "for at each start and not saved.")
                        .arg(r.error));
            }
        });
    });
}

// Account and certificate file are read from the settings at each attempt, so a change made in
// between takes effect on the next one.
void TLobbySession::startAttempt()
{
    TVortex& c = irc_;
    c.IrcOptions.MyNick = target_.nickname;
    c.IrcOptions.ServerHost = target_.host;
    c.IrcOptions.ServerPort = target_.port;
    c.IrcOptions.UseTls = target_.tls;
    c.IrcOptions.TlsCaFile = settings_.Connection.TlsCaFile;
    c.SaslOptions.Account = settings_.Connection.AccountName;
    // Without an account the engine gets an empty password, even if password_ still holds one from
    // before.
    c.SaslOptions.Password = settings_.Connection.AccountName.empty() ? std::string() : password_;
    // The new connection has to earn this again with the end of its MOTD; until then
    // connectionEnded treats it as one that did not come up.
    registered_ = false;
    qCDebug(lcSession).noquote() << (automatic_ ? "coming back" : "connecting")
                                 << (c.SaslOptions.Account.empty() ? "without an account"
                                                                   : "with the account's login");
    c.Connect();
    // A connection that was still up hands over what it had not sent yet.
    takeUnsent(c.TakeUnsent(), true);
}

void TLobbySession::reconnectNow()
{
    if (closing_) return;
    // Set before the password is sought, so reconnecting() stays true although the timer has run
    // out.
    automatic_ = true;
    withPassword([this] { startAttempt(); });
}

// With no connection the notice is discarded, not queued. Otherwise it is pushed and the queue
// drained at once, so it goes now if the pace allows.
void TLobbySession::sendAutomated(const std::string& to, const std::string& text, const std::string& tag)
{
    if (!irc_.IsConnected()) return;
    auto_.push({to, text, tag});
    drainAutomated();
}

void TLobbySession::dropAutomated(const std::string& tag)
{
    auto_.drop(tag);
}

// Sends what is due at one fixed moment, then sets the timer for the next line. A line taken while
// the connection is down is lost.
void TLobbySession::drainAutomated()
{
    const auto now = VortexClock::now();
    while (auto line = auto_.take(now))
        if (irc_.IsConnected()) irc_.Notice(line->to, line->text);
    if (const auto next = auto_.nextAt()) {
        // Rounded up, so the timer does not wake before the line is due: 1200.4 ms becomes 1201.
        // The clamp turns a moment already past into 0 and cuts a long wait to a minute, after
        // which it is worked out again.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
        autoTimer_.start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60000)));
    } else {
        autoTimer_.stop();
    }
}

void TLobbySession::connectionEnded()
{
    // Joins counted on the old connection and a names list still expected from it must not cause a
    // WHO on the next one.
    refresh_.reset();
    refreshTimer_.stop();
    // What waits was meant for this connection's lobby.
    auto_.clear();
    autoTimer_.stop();
    if (closing_) return;
    // Tells whether this connection got as far as the end of the MOTD, and clears the flag for the
    // next. While closing, the return above leaves it alone.
    const bool wasUp = std::exchange(registered_, false);
    if (const std::string why = ConnectionEndText(irc_.ConnectionEnd(), where()); why.empty())
        qCDebug(lcSession) << "connection ended by the user";
    else
        qCDebug(lcSession).noquote() << "connection ended:" << PeerText(why);
    if (wasUp) policy_.dropped(VortexClock::now());
    if (!ShouldReconnect(irc_.ConnectionEnd(), wasUp, automatic_)) {
        // Ends reconnecting(), which would otherwise stay true for an attempt that has failed for
        // good.
        automatic_ = false;
        return;
    }
    const auto pause = policy_.nextPause(std::uniform_real_distribution<double>(0.0, 1.0)(random_));
    // The cap is 86,400,000 ms, one day, and is applied in 64 bits before the cast, so the value
    // fits an int.
    reconnectTimer_.start(static_cast<int>(std::min<std::int64_t>(pause.count(), 24 * 3600 * 1000)));
    qCDebug(lcSession) << "coming back in" << pause.count() << "ms, attempt" << policy_.attempt();
}

// Called after each join in the lobby, which moves the moment. With the default settings, joins at
// 0, 1 and 2 s give min(2 + 1.5, 0 + 8) = 3.5 s; if they go on each second, the join at 7 s gives
// 8 s, not 8.5.
void TLobbySession::armLobbyRefresh()
{
    const auto due = refresh_.due();
    if (!due) {
        refreshTimer_.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - VortexClock::now()).count();
    refreshTimer_.start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60000)));
}

// Judged by the first character: #room and @#room are channel targets, bob is not. An empty
// destination counts as one too, so such a notice is not taken as meant for us alone.
bool IsChannelTarget(std::string_view destination)
{
    // Channels, a channel's operators or voiced members ("@#room"), and server masks ("$*").
    return destination.empty() ||
           std::string_view("#&+!@%~$").find(destination.front()) != std::string_view::npos;
}

// Callers capture locals and the engine's arguments by reference, so the guard has to run the
// function before it returns. The body stands in this source file, so the calls must too.
template <typename EmitSignal> void TLobbySession::deliver(const EmitSignal& emitSignal)
{
    guard_.run(emitSignal);
}

// The string references are valid during the callback; a slot that needs the text later has to
// copy it.
void TLobbySession::subscribe()
{
    using S = const std::string&;
    TVortex& c = irc_;
    c.SocketConnect = [this](TVortex&) { deliver([&] { emit SocketConnect(); }); };
    c.SocketDisconnect = [this](TVortex&) {
        // Kept first: a connection that does not come back reports them as not sent.
        std::vector<std::string> unsent = irc_.TakeUnsent();
        // Starts the reconnect timer or leaves it stopped, which the steps below read; it must
        // come before them.
        connectionEnded();
        deliver([&] { emit SocketDisconnect(); });
        if (reconnectTimer_.isActive()) {
            // Rounded up to whole seconds: 1500 ms is told as 2, and 2000 ms as 2 as well.
            const int seconds = static_cast<int>((reconnectTimer_.remainingTime() + 999) / 1000);
            deliver([&] { emit ReconnectScheduled(policy_.attempt(), seconds); });
        }
        // Asked afresh, since a slot of the signals above may have called stopReconnecting. Lines
        // from earlier drops are then given up before the newer ones are reported, which keeps
        // them oldest first.
        const bool comingBack = reconnectTimer_.isActive();
        if (!comingBack) giveUpLate();
        takeUnsent(std::move(unsent), comingBack);
    };
    c.OnIRCMotd = [this](TVortex&, S line, bool end) {
        // The first end of a MOTD marks the connection as up. A later one, say from a MOTD asked
        // for by hand, does not tell the policy again.
        if (end && !registered_) {
            registered_ = true;
            policy_.connected(VortexClock::now());
        }
        deliver([&] { emit IRCMotd(line, end); });
    };
    c.BeforeJoin = [this](TVortex&, S channel) {
        deliver([&] { emit BeforeJoin(channel); });
        return false;
    };
    c.AfterJoined = [this](TVortex&, S channel) {
        // Noted before the slots run, so the end of the names list finds it. The held lines follow
        // after the slots, and joining another channel does not release them.
        if (SameText(channel, LobbyChannel)) refresh_.lobbyJoined();
        deliver([&] { emit AfterJoined(channel); });
        if (SameText(channel, LobbyChannel)) sendLate();
    };
    c.OnIRCNickInUse = [this](TVortex&, S nick) { deliver([&] { emit IRCNickInUse(nick); }); };
    c.AfterNickChanged = [this](TVortex&, S from, S to) {
        // A nickname the user changed to is the one to come back as.
        target_.nickname = to;
        deliver([&] { emit AfterNickChanged(from, to); });
    };
    c.OnIRCCannotJoin = [this](TVortex&, S server, S channel, S nick, S reason) {
        deliver([&] { emit IRCCannotJoin(server, channel, nick, reason); });
    };
    c.OnIRCNoSuchNickChannel = [this](TVortex&, S value) {
        deliver([&] { emit IRCNoSuchNickChannel(value); });
    };
    c.OnServerError = [this](TVortex&, S text) { deliver([&] { emit ServerError(text); }); };
    c.OnUserTopic = [this](TVortex&, S channel, S nick, S topic) {
        deliver([&] { emit UserTopic(channel, nick, topic); });
    };
    c.OnMessageChannel = [this](TVortex&, S channel, S content, S nick, S ident, S mask) {
        deliver([&] { emit MessageChannel(channel, content, nick, ident, mask); });
    };
    c.OnMessageAction = [this](TVortex&, S nick, S content, S destination) {
        deliver([&] { emit MessageAction(nick, content, destination); });
    };
    c.OnMessagePrivate = [this](TVortex&, S nick, S ident, S mask, S content) {
        deliver([&] { emit MessagePrivate(nick, ident, mask, content); });
    };
    // A text meant for one user counts only when it was sent to us alone: a channel's notice reaches
    // every member, and an invitation there would be asked of all of them.
    c.OnMessageNoticeTo = [this](TVortex&, S nick, S destination, S content) {
        // Three ways out: to us alone, to the lobby channel, or dropped. A notice to the lobby's
        // operators has a mark before the channel name, does not equal it, and is dropped too.
        if (!IsChannelTarget(destination)) {
            deliver([&] { emit MessageNotice(nick, content); });
        } else if (SameText(destination, LobbyChannel)) {
            deliver([&] { emit ChannelNotice(nick, destination, content); });
        }
    };
    c.BeforePrivateMessage = [this](TVortex&, S destination, S content) {
        deliver([&] { emit BeforePrivateMessage(destination, content); });
        return false;
    };
    c.OnUserJoin = [this](TVortex&, S nick, S host, S channel) {
        if (SameText(channel, LobbyChannel)) {
            // With extended-join the join is not counted, and arming the timer changes nothing
            // that was already waiting.
            refresh_.userJoined(VortexClock::now(), nick, irc_.HasCap("extended-join"));
            armLobbyRefresh();
        }
        deliver([&] { emit UserJoin(nick, host, channel); });
    };
    c.OnUserExtendedJoin = [this](TVortex&, S nick, S host, S channel, S account, S realName) {
        deliver([&] { emit UserExtendedJoin(nick, host, channel, account, realName); });
    };
    c.OnIRCNickRefused = [this](TVortex&, S nick, int reply, S reason) {
        deliver([&] { emit IRCNickRefused(nick, reply, reason); });
    };
    c.OnSaslLogin = [this](TVortex&, bool ok, S account, S reason) {
        deliver([&] { emit SaslLogin(ok, account, reason); });
    };
    c.OnUserPart = [this](TVortex&, S nick, S host, S channel, S reason) {
        deliver([&] { emit UserPart(nick, host, channel, reason); });
    };
    c.OnUserQuit = [this](TVortex&, S nick, S user, S host, S reason) {
        deliver([&] { emit UserQuit(nick, user, host, reason); });
    };
    c.OnUserKick = [this](TVortex&, S kicked, S kicker, S channel, S reason) {
        deliver([&] { emit UserKick(kicked, kicker, channel, reason); });
    };
    c.OnUserNickChange = [this](TVortex&, S from, S to) { deliver([&] { emit UserNickChange(from, to); }); };
    c.OnIRCMode = [this](TVortex&, S nick, S destination, S mode, S parameter) {
        deliver([&] { emit IRCMode(nick, destination, mode, parameter); });
    };
    c.OnIRCNames = [this](TVortex&, S nicks, S channel, bool end) {
        // The slots get the names before the WHO is asked. namesEnded() stands last in the
        // condition because it clears its flag: another channel's list must not use it up, and a
        // second list of the lobby asks no WHO.
        deliver([&] { emit IRCNames(nicks, channel, end); });
        // The lobby's list is complete: one WHO gives every realname, so the Players list fills
        // without a click.
        if (end && SameText(channel, LobbyChannel) && refresh_.namesEnded())
            irc_.Who(std::string(LobbyChannel));
    };
    c.OnIRCWho = [this](TVortex&, S channel, S nick, S user, S host, S name, S server, S status, S other,
                        bool end) {
        deliver([&] { emit IRCWho(channel, nick, user, host, name, server, status, other, end); });
    };
    c.OnServerQuote = [this](TVortex&, S line) { deliver([&] { emit ServerQuote(line); }); };
}

void TLobbySession::close(const std::string& quitMessage)
{
    // Set first: connectionEnded, reconnectNow and a late answer from the secret store check it
    // and start nothing more.
    closing_ = true;
    reconnectTimer_.stop();
    refreshTimer_.stop();
    if (irc_.IsConnected()) {
        // Comes before the QUIT, so what a slot sends here is handed to the engine ahead of it.
        deliver([&] { emit Quitting(); });
        irc_.Quit(quitMessage);
        // The program ends next: the line must be on the wire before the socket goes.
        if (ownSocket_) ownSocket_->flush();
    } else {
        // Also ends an attempt that has not connected yet.
        irc_.Disconnect(true, "");
    }
}
