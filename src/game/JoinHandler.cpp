/*
 * Sorts notices from other users by their leading token and takes an accepted game invitation all
 * the way to the running game. Invitations pass through queue_, and a zero timer hands them one by
 * one to JoinGame, which asks, checks the files, fetches missing PWADs and launches, sometimes
 * only after the game's server has replied. The flags asking_, inJoinGame_ and waitingForServer_
 * together make sure that invitationDone runs once per invitation, since it alone frees the way
 * for the next. The profile lookup is separate and remembers whom the user asked, so that
 * unrequested replies are dropped.
 */
#include "game/JoinHandler.h"

#include "game/GameLaunch.h"
#include "game/GameLog.h"
#include "game/HostPlan.h"
#include "game/JoinDecision.h"
#include "game/OpenGameList.h"
#include "game/PlayerLookup.h"
#include "game/PlayerLookupDialog.h"
#include "game/PlayerName.h"
#include "game/ReplyTarget.h"
#include "getwad/GetWadBinding.h"
#include "lobby/Games.h"
#include "lobby/PeerMessages.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/GameLauncher.h"
#include "platform/HandlerGuard.h"
#include "platform/TextBytes.h"
#include "session/IgnoreList.h"
#include "session/LobbyRoster.h"
#include "session/LobbySession.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <set>

namespace {

constexpr QChar kReplacement(0xFFFD);

// A NUL would end the shown text there and hide whatever follows it from the user.
QString VisibleText(const std::string& peerText)
{
    return FromWire(peerText).replace(QChar(0), kReplacement);
}

// Qt breaks lines of a box only at line feeds.
QString BoxText(const std::string& peerText)
{
    // Every carriage return becomes a line feed of its own, which suits the single ones of
    // JoinQuestionText; a CR LF pair would show as two breaks.
    return VisibleText(peerText).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Where the game's -connect goes: an address's own port, else the game's.
std::pair<std::string, std::uint16_t> ServerAddress(const std::string& hostAddr)
{
    std::string address = hostAddr, port;
    // In the bracketed form the colons inside belong to the address, so only one right after the
    // bracket starts a port. With the closing bracket at index 4, substr(1, 3) takes the three
    // characters between the brackets and the port text starts at index 6.
    if (!hostAddr.empty() && hostAddr.front() == '[') {
        const auto close = hostAddr.find(']');
        address = hostAddr.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < hostAddr.size() && hostAddr[close + 1] == ':')
            port = hostAddr.substr(close + 2);
    } else if (const auto colon = hostAddr.find(':'); colon != std::string::npos) {
        address = hostAddr.substr(0, colon);
        port = hostAddr.substr(colon + 1);
    }
    // The port text stays empty when the address names none; a PortNumber result of 0 selects
    // kGamePortDefault.
    const std::uint16_t number = PortNumber(port);
    return {address, number != 0 ? number : kGamePortDefault};
}

// Runs at the end of a scope, however it is left.
template <typename F> struct AtExit {
    // Called from the destructor, so it also runs on an early return or while an exception
    // unwinds. It must not throw itself: a destructor is noexcept by default, and an escaping
    // exception would end the program.
    F f;
    ~AtExit() { f(); }
};
// Lets `AtExit done{[...] {...}}` deduce the closure's type, which cannot be written out.
template <typename F> AtExit(F) -> AtExit<F>;

} // namespace

