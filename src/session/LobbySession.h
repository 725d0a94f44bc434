#pragma once
// The lobby session: the one IRC connection (socket and engine), the state the windows share, and
// where the program keeps its files. It takes each engine event once and passes it on as a signal of
// the same name, so the chat tab, the host tab and the join handler each listen for what they need
// and none of them depends on who listens first. Every delivery runs through the handler guard.
//
// The lobby never vetoes: BeforeJoin and BeforePrivateMessage are passed on as notices of what is
// about to happen.

#include "irc/Vortex.h"
#include "session/GlobalState.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class THandlerGuard;
class VortexSocket;

struct TSessionFolders {
    QString program;  // folder of the executable, with its trailing separator
    QString settings; // empty: the program folder when files can be made there, else the per-user one
    // A settings file named on the command line; empty: ProgName + ".ini" in the settings folder. Its
    // folder is then the settings folder, so the krc and host_configs folders stay beside it.
    QString settingsFile = {};
};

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
    // The session's own socket; null when it was given a link.
    VortexSocket* socket() const { return ownSocket_.get(); }

    const QString& programFolder() const { return folders_.program; }
    const QString& settingsFolder() const { return folders_.settings; }
    // The settings file: the settings folder, ProgName and ".ini", or the one named on the command line.
    QString settingsFileName() const;
    // The settings file as the GetWAD library is given it: by its bare name, which the library finds by
    // the program's own rule, or by its full path when it was named on the command line.
    std::string getWadSettingsFile() const;

    // The window is closing: QUIT with the message when connected (on the wire before the program
    // ends), otherwise the socket is closed at once. Nothing is shown afterwards.
    void close(const std::string& quitMessage);
    bool closing() const { return closing_; }

signals:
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
    void MessageNotice(const std::string& NickName, const std::string& Content);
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

private:
    void configureComponent();
    void subscribe();
    template <typename EmitSignal> void deliver(const EmitSignal& emitSignal);

    TSessionFolders folders_;
    THandlerGuard& guard_;
    // The socket comes before the engine: it must outlive it.
    std::unique_ptr<VortexSocket> ownSocket_;
    VortexLink& link_;
    TVortex irc_;
    TGlobalState state_;
    bool closing_ = false;
};
