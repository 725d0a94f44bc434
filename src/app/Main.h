#pragma once
// The main window. How a subsystem adds a handler: declare it in its own region below, define it in
// its own file, and connect it in that file's bind...() function with on(sender, &Signal, &handler);
// on() shows an error that escapes the handler in the error box and the program goes on.
// The Enter key reaches no control as a key press: take it with onKeyDown(widget, handler), never
// with QLineEdit::returnPressed.

#include "irc/Vortex.h"
#include "irc/VortexSocket.h"
#include "lobby/GlobalState.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>

namespace Ui {
class TfrmMain;
}
class Dialogs;
class GameLauncher;
class GetWadBinding;
class TAboutBox;
class QAction;
class QButtonGroup;
class QKeyEvent;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// ---- chat lobby (src/chat/): forward declarations ----
class TfrmIgnore;
class TChatLobby;
// ---- end chat lobby ----
// ---- hosting (src/game/Host*): forward declarations ----
struct HostTabValues;
struct HostSetup;
// ---- end hosting ----
// ---- joining and player lookup (src/game/Join*, src/game/PlayerLookup*): forward declarations ----
class TfrmPlayerLookup;
// ---- end joining and player lookup ----

// What the window is built with. Production passes the real services; tests pass scripted ones.
struct TfrmMainDeps {
    QString programFolder;  // folder of the executable, with its trailing separator
    QString settingsFolder; // empty: the program folder when writable, else the per-user folder
    Dialogs* dialogs = nullptr;
    GameLauncher* launcher = nullptr;
    GetWadBinding* getWad = nullptr;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TfrmMainDeps deps, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The IRC component. Its socket comes first: it must outlive the component.
    VortexSocket sckIRCSocket;
    TVortex sckIRC{sckIRCSocket};

    Ui::TfrmMain& form() { return *ui; }
    TGlobalState& state() { return state_; }
    const TGlobalState& state() const { return state_; }
    Dialogs* dialogs() const { return deps_.dialogs; }
    GameLauncher* launcher() const { return deps_.launcher; }
    GetWadBinding* getWad() const { return deps_.getWad; }
    const QString& programFolder() const { return deps_.programFolder; }
    const QString& settingsFolder() const { return settingsFolder_; }
    // Full path of the settings file: the settings folder, ProgName and ".ini".
    QString settingsFileName() const;

    // Runs a window handler; an escaping error goes to the error box and the program goes on.
    void guarded(const std::function<void()>& handler) noexcept;

    // connect() for window handlers: a member function (with the signal's arguments or none) or a
    // callable, run through guarded().
    template <typename Sender, typename Signal, typename Handler>
    QMetaObject::Connection on(Sender* sender, Signal signal, Handler handler)
    {
        return connect(sender, signal, this, [this, handler](auto&&... args) {
            guarded([&] { invokeHandler(handler, args...); });
        });
    }

    // Key-down handler of one control of this window: called with every key press aimed at it,
    // Enter included (which is then discarded), before the control sees it.
    using KeyDownHandler = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;
    void onKeyDown(QWidget* control, KeyDownHandler handler);

    // Radio groups: the index of the checked item, -1 when none; -1 clears the group.
    static int ItemIndex(const QButtonGroup& group);
    static void SetItemIndex(QButtonGroup& group, int index);

    // The About box, created hidden at start.
    TAboutBox* AboutBox = nullptr;

    // Popup menus and their items; the main menu's items are in form().
    QMenu* pmNicknameList = nullptr;
    QAction* NicknameList1 = nullptr; // the menu's title, disabled
    QMenu* IgnoreList2 = nullptr;     // "Ignore List" sub-menu
    QAction* AddUser1 = nullptr;
    QAction* DeleteUser1 = nullptr;
    QAction* OpenList1 = nullptr;
    QMenu* pmKRClientList = nullptr;
    QAction* KestruneClientList1 = nullptr; // the menu's title, disabled
    QAction* LookupPlayer1 = nullptr;
    QMenu* pmTray = nullptr;
    QAction* Show1 = nullptr;
    QAction* Exit2 = nullptr;

