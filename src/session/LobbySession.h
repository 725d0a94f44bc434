#pragma once
// The lobby session: the one IRC connection (socket and engine), the state the windows share, and
// where the program keeps its files. It takes each engine event once and passes it on as a signal of
// the same name, so the chat tab, the host tab and the join handler each listen for what they need
// and none of them depends on who listens first. Every delivery runs through the handler guard.
//
// The lobby never vetoes: BeforeJoin and BeforePrivateMessage are passed on as notices of what is
// about to happen.

#include "irc/Vortex.h"
#include "session/AutoNotices.h"
#include "session/GlobalState.h"
#include "session/LobbyRefresh.h"
#include "session/ReconnectPolicy.h"
#include "session/SettingsModel.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

class SecretStore;
class THandlerGuard;
class VortexSocket;

// Where the user chose to connect, and as whom.
struct TConnectTarget {
    std::string host;
    std::string port;
    bool tls = false;
    std::string nickname;
};

struct TSessionFolders {
    QString program;  // folder of the executable, with its trailing separator
    QString settings; // empty: the program folder when files can be made there, else the per-user one
    // A settings file named on the command line; empty: ProgName + ".ini" in the settings folder. Its
    // folder is then the settings folder, so the krc and host_configs folders stay beside it.
    QString settingsFile = {};
    // The user's folder for the program's data, with its trailing separator; empty: the usual one.
    QString data = {};
};

// A notice target that is no single user: a channel, a channel's operators or voiced members, or a
// server mask.
bool IsChannelTarget(std::string_view destination);

class TLobbySession : public QObject {
    Q_OBJECT
public:
    // link: the transport, or null for a socket of the session's own (tests pass a scripted link).
    TLobbySession(TSessionFolders folders, THandlerGuard& guard, VortexLink* link = nullptr,
                  QObject* parent = nullptr);
    ~TLobbySession() override;

    TVortex& irc() { return irc_; }
    const TVortex& irc() const { return irc_; }
    TGlobalState& state() { return state_; }
    const TGlobalState& state() const { return state_; }
    THandlerGuard& guard() const { return guard_; }
    // The settings as they stand; the Configuration tab changes them, everybody else reads them.
    const TSettings& settings() const { return settings_; }
    // A change is told once, through settingsChanged, and only when something changed.
    void setSettings(const TSettings& settings);
    template <typename Change> void changeSettings(Change&& change)
    {
        TSettings changed = settings_;
        change(changed);
        setSettings(changed);
    }
    // The session's own socket; null when it was given a link.
    VortexSocket* socket() const { return ownSocket_.get(); }

    const QString& programFolder() const { return folders_.program; }
    const QString& settingsFolder() const { return folders_.settings; }
    // Where downloaded WADs go unless the user chose a PWAD folder: beside a settings file named on
    // the command line, so each set-up keeps its own; a portable copy's own folder; otherwise the
    // user's data folder (an installed program's folder belongs to the package manager, and the
    // configuration folder is for settings). With a separator; made when missing.
    QString downloadFolder() const;
    // The settings file: the settings folder, ProgName and ".ini", or the one named on the command line.
    QString settingsFileName() const;
    // The settings file as the GetWAD library is given it: by its bare name, which the library finds by
    // the program's own rule, or by its full path when it was named on the command line.
    std::string getWadSettingsFile() const;

    // The window is closing: QUIT with the message when connected (on the wire before the program
    // ends), otherwise the socket is closed at once. Nothing is shown afterwards.
    void close(const std::string& quitMessage);
    bool closing() const { return closing_; }

    // The user chose to connect (Control > Connect, "/connect"): this is the connection we come back
    // to by ourselves when it drops. With an account set and its password not known yet, the password
    // is read from the secret store first, or asked for.
    void connectTo(TConnectTarget target);
    // The user ended the connection or chose Disconnect while we were coming back: no more automatic
    // attempts. True when one was waiting.
    bool stopReconnecting();
    bool reconnectPending() const { return reconnectTimer_.isActive(); }
    // Waiting to come back, or an attempt of our own under way.
    bool reconnecting() const { return reconnectPending() || (automatic_ && !registered_); }
    // The attempt under way (or the connection it made) is one of our own after a drop.
    bool automaticAttempt() const { return automatic_; }
    int reconnectAttempt() const { return policy_.attempt(); }
    const TConnectTarget& target() const { return target_; }
    // "host:port" of the connection as the engine was last pointed at it.
    std::string where() const { return irc_.IrcOptions.ServerHost + ':' + irc_.IrcOptions.ServerPort; }
    TReconnectPolicy& reconnectPolicy() { return policy_; }
    TLobbyRefresh::Settings& lobbyRefresh() { return refresh_.settings(); }

    // A notice the program sends by itself rather than for something the user did: it keeps the pace
    // of such notices (AutoNotices.h) before it joins the engine's queue, and it is dropped when the
    // connection ends. tag: what it belongs to, so that dropAutomated can take back what is no longer
    // true.
    void sendAutomated(const std::string& to, const std::string& text, const std::string& tag = {});
    void dropAutomated(const std::string& tag);
    std::size_t automatedWaiting() const { return auto_.waiting(); }

