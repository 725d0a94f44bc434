#pragma once
// The chat tab: the connection cycle, the chat display, the nickname and client lists, the input line
// and the ignore list. Its handlers are thin: they turn session events and the user's actions into
// display lines and list changes; the decisions are in ChatCommands and NickRules. It offers the
// other subsystems a roster (LobbyRoster) and sees nothing of the main window but its view.

#include "chat/ChatDisplay.h"
#include "chat/InputLine.h"
#include "chat/Netsplits.h"
#include "chat/NickListModel.h"
#include "chat/NickRules.h"
#include "irc/VortexLink.h"
#include "session/AnswerWait.h"
#include "session/LobbyRoster.h"
#include "session/SettingsModel.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Dialogs;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TChatLog;
class TLobbySession;
class TfrmIgnore;

// The controls the chat tab works with, by their names on the form.
struct ChatView {
    QWidget* window; // the ignore list dialog's parent
    QTabWidget* pcMain;
    QWidget* tabChat;
    QPlainTextEdit* richedtDisplay;
    QListView* lstNicknames;
    QListView* lstKRClients;
    QLineEdit* edtMaxPlayers;
    QPushButton* btnRepop;
    QLineEdit* edtInput;
    QLabel* lblInputRoom; // beside the input line: its room near the limit, and what did not fit
    QFrame* pnlFind;      // the find bar under the display, shown by Ctrl+F
    QLineEdit* edtFind;
    QPushButton* btnFindNext;
    QPushButton* btnFindPrev;
    QPushButton* btnFindClose;
    QLabel* lblFindResult;
    QAction* Connect1;
    QAction* Add1; // Player > Ignore List
    QAction* Delete1;
    QAction* OpenList2;
    QAction* AddUser1; // the nickname list's popup
    QAction* DeleteUser1;
    QAction* OpenList1;
};

class TChatTab : public QObject, public LobbyRoster {
    Q_OBJECT
public:
    TChatTab(ChatView view, TLobbySession& session, Dialogs& dialogs, QObject* parent = nullptr);
    ~TChatTab() override;

    // LobbyRoster
    std::string ownUserHost() const override { return ownUserHost_; }
    std::vector<std::string> selectedClients() const override;
    std::vector<std::string> nicknames() const override;
    std::string hostOf(const std::string& nick) const override;
    std::string currentClient() const override;
    std::string pickedNick() const override;
    // One time-stamped line at the end of the chat display, shown at the end of the current pass.
    void AddDisplayLine(const QString& Text) override;

    // Shows the display lines still waiting for the end of the pass.
    void flushDisplay();
    // The client list's selected entries, in list order.
    QStringList SelectedClients() const;
    TfrmIgnore* ignoreDialog() const { return frmIgnore; }
    TNickListModel& nicknameList() { return nicks_; }
    TNickListModel& clientList() { return clients_; }
    TChatDisplay& display() { return display_; }
    // The chat log while one is kept; null otherwise.
    TChatLog* chatLog() const { return log_.get(); }

    // How a highlighted line alerts the user while the window is in the background; tests replace
    // them. The tray is the main window's: it listens for Highlighted.
    std::function<void(QWidget* window, int msec)> AlertWindow;
    std::function<bool()> WindowIsActive;