    // ---- window lifecycle (src/app/Main.cpp) ----
    void FormCreate();
    void FormActivate();
    void FormResize();
    void FormClose();
    void Configure1Click();
    void Exit1Click();
    // ---- end window lifecycle ----

    // ---- settings (src/settings/) ----
    void OpenSettingsFile();
    void CloseSettingsFile();
    void LoadProgConfig();
    void LoadSettingsAtStart();
    void btnSaveMainConfigClick();
    void btnTSOConfigClick();
    void btnChocDoomDirSelectClick();
    void btnIWADPathSelectClick();
    void btnAddPWADPathClick();
    void btnDelPWADPathClick();
    void btnDispColourClick();
    void btnDispFontClick();
    void btnNickColourClick();
    void btnNickFontClick();
    void btnTextBGColourClick();
    void btnTextFontClick();
    // The server list as typed into the drop-down: joins the sorted list and is selected.
    void cmbbxServerEntered();
    // ---- end settings ----

    // ---- help menu (src/app/Help.cpp) ----
    void KestruneWebsite1Click();
    void Website1Click();
    void Forum1Click();
    void Changelog1Click();
    void About1Click();
    // ---- end help menu ----

    // ---- chat lobby (src/chat/): public handlers ----
    // One time-stamped line at the end of the chat display, shown at the end of the current pass.
    void AddDisplayLine(const QString& Text);
    // Shows the display lines still waiting for the end of the pass.
    void flushDisplay();
    void Connect1Click();
    void tabChatShow();
    void sckIRCSocketConnect();
    void sckIRCSocketDisconnect();
    void sckIRCIRCMotd(const std::string& Line, bool EndOfMotd);
    bool sckIRCBeforeJoin(const std::string& Channelname);
    void sckIRCIRCNickInUse(const std::string& Nickname);
    void sckIRCIRCCannotJoin(const std::string& Servername, const std::string& Channel, const std::string& Nick,
                             const std::string& Reason);
    void sckIRCUserTopic(const std::string& ChannelName, const std::string& Nickname, const std::string& Topic);
    void sckIRCMessageChannel(const std::string& Channelname, const std::string& Content,
                              const std::string& Nickname, const std::string& Ident, const std::string& Mask);
    void sckIRCMessageAction(const std::string& NickName, const std::string& Content,
                             const std::string& Destination);
    void sckIRCMessagePrivate(const std::string& Nickname, const std::string& Ident, const std::string& Mask,
                              const std::string& Content);
    bool sckIRCBeforePrivateMessage(const std::string& Destination, const std::string& Content);
    void sckIRCUserJoin(const std::string& Nickname, const std::string& Hostname, const std::string& ChannelName);
    void sckIRCUserPart(const std::string& Nickname, const std::string& Hostname, const std::string& Channelname,
                        const std::string& Reason);
    void sckIRCUserQuit(const std::string& Nickname, const std::string& User, const std::string& Host,
                        const std::string& Reason);
    void sckIRCUserKick(const std::string& KickedUser, const std::string& Kicker, const std::string& ChannelName,
                        const std::string& Reason);
    void sckIRCUserNickChange(const std::string& Oldnick, const std::string& Newnick);
    void sckIRCIRCMode(const std::string& Nickname, const std::string& Destination, const std::string& Mode,
                       const std::string& Parameter);
    void sckIRCIRCNames(const std::string& Commanicks, const std::string& ChannelName, bool endofnames);
    void sckIRCIRCWho(const std::string& ChannelName, const std::string& Nickname, const std::string& Username,
                      const std::string& Hostname, const std::string& Name, const std::string& Servername,
                      const std::string& status, const std::string& other, bool EndOfWho);
    void btnRepopClick();
    void lstKRClientsClick();
    void edtMaxPlayersChange();
    void lstNicknamesClick();
    void edtInputKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void AddUser1Click();
    void DeleteUser1Click();
    void OpenList1Click();
    TfrmIgnore* ignoreDialog() const;
    // The client list's selected entries, in list order (the players a host invites).
    QStringList SelectedClients() const;
    // ---- end chat lobby ----