TJoinHandler::TJoinHandler(JoinView view, TLobbySession& session, LobbyRoster& roster, Dialogs& dialogs,
                           GameLauncher& launcher, GetWadBinding& getWad, QObject* parent)
    : QObject(parent), view_(view), session_(session), roster_(roster), dialogs_(dialogs),
      launcher_(launcher), getWad_(getWad)
{
    // ShowPlayerInfo later writes a reply into this same PlayerLookupInfo before it calls
    // ShowProfile, which takes no data of its own.
    frmPlayerLookup = new TfrmPlayerLookup(session_.state().PlayerLookupInfo, dialogs_, view_.window);
    AlertWindow = [](QWidget* window, int msec) { QApplication::alert(window, msec); };
    AlertBeep = [] { QApplication::beep(); };
    Now = [] { return std::chrono::steady_clock::now(); };
    AskServer = [this](const std::string& address, std::uint16_t port,
                       std::function<void(const std::optional<TQueryReply>&)> done) {
        querier_.probeOnce(FromBytes(address), port, 2, this,
                           [done](const OpenGameProbe& probe) { done(probe.reply); });
    };
    THandlerGuard& g = session_.guard();
    g.on(&session_, &TLobbySession::MessageNotice, this, &TJoinHandler::sckIRCMessageNotice);
    g.on(view_.Lookup1, &QAction::triggered, this, &TJoinHandler::Lookup1Click);
    g.on(view_.LookupPlayer1, &QAction::triggered, this, &TJoinHandler::LookupPlayer1Click);
}

void TJoinHandler::sckIRCMessageNotice(const std::string& NickName, const std::string& Content)
{
    if (!session_.irc().IsConnected()) return;
    // Checked before any decoding, so an ignored sender neither takes a place in the queue nor
    // gets an answer.
    if (IsIgnored(session_.state().IgnoreList, NickName)) return;
    if (Content.starts_with(TokGameRequest)) {
        offerInvitation(NickName, Content);
    } else if (Content.starts_with(TokGameNo)) {
        // Only the host we asked, about the game we asked for: nobody else can refuse us a seat.
        const auto no = DecodeGameNo(Content);
        if (!no || !expectsInvitation(NickName, no->Id)) return;
        // Forgotten before the signal goes out, so a repeated refusal for the same game finds no
        // entry and is dropped above.
        forgetInvitation(NickName, no->Id);
        emit seatRefused(NickName, *no);
    } else if (Content.starts_with(TokInfoLookup)) {
        ShowPlayerInfo(NickName, Content);
    } else if (Content.starts_with(TokInfoRequest)) {
        AnswerPlayerInfo(NickName);
    }
}

void TJoinHandler::offerInvitation(const std::string& NickName, const std::string& Content)
{
    const InvitationQueue::Outcome outcome = queue_.offer(NickName, Content, Now());
    // Indexed by the outcome's numeric value: the texts must stand in the enum's declaration
    // order, and a new outcome needs a text here as well as a case below.
    static constexpr const char* kOutcomes[] = {
        "waits its turn", "replaces the sender's waiting one", "dropped: the queue is full",
        "dropped: the sender is now on hold", "dropped: the sender is on hold"};
    qCDebug(lcGame).noquote() << "invitation from" << PeerText(NickName)
                              << kOutcomes[static_cast<int>(outcome)];
    switch (outcome) {
    case InvitationQueue::Outcome::Queued:
    case InvitationQueue::Outcome::Replaced:
    case InvitationQueue::Outcome::DroppedOnHold: // told once, when the hold began
        break;
    case InvitationQueue::Outcome::DroppedFull:
        roster_.AddDisplayLine(QStringLiteral("*** Game invite from %1 was not asked: too many invitations "
                                              "are waiting.")
                                   .arg(PeerText(NickName)));
        break;
    case InvitationQueue::Outcome::HoldStarted:
        roster_.AddDisplayLine(QStringLiteral("*** Game invites from %1 come faster than anyone could answer "
                                              "them: they are not asked for the next %2 seconds.")
                                   .arg(PeerText(NickName))
                                   .arg(std::chrono::seconds(InvitationQueue::kHoldTime).count()));
        break;
    }
    // Called after a drop as well; scheduleNextInvitation finds out for itself whether there is
    // anything to do.
    scheduleNextInvitation();
}