    void Connect1Click();
    void tabChatShow();
    void sckIRCSocketConnect();
    void sckIRCSocketDisconnect();
    void sckIRCReconnectScheduled(int Attempt, int Seconds);
    // Typed lines that had not left when the connection went: held for the next one, sent late, or
    // given up.
    void sckIRCLinesHeld(const std::vector<std::string>& Lines);
    void sckIRCSentLate(const std::string& Line);
    void sckIRCNotSent(const std::string& Line);
    void sckIRCIRCNickRefused(const std::string& Nickname, int Reply, const std::string& Reason);
    void sckIRCAfterNickChanged(const std::string& Oldnick, const std::string& Newnick);
    void sckIRCSaslLogin(bool LoggedIn, const std::string& Account, const std::string& Reason);
    void sckIRCUserExtendedJoin(const std::string& Nickname, const std::string& Hostname,
                                const std::string& ChannelName, const std::string& Account,
                                const std::string& RealName);
    void sckIRCIRCMotd(const std::string& Line, bool EndOfMotd);
    void sckIRCBeforeJoin(const std::string& Channelname);
    void sckIRCIRCNickInUse(const std::string& Nickname);
    void sckIRCIRCCannotJoin(const std::string& Servername, const std::string& Channel,
                             const std::string& Nick, const std::string& Reason);
    void sckIRCUserTopic(const std::string& ChannelName, const std::string& Nickname,
                         const std::string& Topic);
    void sckIRCMessageChannel(const std::string& Channelname, const std::string& Content,
                              const std::string& Nickname, const std::string& Ident, const std::string& Mask);
    void sckIRCMessageAction(const std::string& NickName, const std::string& Content,
                             const std::string& Destination);
    void sckIRCMessagePrivate(const std::string& Nickname, const std::string& Ident, const std::string& Mask,
                              const std::string& Content);
    void sckIRCBeforePrivateMessage(const std::string& Destination, const std::string& Content);
    void sckIRCUserJoin(const std::string& Nickname, const std::string& Hostname,
                        const std::string& ChannelName);
    void sckIRCUserPart(const std::string& Nickname, const std::string& Hostname,
                        const std::string& Channelname, const std::string& Reason);
    void sckIRCUserQuit(const std::string& Nickname, const std::string& User, const std::string& Host,
                        const std::string& Reason);
    void sckIRCUserKick(const std::string& KickedUser, const std::string& Kicker,
                        const std::string& ChannelName, const std::string& Reason);
    void sckIRCUserNickChange(const std::string& Oldnick, const std::string& Newnick);
    void sckIRCIRCMode(const std::string& Nickname, const std::string& Destination, const std::string& Mode,
                       const std::string& Parameter);
    void sckIRCIRCNames(const std::string& Commanicks, const std::string& ChannelName, bool endofnames);
    void sckIRCIRCWho(const std::string& ChannelName, const std::string& Nickname,
                      const std::string& Username, const std::string& Hostname, const std::string& Name,
                      const std::string& Servername, const std::string& status, const std::string& other,
                      bool EndOfWho);
    void btnRepopClick();
    void lstKRClientsClick();
    void edtMaxPlayersChange();
    void lstNicknamesClick();
    void edtInputKeyDown(int Key, Qt::KeyboardModifiers Shift);
    // Tab, Up and Down in the input line; true when the key was used (Tab with nothing to complete
    // moves the focus as usual).
    bool edtInputSpecialKey(int Key, Qt::KeyboardModifiers Shift);
    void showFind();
    void findNext(bool backward);
    void hideFind();
    void AddUser1Click();
    void DeleteUser1Click();
    void OpenList1Click();

signals:
    // A line that names the user, or a private message, arrived while the window was in the background
    // (at most one in ten seconds).
    void Highlighted(const QString& line);

private:
    void bind();
    // Connect as the user chose: the selected server entry, the configured nickname.
    void connectChosen();
    void addMarkedLine(QStringView text, bool marked);
    // The buffer a handler builds its display line in, emptied; kept from line to line, so a busy
    // lobby's lines cost no strings of their own. The display copies what it is given.
    QString& startLine();
    // The own nickname as the display compares it, decoded once per nickname.
    const QString& myNickText();
    void chatLogToggled(bool on);
    // The settings this tab follows: the display's line limit, the chat log, the looks of its
    // controls.
    void followSettings();
    void contextEntryAt(QListView* list, const QPoint& at);
    void sckIRCServerQuote(const std::string& Line);
    void learnOwnUserHost(const std::string& Line);
    void userLeft(const QString& nick, const QString& line);
    // "* nick" + saying + reason + ")": a part's or a quit's line, built in the reused buffer.
    void userLeft(const std::string& nickname, QStringView saying, const std::string& reason);
    // Another user left: out of both lists, with what was known of them.
    void leaveLists(const QString& nick);
    // A quit or join folded into a netsplit's line: the line is shown, or made again.
    void showFold(const TNetsplits::Verdict& folded);
    // The folds that have gone quiet end; their lines are final.
    void endQuietFolds();
    void endAllFolds();
    void recomputeCounter();
    // The input line's note; leftOut: what the last insertion could not take.
    void showInputRoom(int leftOut = 0);
    // A typed line as its echo showed it ("<nick> text", "* nick text", "PM <target> text"); empty for
    // a line the user did not type.
    QString typedLineShown(const std::string& line);
    int selectedClientCount() const;
    bool ignored(const std::string& nick) const;
    QString currentNickEntry() const;
    QString pickedIn(const QListView* list) const;

    ChatView view_;
    TLobbySession& session_;
    Dialogs& dialogs_;
    TChatDisplay display_;
    TNickListModel nicks_;
    TNickListModel clients_;
    TNickCompleter completer_;
    TInputHistory history_;
    std::unique_ptr<TChatLog> log_;
    bool lobbyJoinAsked_ = false; // JOIN was sent for this registration
    // Populate List's WHO of the lobby, until its end arrives.
    TAnswerWait lobbyWho_;
    std::optional<VortexClock::time_point> lastHighlightNotice_; // when Highlighted was last told
    TNamesGatherer names_;
    TNetsplits netsplits_;
    QTimer foldsQuiet_; // runs while a fold is open
    TNickFallback nickFallback_;
    int nickRefusals_ = 0;
    bool nickGivenUp_ = false;
    std::string nickRefusedBecause_; // the server's reason for the last refused nickname
    // Lines of the registration the user must still read once the join has cleared the display: which
    // nickname was taken instead, how the login went.
    QStringList registrationNotes_;
    void addRegistrationNote(const QString& line);
    std::string ownUserHost_; // "user@host" from our own JOIN; empty while unknown
    QString line_;
    TLooks shownLooks_[3];  // what the display, the nickname list and the input line were given last
    int counterShown_ = -1; // the count counterText_ was made for
    QString counterText_;
    std::string myNickBytes_;
    QString myNickText_;
    // The window's port while a server entry with its own port is in use.
    std::optional<std::string> plainPort_;
    TfrmIgnore* frmIgnore = nullptr;        // created hidden, a child window of the main window
    const QListView* lastPicked_ = nullptr; // the list the user picked an entry in last
    // Players picked for a game who went with a dropped connection or a server's quit (a server going
    // down, a netsplit), by entry key: each is picked again once the lobby lists it as a client again.
    // A quit is remembered for a minute, one of our own drop until the user connects anew.
    QHash<QString, std::optional<VortexClock::time_point>> pickAgain_;
    QHash<QString, std::string> clientHosts_; // by entry key, for the clients listed
    void rememberPicked(const QString& nick, std::optional<VortexClock::time_point> until);
    void pickAgainIfPickedBefore(const QString& nick);
};