    // ---- hosting (src/game/Host*): public handlers ----
    void btnStartClick();
    void btnAddPWADClick();
    void btnRepPWADClick();
    void btnDelPWADClick();
    void btnPWADBrowseClick();
    void lstPWADsClick();
    void tabStartShow();
    void btnGetIPClick();
    void sckIRCServerQuote(TVortex& Sender, const std::string& Command);
    void chkClientRecordDemoClick();
    void chkHostRecordDemoClick();
    void btnSaveConfigClick();
    void btnLoadConfigClick();
    void btnConfigBrowseClick();
    // ---- end hosting ----

    // ---- joining and player lookup (src/game/Join*, src/game/PlayerLookup*): public handlers ----
    void sckIRCMessageNotice(TVortex& Sender, const std::string& NickName, const std::string& Content);
    void Lookup1Click();
    // The invitation alert: flashes the top-level window for msec, sounds the system beep. Set by
    // bindJoinEvents; tests put recorders in their place.
    std::function<void(QWidget* window, int msec)> AlertWindow;
    std::function<void()> AlertBeep;
    // ---- end joining and player lookup ----

    // ---- GetWAD menu (src/getwad/): public handlers ----
    void FetchWAD1Click();
    void Setup1Click();
    // ---- end GetWAD menu ----

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename Handler, typename... Args>
    void invokeHandler(Handler& handler, Args&... args)
    {
        if constexpr (std::is_invocable_v<Handler&, TfrmMain*, Args&...>)
            std::invoke(handler, this, args...);
        else if constexpr (std::is_invocable_v<Handler&, TfrmMain*>)
            std::invoke(handler, this);
        else if constexpr (std::is_invocable_v<Handler&, Args&...>)
            std::invoke(handler, args...);
        else
            std::invoke(handler);
    }

    void showHandlerError(const QString& text);
    void createPopupMenus();
    void createTray();
    void minimiseToTray();
    void restoreFromTray();
    bool inThisWindow(QObject* object) const;

    // ---- settings (src/settings/): private members ----
    void showSettingsCheck(const QString& text, int page, QWidget* field);
    bool takeCheckedFields(bool writeToFile);
    void chooseBackgroundColour(QWidget* control);
    void chooseFont(QWidget* control);
    void chooseFolderInto(class QLineEdit* field);
    void loadServerList();
    void saveServerList();
    // ---- end settings ----

    // ---- chat lobby (src/chat/): private members ----
    void bindChatEvents();
    TfrmIgnore* frmIgnore = nullptr; // created hidden by bindChatEvents, owned as a child window
    void sckIRCServerQuoteChat(const std::string& Line);
    void userLeft(const std::string& Nickname, const QString& line);
    void recomputeCounter();
    int selectedClientCount() const;
    bool ignored(const std::string& nick) const;
    QString currentNickEntry() const;
    TChatLobby* chat_ = nullptr; // the chat tab's state, a child object
    // ---- end chat lobby ----

    // ---- hosting (src/game/Host*): private members ----
    void bindHostEvents();
    HostTabValues hostTabFromControls() const;
    void applyHostTab(const HostTabValues& values);
    HostSetup hostSetupFromControls() const;
    void resetHostDemoOptions();
    QString krcPath(const QString& typed) const;
    QString dlgPWADsInitialDir_;  // the PWAD dialog's starting folder
    std::string hostOwnPrefix_;   // "nick!user@host" from our last USERHOST reply
    std::string hostOwnServer_;   // the server that reply came from
    // ---- end hosting ----

    // ---- joining and player lookup (src/game/Join*, src/game/PlayerLookup*): private members ----
    void bindJoinEvents();
    TfrmPlayerLookup* frmPlayerLookup = nullptr; // created hidden by bindJoinEvents, a child window
    void JoinGame(const std::string& NickName, const std::string& Content);
    void AnswerPlayerInfo(const std::string& NickName);
    void ShowPlayerInfo(const std::string& Content);
    // ---- end joining and player lookup ----

    // ---- GetWAD menu (src/getwad/): private members ----
    void bindGetWadMenu();
    // ---- end GetWAD menu ----

    std::unique_ptr<Ui::TfrmMain> ui;
    TfrmMainDeps deps_;
    QString settingsFolder_;
    TGlobalState state_;
    std::unordered_map<QObject*, KeyDownHandler> keyDownHandlers_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    bool closing_ = false;
};