void TJoinHandler::scheduleNextInvitation()
{
    // Each of these cases has a later trigger: invitationDone calls here again after the current
    // question, a pending timer will take the next one, and an empty queue waits for the next
    // offer.
    if (asking_ || nextScheduled_ || queue_.empty()) return;
    nextScheduled_ = true;
    // From the event loop, not from inside the socket's delivery of the line: the rest of what was
    // read meets the queue, and the question's own event loop is never nested in another question's.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the question is asked. Were it still set when invitationDone schedules
        // the next invitation, that call would return at once and the queue would stand still.
        nextScheduled_ = false;
        session_.guard().run([this] { askNextInvitation(); });
    });
}

void TJoinHandler::askNextInvitation()
{
    if (asking_) return;
    std::optional<InvitationQueue::Invitation> next = queue_.take();
    // It may have waited while the connection went or the user ignored the sender.
    while (next && (!session_.irc().IsConnected() || IsIgnored(session_.state().IgnoreList, next->sender)))
        next = queue_.take();
    if (!next) return;
    // May stay set after this function returns: when the launch waits for the server,
    // serverAnsweredBeforeLaunch ends the invitation instead.
    asking_ = true;
    current_ = next;
    // Tells serverAnsweredBeforeLaunch that JoinGame is still on the stack. If AskServer answers
    // at once, that method leaves the finishing to the guard below; if it answers later, the guard
    // sees waitingForServer_ and leaves it to that method. Either way invitationDone runs once.
    inJoinGame_ = true;
    const AtExit done{[this] {
        inJoinGame_ = false;
        if (!waitingForServer_) invitationDone();
    }};
    JoinGame(next->sender, next->content);
}

void TJoinHandler::invitationDone()
{
    // Must be cleared before scheduleNextInvitation, which does nothing while it is set.
    asking_ = false;
    if (current_) queue_.answered(*current_);
    current_.reset();
    scheduleNextInvitation();
}

void TJoinHandler::expectInvitation(const std::string& host, const std::string& id)
{
    const auto now = Now();
    // Drops what has expired and any earlier request to the same host, so a host has at most one
    // entry: asking it for game A and then for game B leaves only B expected.
    std::erase_if(expected_, [&](const Expected& e) {
        return now - e.at >= kSeatAnswerTime || e.host == NickKey(host);
    });
    expected_.push_back({NickKey(host), id, now});
}

void TJoinHandler::forgetInvitation(const std::string& host, const std::string& id)
{
    // Both must match, so forgetting an older game leaves a newer request to the same host in
    // place.
    std::erase_if(expected_, [&](const Expected& e) { return e.host == NickKey(host) && e.id == id; });
}

bool TJoinHandler::expectsInvitation(const std::string& host, const std::string& id) const
{
    const auto now = Now();
    // Expired entries are only passed over here, since the method is const; the next
    // expectInvitation removes them. An entry exactly 60 seconds old counts as expired in both
    // places.
    return std::any_of(expected_.begin(), expected_.end(), [&](const Expected& e) {
        return e.host == NickKey(host) && e.id == id && now - e.at < kSeatAnswerTime;
    });
}

namespace {

// What was answered, in the chat as well: the boxes are gone once answered, and the user may want to
// know later who asked for which game.
QString InvitationRecord(const std::string& host, const TGameInfo& request, TGameAnswerKind kind,
                         const std::string& file)
{
    // Null for an IWAD that is not in the game table; the record then shows the name the host
    // sent.
    const TGame* game = GameOfIwad(request.IWAD);
    QString what = game != nullptr ? FromBytes(std::string(game->Name)) : PeerText(request.IWAD);
    if (!request.GameType.empty()) what += QStringLiteral(", ") + PeerText(request.GameType);
    const QString f = PeerText(file);
    QString answer;
    switch (kind) {
    case TGameAnswerKind::Joined:
        answer = QStringLiteral("you accepted, and the game starts");
        break;
    case TGameAnswerKind::Declined:
        answer = QStringLiteral("you declined");
        break;
    case TGameAnswerKind::Missing:
        answer = QStringLiteral("you could not join: %1 is missing").arg(f);
        break;
    case TGameAnswerKind::Checksum:
        answer = QStringLiteral("you could not join: your %1 differs from the host's").arg(f);
        break;
    case TGameAnswerKind::FetchFailed:
        answer = QStringLiteral("you could not join: %1 could not be downloaded").arg(f);
        break;
    // Neither of these names a file, so the text stays general.
    case TGameAnswerKind::Refused:
    case TGameAnswerKind::Unknown:
        answer = QStringLiteral("you could not join");
        break;
    }
    // One arg call with three texts fills the places in a single pass. With chained calls, a "%2"
    // inside the host's own text would be taken for a place to fill.
    return QStringLiteral("*** Game invite from %1 (%2): %3.").arg(PeerText(host), what, answer);
}

} // namespace

