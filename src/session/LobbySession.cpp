#include "session/LobbySession.h"

#include "irc/VortexSocket.h"
#include "lobby/Globals.h"
#include "platform/Folders.h"
#include "platform/HandlerGuard.h"
#include "platform/TextBytes.h"

#include <QFileInfo>

#ifndef KESTRUNE_DEFAULT_SERVER
#define KESTRUNE_DEFAULT_SERVER "localhost"
#endif

TLobbySession::TLobbySession(TSessionFolders folders, THandlerGuard& guard, VortexLink* link, QObject* parent)
    : QObject(parent), folders_(std::move(folders)), guard_(guard),
      ownSocket_(link == nullptr ? std::make_unique<VortexSocket>() : nullptr),
      link_(link != nullptr ? *link : *ownSocket_), irc_(link_)
{
    if (!folders_.settingsFile.isEmpty()) {
        const QFileInfo file(folders_.settingsFile);
        folders_.settingsFile = file.absoluteFilePath();
        folders_.settings = file.absolutePath() + QLatin1Char('/');
    } else if (folders_.settings.isEmpty()) {
        folders_.settings = SettingsFolderFor(folders_.program);
    }
    configureComponent();
    subscribe();
}

TLobbySession::~TLobbySession() = default;

QString TLobbySession::settingsFileName() const
{
    if (!folders_.settingsFile.isEmpty()) return folders_.settingsFile;
    return folders_.settings + FromBytes(ProgName) + QStringLiteral(".ini");
}

std::string TLobbySession::getWadSettingsFile() const
{
    if (!folders_.settingsFile.isEmpty()) return ToBytes(folders_.settingsFile);
    return std::string(ProgName) + ".ini";
}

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
}

template <typename EmitSignal> void TLobbySession::deliver(const EmitSignal& emitSignal)
{
    guard_.run(emitSignal);
}

void TLobbySession::subscribe()
{
    using S = const std::string&;
    TVortex& c = irc_;
    c.SocketConnect = [this](TVortex&) { deliver([&] { emit SocketConnect(); }); };
    c.SocketDisconnect = [this](TVortex&) { deliver([&] { emit SocketDisconnect(); }); };
    c.OnIRCMotd = [this](TVortex&, S line, bool end) { deliver([&] { emit IRCMotd(line, end); }); };
    c.BeforeJoin = [this](TVortex&, S channel) {
        deliver([&] { emit BeforeJoin(channel); });
        return false;
    };
    c.AfterJoined = [this](TVortex&, S channel) { deliver([&] { emit AfterJoined(channel); }); };
    c.OnIRCNickInUse = [this](TVortex&, S nick) { deliver([&] { emit IRCNickInUse(nick); }); };
    c.AfterNickChanged = [this](TVortex&, S from, S to) {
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
    c.OnMessageNotice = [this](TVortex&, S nick, S content) {
        deliver([&] { emit MessageNotice(nick, content); });
    };
    c.BeforePrivateMessage = [this](TVortex&, S destination, S content) {
        deliver([&] { emit BeforePrivateMessage(destination, content); });
        return false;
    };
    c.OnUserJoin = [this](TVortex&, S nick, S host, S channel) {
        deliver([&] { emit UserJoin(nick, host, channel); });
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
        deliver([&] { emit IRCNames(nicks, channel, end); });
    };
    c.OnIRCWho = [this](TVortex&, S channel, S nick, S user, S host, S name, S server, S status, S other,
                        bool end) {
        deliver([&] { emit IRCWho(channel, nick, user, host, name, server, status, other, end); });
    };
    c.OnServerQuote = [this](TVortex&, S line) { deliver([&] { emit ServerQuote(line); }); };
}

void TLobbySession::close(const std::string& quitMessage)
{
    closing_ = true;
    if (irc_.IsConnected()) {
        irc_.Quit(quitMessage);
        // The program ends next: the line must be on the wire before the socket goes.
        if (ownSocket_) ownSocket_->flush();
    } else {
        irc_.Disconnect(true, "");
    }
}
