#pragma once
// The host's open game while it waits for players. It asks its own server for the truth about seats
// and state with the game's query on loopback every few seconds (no IRC cost), tells the lobby,
// answers newcomers and seat requests (an invitation, or a refusal with its reason), and withdraws
// the advert when the game starts, is cancelled, or the host quits. What to send and when is
// OpenGameHost's; this object feeds it and sends through the session's pace for automatic lines.

#include "game/GameQuerier.h"
#include "game/OpenGameHost.h"
#include "irc/VortexPacing.h"
#include "lobby/Globals.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LobbyRoster;
class TLobbySession;

// The target of a 404 (cannot send to channel) or 707 (too many new targets) reply; none for any
// other line.
std::optional<std::string> RefusedSendTarget(const std::string& line);

class TOpenGameHosting : public QObject {
    Q_OBJECT
public:
    TOpenGameHosting(TLobbySession& session, LobbyRoster& roster, QObject* parent = nullptr);
    ~TOpenGameHosting() override;

    // Start made an open game: its advert, the invitation a player who asks gets (with the seat's
    // id), whether the host's own game takes a seat, and the players invited at Start.
    void open(const TGameAdvert& advert, const TGameInfo& request, const TOpenSeat& seat, bool hostPlays,
              const std::vector<std::string>& invited);
    // The hosted game's process has ended.
    void gameEnded();
    bool hosting() const { return game_ && game_->open(); }
    const OpenGameHost* game() const { return game_.get(); }

    // How often the own server is asked; the schedule of OpenGameHost. Tests shorten them.
    std::chrono::milliseconds serverQueryInterval{3000};
    OpenGameHostTimes times;
    std::uint16_t serverPort = kGamePortDefault;
    // Places a newcomer's answer within its slot: a number in [0, 1).
    std::function<double()> Random;
    // The hosts of the other open games in the lobby, whose answers to a newcomer ours keeps apart
    // from; the window gives the list of open games'.
    std::function<std::vector<std::string>()> OtherHosts;

signals:
    // A player who asked for a seat got the invitation: the host hears their answer like any invited
    // player's.
    void seatGiven(const std::string& nick);

private:
    void channelNotice(const std::string& nick, const std::string& channel, const std::string& text);
    void privateNotice(const std::string& nick, const std::string& text);
    void serverAnswered(const std::string& key, const OpenGameProbe& probe);
    void withdraw(TGameEndWhy why, bool now = false);
    void pump();
    std::size_t ownPrefixLength() const;
    std::size_t rank() const;
    std::string tag() const;

    TLobbySession& session_;
    LobbyRoster& roster_;
    std::unique_ptr<OpenGameHost> game_;
    TGameInfo request_;
    TOpenSeat seat_;
    TGameQuerier querier_;
    QTimer queryTimer_;
    QTimer dueTimer_;
    // Answers to seat requests, which anyone can send: one per asker in half a minute, five in all.
    TReplyBudget seatAnswers_{std::chrono::seconds(30), 5};
};