void TJoinHandler::answerHost(const std::string& host, const TGameInfo& request, TGameAnswerKind kind,
                              const std::string& file)
{
    // Written before the checks below, so the chat keeps the record even when no notice can be
    // sent.
    roster_.AddDisplayLine(InvitationRecord(host, request, kind, file));
    // The connection may have gone while a box was open or GetWAD was running, so it is checked
    // again here.
    if (!IsReplyTarget(host) || !session_.irc().IsConnected()) return;
    qCDebug(lcGame).noquote() << "answering" << PeerText(host)
                              << PeerText(EncodeGameAnswer(TGameAnswer{kind, file}));
    session_.irc().Notice(host, EncodeGameAnswer(TGameAnswer{kind, file}));
}

bool TJoinHandler::JoinGame(const std::string& NickName, const std::string& Content)
{
    // An invitation to a game the player asked for a seat in is not asked again, nor announced.
    const TOpenSeat seat = DecodeOpenSeat(Content);
    // An invitation without an id never counts as asked for. A match is used up at once, so a
    // second invitation to the same game is put to the user like any other.
    const bool asked = !seat.Id.empty() && expectsInvitation(NickName, seat.Id);
    if (asked) forgetInvitation(NickName, seat.Id);

    if (!asked) {
        // The flash lasts 5 * 500 = 2500 ms; an empty hook is skipped.
        if (session_.settings().FlashOnGame && AlertWindow) AlertWindow(view_.window->window(), 5 * 500);
        if (session_.settings().BeepOnGame && AlertBeep) AlertBeep();
    }

    TGameInfo request;
    DecodeGameRequest(Content, request);
    qCDebug(lcGame).noquote() << (asked ? "taking the asked-for invitation of" : "asking whether to join")
                              << PeerText(NickName) << "at" << PeerText(request.HostAddr)
                              << PeerText(request.HostPort);
    // For an asked-for invitation the test stops at `asked` and no box opens. Otherwise nothing
    // about the local files is checked until the user has said yes.
    if (!asked && !dialogs_.askYesNo(view_.window, QString(), BoxText(JoinQuestionText(NickName, request)),
                                     Dialogs::Icon::Information)) {
        answerHost(NickName, request, TGameAnswerKind::Declined);
        return false;
    }

    // As the settings stand once the question is answered.
    const TSettings& settings = session_.settings();
    // Filled once, before the loop: settings changed while GetWAD runs do not alter the later
    // rounds.
    JoinSetup setup;
    setup.Config = settings.ProgConfig;
    setup.PWADDirs = settings.PWADDirectories;
    setup.RecordDemo = settings.ClientDemo.Record;
    setup.DemoFileName = DemoFilePath(settings.ClientDemo.FileName,
                                      GameFolderTakesFiles(FromBytes(settings.ProgConfig.ChocDoomPath)),
                                      ToBytes(session_.settingsFolder()));
    setup.Doom191Demo = settings.UseDoom191Demo;
    setup.Nodes = seat.Nodes;

    // Each round decides afresh with the indexes fetched so far. If PWADs 0 and 2 are missing,
    // each gets its own question and a third round can yield the command. As a fetched PWAD is not
    // asked for again, the rounds are bounded by the number of PWADs.
    std::set<std::size_t> fetched;
    while (true) {
        const JoinDecision decision = DecideJoin(request, setup, fetched);
        if (const auto* refusal = std::get_if<JoinRefusal>(&decision)) {
            qCDebug(lcGame).noquote() << "not joining:" << PeerText(refusal->text);
            // The host is told before the box opens, so its answer does not wait for the user to
            // close it.
            answerHost(NickName, request, refusal->kind, refusal->file);
            dialogs_.error(view_.window, BoxText(refusal->text));
            return false;
        }
        if (const auto* missing = std::get_if<JoinAskGetWad>(&decision)) {
            const QString question = QStringLiteral("You do not have ") + VisibleText(missing->fileName) +
                                     QStringLiteral(", Would you like GETWAD to search for it?");
            if (!dialogs_.askYesNo(view_.window, QString(), question, Dialogs::Icon::Question)) {
                // Turning down the download is reported as a missing file, not as Declined: the
                // user did want to join.
                answerHost(NickName, request, TGameAnswerKind::Missing, missing->fileName);
                return false;
            }
            const int saved = getWad_.fetch(view_.window, missing->fileName, missing->directory,
                                            session_.getWadSettingsFile(), std::string(GetWADSection));
            // Only 0 counts as failure here. Any other result goes round the loop, where
            // DecideJoin looks for the file itself.
            if (saved == 0) {
                answerHost(NickName, request, TGameAnswerKind::FetchFailed, missing->fileName);
                return false;
            }
            fetched.insert(missing->index);
            continue;
        }
        const auto& command = std::get<GameCommand>(decision);
        // Only a seat the player asked for is worth the extra question, and only while the
        // settings allow pinging; all other joins start now.
        if (!asked || !AskServer || !session_.settings().PingListedGames) {
            launchJoined(NickName, request, command, asked);
            return false;
        }
        // The list's state may be half a minute old: one more question before the game starts.
        const auto [address, port] = ServerAddress(request.HostAddr);
        // Set before the call because the answer may arrive inside it. Set afterwards, it would
        // stay true with nobody left to clear it, and no further invitation would be asked.
        waitingForServer_ = true;
        // The answer may come after this object is gone. For the same reason the callback holds
        // copies of the host, request and command, which are locals or borrowed references here.
        QPointer<TJoinHandler> self(this);
        AskServer(address, port, [self, NickName, request, command](const std::optional<TQueryReply>& reply) {
            if (!self) return;
            self->session_.guard().run(
                [&] { self->serverAnsweredBeforeLaunch(NickName, request, command, reply); });
        });
        // False when the answer has already come and been dealt with inside AskServer.
        return waitingForServer_;
    }
}