    // The account password, in memory for this run only.
    void setAccountPassword(std::string password);
    bool hasAccountPassword() const { return !password_.empty(); }
    // The secret store that keeps the password between runs; null: none.
    void setSecretStore(SecretStore* store) { secrets_ = store; }
    SecretStore* secretStore() const { return secrets_; }
    // The key the account's password is kept under.
    static QString SecretKeyFor(const std::string& account);
    // Asks the user for the password, telling why it is asked; set by the Configuration tab, which
    // owns the boxes. Empty: none was given.
    std::function<std::optional<std::string>(const QString& account, const QString& why)> AskPassword;

signals:
    void settingsChanged();
    void SocketConnect();
    void SocketDisconnect();
    void IRCMotd(const std::string& Line, bool EndOfMotd);
    void BeforeJoin(const std::string& Channelname);
    void AfterJoined(const std::string& Channelname);
    void IRCNickInUse(const std::string& Nickname);
    void AfterNickChanged(const std::string& Oldnick, const std::string& Newnick);
    void IRCCannotJoin(const std::string& Servername, const std::string& Channel, const std::string& Nick,
                       const std::string& Reason);
    void IRCNoSuchNickChannel(const std::string& Value);
    void ServerError(const std::string& ErrorString);
    void UserTopic(const std::string& ChannelName, const std::string& Nickname, const std::string& Topic);
    void MessageChannel(const std::string& Channelname, const std::string& Content,
                        const std::string& Nickname, const std::string& Ident, const std::string& Mask);
    void MessageAction(const std::string& NickName, const std::string& Content,
                       const std::string& Destination);
    void MessagePrivate(const std::string& Nickname, const std::string& Ident, const std::string& Mask,
                        const std::string& Content);
    // A notice sent to us alone. One sent to a channel is not passed on here: a text meant for one
    // user must not act on everybody who got it.
    void MessageNotice(const std::string& NickName, const std::string& Content);
    // A notice to the lobby channel.
    void ChannelNotice(const std::string& NickName, const std::string& ChannelName,
                       const std::string& Content);
    void BeforePrivateMessage(const std::string& Destination, const std::string& Content);
    void UserJoin(const std::string& Nickname, const std::string& Hostname, const std::string& ChannelName);
    void UserPart(const std::string& Nickname, const std::string& Hostname, const std::string& Channelname,
                  const std::string& Reason);
    void UserQuit(const std::string& Nickname, const std::string& User, const std::string& Host,
                  const std::string& Reason);
    void UserKick(const std::string& KickedUser, const std::string& Kicker, const std::string& ChannelName,
                  const std::string& Reason);
    void UserNickChange(const std::string& Oldnick, const std::string& Newnick);
    void IRCMode(const std::string& Nickname, const std::string& Destination, const std::string& Mode,
                 const std::string& Parameter);
    void IRCNames(const std::string& Commanicks, const std::string& ChannelName, bool endofnames);
    void IRCWho(const std::string& ChannelName, const std::string& Nickname, const std::string& Username,
                const std::string& Hostname, const std::string& Name, const std::string& Servername,
                const std::string& status, const std::string& other, bool EndOfWho);
    // Every line from the server, trimmed, before anything else is done with it.
    void ServerQuote(const std::string& Command);
    void IRCNickRefused(const std::string& Nickname, int Reply, const std::string& Reason);
    void SaslLogin(bool LoggedIn, const std::string& Account, const std::string& Reason);
    void UserExtendedJoin(const std::string& Nickname, const std::string& Hostname,
                          const std::string& ChannelName, const std::string& Account,
                          const std::string& RealName);
    // After SocketDisconnect: we come back by ourselves in `seconds`, the attempt'th time.
    void ReconnectScheduled(int attempt, int seconds);
    // A line for the chat display about the connection the user asked for (how the login goes).
    void ConnectionNote(const QString& line);
    // Lines still waiting when the connection went (UnsentLines.h): these wait for the lobby to be
    // joined again, oldest first ...
    void LinesHeld(const std::vector<std::string>& lines);
    // ... and this one has gone out on the new connection, after the join;
    void SentLate(const std::string& line);
    // this one will never go: it makes no sense late, or no connection is coming back.
    void NotSent(const std::string& line);
    // The program is about to leave the server: a last line sent now still goes before the QUIT.
    void Quitting();

private:
    void configureComponent();
    void subscribe();
    template <typename EmitSignal> void deliver(const EmitSignal& emitSignal);
    void startAttempt();
    void withPassword(const std::function<void()> next);
    void connectionEnded();
    void reconnectNow();
    void armLobbyRefresh();
    // The engine's unsent lines: kept to go late when a connection is coming back, or reported as not
    // sent.
    void takeUnsent(std::vector<std::string> lines, bool comingBack);
    void sendLate();
    void giveUpLate();
    void drainAutomated();

    TSessionFolders folders_;
    THandlerGuard& guard_;
    // The socket comes before the engine: it must outlive it.
    std::unique_ptr<VortexSocket> ownSocket_;
    VortexLink& link_;
    TVortex irc_;
    TGlobalState state_;
    TSettings settings_;
    bool closing_ = false;

    TConnectTarget target_;
    bool automatic_ = false;
    bool registered_ = false; // the lobby's server welcomed us on this connection
    bool waitingForPassword_ = false;
    std::string password_;
    SecretStore* secrets_ = nullptr;
    TReconnectPolicy policy_;
    QTimer reconnectTimer_;
    std::mt19937 random_{std::random_device{}()};
    TLobbyRefresh refresh_;
    QTimer refreshTimer_;
    std::vector<std::string> late_; // what goes once the lobby is joined again, oldest first
    TAutoNotices auto_;
    QTimer autoTimer_;
};
