/*
 * Connects the schedule in OpenGameHost to the session, the game's own server and two timers.
 * queryTimer_ probes the server on loopback, and the session's signals bring in notices, renames,
 * departures and refusals. Handlers that can make a line due then call pump, which sends what take
 * returns and sets dueTimer_ for the next due time. withdraw ends the advert, but game_ stays
 * until the next open, so a late seat request for that game is still refused as closed rather than
 * unknown.
 */
#include "game/OpenGameHosting.h"

#include "base/AsciiCase.h"
#include "game/GameLog.h"
#include "game/HostPlan.h"
#include "game/InvitationQueue.h"
#include "game/ReplyTarget.h"
#include "irc/IrcLine.h"
#include "platform/HandlerGuard.h"
#include "platform/TextBytes.h"
#include "session/IgnoreList.h"
#include "session/LobbyRoster.h"
#include "session/LobbySession.h"

#include <random>

namespace {

constexpr const char* kSelf = "own server";

OpenGameHost::Clock::time_point Now()
{
    return OpenGameHost::Clock::now();
}

} // namespace

// A numeric reply names its receiver first and the target second, so "404 Me #room :text" gives
// "#room". Fewer than two parameters means there is no target to read.
std::optional<std::string> RefusedSendTarget(const std::string& line)
{
    const IrcLine parsed(line);
    if (parsed.command() != "404" && parsed.command() != "707") return std::nullopt;
    if (parsed.paramCount() < 2) return std::nullopt;
    return std::string(parsed.param(1));
}

TOpenGameHosting::TOpenGameHosting(TLobbySession& session, LobbyRoster& roster, QObject* parent)
    : QObject(parent), session_(session), roster_(roster)
{
    // std::function copies what it holds, so the engine is shared: copies of Random go on drawing
    // from one sequence. The random seed keeps hosts from picking the same places in their slots.
    Random = [engine = std::make_shared<std::mt19937>(std::random_device{}())] {
        return std::uniform_real_distribution<double>(0.0, 1.0)(*engine);
    };
    // Its own server on loopback answers within one nap of its waiting screen (about 100 ms).
    querier_.settings().answerWait = std::chrono::milliseconds(300);
    dueTimer_.setSingleShot(true);
    THandlerGuard& g = session_.guard();
    // With the default settings the server is probed every 250 ms until it first answers, and
    // every 3000 ms from the next tick on.
    g.on(&queryTimer_, &QTimer::timeout, this, [this] {
        if (!hosting()) return;
        querier_.probe(kSelf, QStringLiteral("127.0.0.1"), serverPort, 1);
        // Until the server first answers, it is asked often: that answer opens the game to the lobby.
        if (game_->heard()) queryTimer_.setInterval(static_cast<int>(serverQueryInterval.count()));
    });
    g.on(&dueTimer_, &QTimer::timeout, this, &TOpenGameHosting::pump);
    g.on(&querier_, &TGameQuerier::probed, this, &TOpenGameHosting::serverAnswered);
    g.on(&session_, &TLobbySession::ChannelNotice, this, &TOpenGameHosting::channelNotice);
    g.on(&session_, &TLobbySession::MessageNotice, this, &TOpenGameHosting::privateNotice);
    // This signal and the next feed the same call, which looks for the old name among promises,
    // players, waiting answers and the host; a name found nowhere changes nothing.
    g.on(&session_, &TLobbySession::UserNickChange, this,
         [this](const std::string& from, const std::string& to) {
             if (game_) game_->renamed(from, to);
         });
    g.on(&session_, &TLobbySession::AfterNickChanged, this,
         [this](const std::string& from, const std::string& to) {
             if (game_) game_->renamed(from, to);
         });
    g.on(&session_, &TLobbySession::UserQuit, this, [this](const std::string& nick, auto&&...) {
        if (game_) game_->left(nick);
    });
    g.on(&session_, &TLobbySession::UserPart, this,
         [this](const std::string& nick, const std::string&, const std::string& channel, const std::string&) {
             if (game_ && SameText(channel, LobbyChannel)) game_->left(nick);
         });
    g.on(&session_, &TLobbySession::UserKick, this,
         [this](const std::string& kicked, const std::string&, const std::string& channel,
                const std::string&) {
             if (game_ && SameText(channel, LobbyChannel)) game_->left(kicked);
         });
    g.on(&session_, &TLobbySession::AfterJoined, this, [this](const std::string& channel) {
        if (!hosting() || !SameText(channel, LobbyChannel)) return;
        game_->lobbyJoined(Now(), rank());
        pump();
    });
    g.on(&session_, &TLobbySession::SocketDisconnect, this, [this] {
        if (game_) game_->disconnected();
    });
    g.on(&session_, &TLobbySession::ServerQuote, this, [this](const std::string& line) {
        if (!hosting()) return;
        if (const auto target = RefusedSendTarget(line)) {
            game_->sendRefused(*target, Now());
            pump();
        }
    });
    g.on(&session_, &TLobbySession::Quitting, this, [this] { withdraw(TGameEndWhy::Quit, true); });
}

TOpenGameHosting::~TOpenGameHosting() = default;

std::string TOpenGameHosting::tag() const
{
    return game_ ? "open game " + game_->id() : std::string();
}

