#pragma once
// The host's side of an open game, decided without I/O: which seats are taken or promised, when the
// lobby hears the advert, who gets a private answer and when, who gets a seat and who a refusal, and
// the withdrawal. The caller feeds it what happened (its own server's query answers, questions and
// seat requests from the lobby, answers of invited players) and sends the lines it hands out.
//
// The lobby hears the advert when the server first answers, on a change of seats at most every 30 s,
// and every 5 minutes while the game is open. A newcomer's question is answered privately after a
// delay that keeps the answers of all hosts from bunching at the asker: some servers take at most 8
// lines a second to one target, counted over every sender, and drop the rest without a word. Each
// host takes the slot of its rank among the lobby's hosts (a quarter second each, after half a
// second) and a random place within it, so an asker gets at most five answers in any second however
// many games are open; with up to 18 hosts every answer comes within 0.5-5 s. When a private answer
// cannot be sent (a server's limit on new targets), one advert to the lobby stands in for it.

#include "lobby/ChocolateQuery.h"
#include "lobby/OpenGameMessages.h"
#include "lobby/PeerMessages.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct OpenGameHostTimes {
    std::chrono::milliseconds seatChangeGap{30000};
    std::chrono::milliseconds refresh{300000};
    std::chrono::milliseconds answerSoonest{500};
    std::chrono::milliseconds answerSlot{250};
    // A well-behaved asker asks at most once a minute; more questions are not answered again.
    std::chrono::milliseconds askerQuiet{60000};
    // How long a seat is kept for a player who got an invitation, until that player is in the game.
    std::chrono::milliseconds joinHold{60000};
    std::chrono::milliseconds inviteHold{120000};
};

struct HostLine {
    std::string to; // the lobby channel or a nickname
    std::string text;
    bool operator==(const HostLine&) const = default;
};

class OpenGameHost {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMostWaitingAnswers = 50;

    // advert: the game as Start made it (its id, files, settings, address and the players wanted).
    // hostPlays: the host's own game takes a seat (not so a dedicated server). invited: players
    // invited at Start, whose seats are kept for them.
    OpenGameHost(TGameAdvert advert, std::string hostNick, bool hostPlays,
                 const std::vector<std::string>& invited, Clock::time_point now,
                 OpenGameHostTimes times = {});

    const std::string& id() const { return base_.Id; }
    bool open() const { return !ended_; }
    // The game's server has answered once.
    bool heard() const { return heard_; }
    // Players in the game by the server's last answer, and seats promised to players on their way.
    int joined() const { return joined_; }
    std::size_t promised() const { return promises_.size(); }
    bool full() const;
    // The advert as it stands now.
    TGameAdvert advert() const;

    // An answer of the game's own server. True when the game has left its waiting screen: it has
    // started, and the caller ends the advert.
    bool serverAnswered(const TQueryReply& reply, Clock::time_point now);
    // A newcomer asked the lobby which games are open. rank: this host's place among the lobby's
    // hosts in the order of their nicknames; random01 in [0, 1) places the answer within its slot.
    void whoAsked(const std::string& nick, Clock::time_point now, double random01, std::size_t rank = 0);
    // A player asked for a seat: none when it is the player's (an invitation goes to them), else why not.
    std::optional<TSeatRefusal> joinAsked(const std::string& nick, const std::string& id,
                                          Clock::time_point now);
    // An invited player's answer.
    void answered(const std::string& nick, TGameAnswerKind kind, Clock::time_point now);
    void renamed(const std::string& from, const std::string& to);
    void left(const std::string& nick);
    // In the lobby again (after a reconnection): it hears the advert anew, in this host's slot, as the
    // other hosts who came back with it do in theirs.
    void lobbyJoined(Clock::time_point now, std::size_t rank = 0);
    void disconnected();
    // The server refused a line to this target: 404 (cannot send) or 707 (too many new targets).
    void sendRefused(const std::string& target, Clock::time_point now);
    // The withdrawal, once; none when the lobby can hear nothing of ours.
    std::optional<HostLine> end(TGameEndWhy why);

    // The lines due by now, their texts made to fit one IRC line after our prefix.
    std::vector<HostLine> take(Clock::time_point now, std::size_t prefixLength);
    std::optional<Clock::time_point> nextDue() const;

private:
    struct Promise {
        std::string nick;
        Clock::time_point until;
        bool coming = false; // said it is joining
    };
    struct Answer {
        std::string nick;
        Clock::time_point due;
    };

    std::string playerList() const;
    void reassess(Clock::time_point now);
    void channelSoon(Clock::time_point now);
    std::optional<Clock::time_point> channelDue() const;
    std::optional<HostLine> advertTo(const std::string& to, std::size_t prefixLength) const;
    Clock::duration slotDelay(std::size_t rank, double random01) const;

    TGameAdvert base_;
    std::string host_;
    bool hostPlays_;
    OpenGameHostTimes times_;
    bool ended_ = false;
    bool heard_ = false; // the server has answered once
    bool channelClosed_ = false;
    int joined_;
    std::vector<Promise> promises_;
    std::vector<std::string> players_;                    // said they are joining, in that order
    std::map<std::string, Answer> answers_;               // by nickname in lower case
    std::map<std::string, Clock::time_point> answeredAt_; // by nickname in lower case
    std::optional<Clock::time_point> lastChannel_;
    std::optional<Clock::time_point> channelAt_; // an advert to the lobby sooner than the refresh
    std::pair<int, bool> told_{-1, false};       // seats and fullness the lobby heard last
};