void TJoinHandler::serverAnsweredBeforeLaunch(const std::string& host, const TGameInfo& request,
                                              const GameCommand& command,
                                              const std::optional<TQueryReply>& reply)
{
    waitingForServer_ = false;
    // Covers the early returns below too; while JoinGame is still running, its caller ends the
    // invitation instead.
    const AtExit done{[this] {
        if (!inJoinGame_) invitationDone();
    }};
    // No answer proves nothing (a datagram may be lost): the game itself tells when it cannot join.
    if (reply && reply->State != static_cast<std::uint8_t>(TServerState::Waiting)) {
        answerHost(host, request, TGameAnswerKind::Refused);
        dialogs_.error(
            view_.window,
            QStringLiteral("%1's game has started already: nobody can join it now.").arg(PeerText(host)));
        return;
    }
    // A MaxPlayers of 0 is not taken as a limit. With a limit of 4, a game of 4 players is full
    // and one of 3 is still joined.
    if (reply && reply->MaxPlayers > 0 && reply->Players >= reply->MaxPlayers) {
        answerHost(host, request, TGameAnswerKind::Refused);
        dialogs_.error(view_.window, QStringLiteral("%1's game is full.").arg(PeerText(host)));
        return;
    }
    launchJoined(host, request, command, true);
}

