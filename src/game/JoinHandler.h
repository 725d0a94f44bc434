#pragma once
// Notices from other users: game invitations (asked, checked, joined, answered) and the player
// profile lookup (answered, shown). Owns the player information dialog.
//
// Any user can send notices, so none of them may open windows without bound: one invitation is asked
// at a time, from the event loop and never from inside the socket's delivery; the others wait in a
// short queue or are dropped with a line in the chat. Profile requests are answered within a budget.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/CommandLine.h"
#include "game/GameQuerier.h"
#include "game/InvitationQueue.h"
#include "game/ReplyTarget.h"
#include "irc/VortexPacing.h"
#include "lobby/Globals.h"
#include "lobby/OpenGameMessages.h"
#include "session/AnswerWait.h"

class Dialogs;
class GameLauncher;
class GetWadBinding;
class LobbyRoster;
class QAction;
class QWidget;
class TLobbySession;
class TfrmPlayerLookup;
enum class TGameAnswerKind;

// The controls the join handler works with, by their names on the form; what it reads of the
// Configuration tab comes from the settings.
struct JoinView {
    QWidget* window;        // flashed on an invitation; parent of the boxes and the player dialog
    QAction* Lookup1;       // Player > Lookup
    QAction* LookupPlayer1; // the client list's popup
};

inline constexpr const char* kLookupWhom =
    "Select the player to look up first: a nickname in the list at the right of the Chat tab, or in its "
    "Players list.";

class TJoinHandler : public QObject {
    Q_OBJECT
public:
    TJoinHandler(JoinView view, TLobbySession& session, LobbyRoster& roster, Dialogs& dialogs,
                 GameLauncher& launcher, GetWadBinding& getWad, QObject* parent = nullptr);

    void sckIRCMessageNotice(const std::string& NickName, const std::string& Content);
    // Player > Lookup: the nickname picked last in either list of the Chat tab; the client list's
    // popup: its entry under the pointer.
    void Lookup1Click();
    void LookupPlayer1Click();
    TfrmPlayerLookup* playerDialog() const { return frmPlayerLookup; }

    // The player asked `host` for a seat in open game `id`: the host's invitation to that game is taken
    // without asking again (the player asked), for as long as an answer may take.
    void expectInvitation(const std::string& host, const std::string& id);
    bool expectsInvitation(const std::string& host, const std::string& id) const;
    // The seat request never left (the connection went first): its invitation is not waited for.
    void forgetInvitation(const std::string& host, const std::string& id);
    static constexpr std::chrono::seconds kSeatAnswerTime{60};
    // Asks the server of a game joined from the list once more just before it starts: done gets its
    // answer, or none. Empty: not asked. Tests put their own in.
    std::function<void(const std::string& address, std::uint16_t port,
                       std::function<void(const std::optional<TQueryReply>&)> done)>
        AskServer;

    // The invitation alert: flashes the top-level window for msec, sounds the system beep. Tests put
    // recorders in their place.
    std::function<void(QWidget* window, int msec)> AlertWindow;
    std::function<void()> AlertBeep;
    // The clock the invitation queue and the reply budget go by; tests move it by hand.
    std::function<std::chrono::steady_clock::time_point()> Now;

    // An invitation is being asked or checked (its boxes are open).
    bool asking() const { return asking_; }
    std::size_t waitingInvitations() const { return queue_.size(); }

signals:
    // The host we asked for a seat has none for us.
    void seatRefused(const std::string& host, const TGameNo& refusal);
    // The game of a host we asked for a seat has started here.
    void seatTaken(const std::string& host);

private:
    void offerInvitation(const std::string& NickName, const std::string& Content);
    void scheduleNextInvitation();
    void askNextInvitation();
    // True when the launch waits for the server's answer (a game joined from the list).
    bool JoinGame(const std::string& NickName, const std::string& Content);
    void launchJoined(const std::string& host, const TGameInfo& request, const GameCommand& command,
                      bool asked);
    void serverAnsweredBeforeLaunch(const std::string& host, const TGameInfo& request,
                                    const GameCommand& command, const std::optional<TQueryReply>& reply);
    void invitationDone();
    // Tells the host what was answered, and the chat display too.
    void answerHost(const std::string& host, const TGameInfo& request, TGameAnswerKind kind,
                    const std::string& file = {});
    void lookUp(const std::string& nick);
    void AnswerPlayerInfo(const std::string& NickName);
    void ShowPlayerInfo(const std::string& NickName, const std::string& Content);

    JoinView view_;
    TLobbySession& session_;
    LobbyRoster& roster_;
    Dialogs& dialogs_;
    GameLauncher& launcher_;
    GetWadBinding& getWad_;
    TfrmPlayerLookup* frmPlayerLookup = nullptr; // created hidden, a child window of the main window
    InvitationQueue queue_;
    // Profile replies: one per asker in half a minute and five in all, so no stranger can make us flood
    // the server into disconnecting us.
    TReplyBudget replies_{TAnswerWait::kPatience, kProfileRepliesPerWindow};
    // Profile requests we sent, by nickname in lower case. A reply is shown only as the answer to one
    // of them while it waits, once; the user's clicks alone add to either.
    TAnswerWaits lookedUp_;
    std::set<std::string> profileAnswered_;
    std::string profileFrom_; // whose reply the dialog holds, in lower case
    bool asking_ = false;
    bool nextScheduled_ = false;
    std::optional<InvitationQueue::Invitation> current_; // the invitation being asked or checked
    bool inJoinGame_ = false;
    bool waitingForServer_ = false;
    struct Expected {
        std::string host; // in lower case
        std::string id;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Expected> expected_;
    TGameQuerier querier_;
};