void TOpenGameHosting::open(const TGameAdvert& advert, const TGameInfo& request, const TOpenSeat& seat,
                            bool hostPlays, const std::vector<std::string>& invited)
{
    // A game before it that still waits is not open any more: only one game runs at a time.
    if (hosting()) withdraw(TGameEndWhy::Cancelled);
    // Replaced only after the withdrawal above, which still needs the old game's id and tag. The
    // schedule in times is copied here, so later changes to it do not reach this game.
    game_ = std::make_unique<OpenGameHost>(advert, session_.irc().IrcOptions.MyNick, hostPlays, invited,
                                           Now(), times);
    request_ = request;
    seat_ = seat;
    queryTimer_.start(
        static_cast<int>(std::min(serverQueryInterval, std::chrono::milliseconds(250)).count()));
}

void TOpenGameHosting::gameEnded()
{
    if (hosting()) withdraw(TGameEndWhy::Cancelled);
    queryTimer_.stop();
}

void TOpenGameHosting::serverAnswered(const std::string& key, const OpenGameProbe& probe)
{
    // A probe without a reply changes nothing: the seats stand as last reported until the server
    // answers again.
    if (key != kSelf || !hosting() || !probe.reply) return;
    // Only our own game's server tells our seats: another program on the port is not our game.
    if (OpenGameIdOf(probe.reply->Description) != game_->id()) return;
    if (game_->serverAnswered(*probe.reply, Now())) {
        withdraw(TGameEndWhy::Started);
        return;
    }
    pump();
}

void TOpenGameHosting::withdraw(TGameEndWhy why, bool now)
{
    if (!hosting()) return;
    qCDebug(lcGame).noquote() << "open game" << FromBytes(game_->id()) << "withdrawn:" << int(why);
    // Lines still queued under this game's tag go first, so that no advert follows the withdrawal.
    // The withdrawal itself is sent without the tag.
    session_.dropAutomated(tag());
    const auto line = game_->end(why);
    queryTimer_.stop();
    dueTimer_.stop();
    // The game has been ended by now even if nobody can be told, so hosting() is false either way.
    if (!line || !session_.irc().IsConnected()) return;
    if (now)
        session_.irc().Notice(line->to, line->text); // the program ends next
    else
        session_.sendAutomated(line->to, line->text);
}

void TOpenGameHosting::channelNotice(const std::string& nick, const std::string&, const std::string& text)
{
    if (!hosting() || !IsGameWho(text) || IsIgnored(session_.state().IgnoreList, nick)) return;
    if (!IsReplyTarget(nick)) return;
    game_->whoAsked(nick, Now(), Random(), rank());
    pump();
}

void TOpenGameHosting::privateNotice(const std::string& nick, const std::string& text)
{
    if (!session_.irc().IsConnected() || IsIgnored(session_.state().IgnoreList, nick)) return;
    if (text.starts_with(TokGameAnswer)) {
        // An answer may free a seat or fill the game, hence the pump after it. It costs no budget,
        // because nothing is sent back to the player.
        if (game_) game_->answered(nick, DecodeGameAnswer(text).Kind, Now());
        pump();
        return;
    }
    const auto id = DecodeGameJoin(text);
    if (!id || !IsReplyTarget(nick)) return;
    // Anyone can ask, as often as they like: answered within a budget, never flooding the server.
    if (!seatAnswers_.take(nick, Now())) return;
    const std::optional<TSeatRefusal> refusal =
        game_ ? game_->joinAsked(nick, *id, Now()) : std::optional(TSeatRefusal::UnknownGame);
    qCDebug(lcGame).noquote() << "seat request from" << PeerText(nick) << "for" << FromBytes(*id) << ":"
                              << (refusal ? "refused" : "invited");
    // A refusal has changed no seats, so this path needs no pump.
    if (refusal) {
        session_.sendAutomated(nick, EncodeGameNo({*id, *refusal}));
        return;
    }
    // A copy, so the stored invitation stays as Start made it while each asker gets the player
    // list of this moment.
    TGameInfo invitation = request_;
    invitation.Players = game_->advert().Players;
    session_.sendAutomated(nick, EncodeGameRequest(invitation, seat_), tag());
    emit seatGiven(nick);
    pump();
}

// Counts the other hosts whose folded nickname sorts before ours: for "carl" among "Anna" and
// "dave" the rank is 1. Hosts that know of the same games thus reach different slots without
// talking to each other. With no OtherHosts set the rank is 0.
std::size_t TOpenGameHosting::rank() const
{
    const std::string own = NickKey(session_.irc().IrcOptions.MyNick);
    std::size_t before = 0;
    for (const std::string& other : OtherHosts ? OtherHosts() : std::vector<std::string>{})
        if (NickKey(other) < own) ++before;
    return before;
}

std::size_t TOpenGameHosting::ownPrefixLength() const
{
    const std::string userHost = roster_.ownUserHost();
    if (userHost.empty()) return kUnknownPrefixLength;
    // The 1 is the "!" between nickname and user@host.
    return session_.irc().IrcOptions.MyNick.size() + 1 + userHost.size();
}

void TOpenGameHosting::pump()
{
    // Out of the lobby nothing can be told; joining it again tells everything anew.
    TVortex& irc = session_.irc();
    // This must come before take, which records its lines as told: taken while offline, they would
    // be lost.
    if (!game_ || !irc.IsConnected() || irc.Channels.Find(std::string(LobbyChannel)) == nullptr) {
        dueTimer_.stop();
        return;
    }
    const auto now = Now();
    for (const HostLine& line : game_->take(now, ownPrefixLength()))
        session_.sendAutomated(line.to, line.text, tag());
    const auto next = game_->nextDue();
    if (!next) {
        dueTimer_.stop();
        return;
    }
    // Rounded up, since a timer firing just before the due time would find nothing to send. An
    // overdue time becomes 0. The cap of 60000 ms means a refresh 300 s away wakes pump early a
    // few times, and each time it simply sets the timer again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    dueTimer_.start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60000)));
}