void TJoinHandler::launchJoined(const std::string& host, const TGameInfo& request, const GameCommand& command,
                                bool asked)
{
    // A copy, because the lobby name's arguments are added behind those that DecideJoin built.
    GameCommand game = command;
    const ArgumentList name =
        LobbyNameArguments(session_.settingsFolder(), FromBytes(session_.settings().ProgConfig.ChocDoomPath),
                           session_.irc().IrcOptions.MyNick);
    game.arguments.insert(game.arguments.end(), name.begin(), name.end());
    // The arguments carry the host's file names and options.
    qCDebug(lcGame).noquote() << "joining:" << FromBytes(game.program)
                              << PeerText(CommandLineText(game.arguments)) << "in"
                              << FromBytes(game.workingDirectory);
    // With DebugMode the arguments are shown and no game starts, but the steps after it run all
    // the same.
    if constexpr (DebugMode)
        dialogs_.message(view_.window, FromBytes(CommandLineText(game.arguments)));
    else
        launcher_.start(ToGameLaunch(game));
    answerHost(host, request, TGameAnswerKind::Joined);
    // The next game must not overwrite this one's demo.
    session_.changeSettings([](TSettings& s) { s.ClientDemo = {}; });
    // Only for a seat the player asked for; an invitation out of the blue has no request to
    // settle.
    if (asked) emit seatTaken(host);
}

void TJoinHandler::AnswerPlayerInfo(const std::string& NickName)
{
    // Dropped without a word: a stranger asking faster must not make us flood the server.
    if (!IsReplyTarget(NickName) || !replies_.take(NickName, Now())) return;
    TGlobalState& state = session_.state();
    // Built anew for each reply, so it reflects the configuration as it stands now.
    state.OwnPlayerInfo = OwnPlayerInfoFrom(session_.settings().ProgConfig);
    session_.irc().Notice(NickName, EncodePlayerInfo(state.OwnPlayerInfo));
}

void TJoinHandler::ShowPlayerInfo(const std::string& NickName, const std::string& Content)
{
    // Anybody can send a profile reply; a box the user did not ask for, under a name of the sender's
    // choosing, is not shown.
    const std::string key = NickKey(NickName);
    // The order matters: the name enters profileAnswered_ only if a request to it is waiting, so
    // strangers cannot make the set grow. The insertion fails for a second reply to the same
    // request, which is then dropped.
    if (!lookedUp_.waiting(key, Now()) || !profileAnswered_.insert(key).second) return;
    profileFrom_ = key;
    // Decoded into a fresh object, so nothing of the previously shown player can remain in the
    // dialog's data.
    TPlayerInfo reply;
    DecodePlayerInfo(Content, reply);
    session_.state().PlayerLookupInfo = reply;
    frmPlayerLookup->ShowProfile();
}

void TJoinHandler::Lookup1Click()
{
    lookUp(roster_.pickedNick());
}

void TJoinHandler::LookupPlayer1Click()
{
    lookUp(roster_.currentClient());
}

void TJoinHandler::lookUp(const std::string& nick)
{
    if (!session_.irc().IsConnected()) {
        dialogs_.error(view_.window, QString::fromUtf8(kRefuseNotConnected));
        return;
    }
    if (nick.empty()) {
        dialogs_.message(view_.window, QString::fromUtf8(kLookupWhom));
        return;
    }
    // The other side answers one asker once per half minute: asking again within it would only queue
    // a line that holds back the chat.
    const auto now = Now();
    const std::string key = NickKey(nick);
    if (lookedUp_.waiting(key, now)) {
        // The dialog holds one reply at a time, so it is reopened only if that reply is this
        // player's; otherwise the click sends and shows nothing.
        if (profileFrom_ == key) frmPlayerLookup->ShowProfile();
        return;
    }
    lookedUp_.asked(key, now);
    // Allows one reply to the new request. Without this, the insertion in ShowPlayerInfo would
    // fail and a player looked up once could not be shown again.
    profileAnswered_.erase(key);
    session_.irc().Notice(nick, std::string(TokInfoRequest));
}
