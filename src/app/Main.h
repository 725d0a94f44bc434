#pragma once
// The main window. It sets up the form, hands each subsystem object a view of the controls it owns
// (the chat tab, the host tab, the join handler, the Configuration tab, the GetWAD menu), builds the
// lobby session they share, and runs the window's own events: creation, activation, resize with the
// window locks, Enter, close, the tray, the Help menu. A new handler belongs in the object that owns
// its control, not here.

#include "platform/GameSearch.h"

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class TfrmMain;
}
class Dialogs;
class GameLauncher;
class GetWadBinding;
class QAction;
class QMenu;
class PortMapper;
class QSystemTrayIcon;
class QUrl;
class SecretStore;
class TAboutBox;
class TChatTab;
class TGamePresence;
class TGetWadMenu;
class THandlerGuard;
class THostTab;
class TJoinHandler;
class TOpenGamesTab;
class TLobbySession;
class TSettingsPage;
class VortexLink;
enum class TLockMoment;

// What the window is built with. The program passes the real services; tests pass scripted ones.
struct TfrmMainDeps {
    QString programFolder;  // folder of the executable, with its trailing separator
    QString settingsFolder; // empty: the program folder when files can be made there, else the per-user one
    Dialogs& dialogs;
    GameLauncher& launcher;
    GetWadBinding& getWad;
    VortexLink* link = nullptr;     // the IRC transport; null: a socket of the session's own
    SecretStore* secrets = nullptr; // where the account password is kept; null: the desktop's store
    // Asks the router to forward the game port while a hosted game runs; null: nothing is asked.
    PortMapper* portMapper = nullptr;
    // Where the first start looks for the game; none: this machine's PATH and game folders.
    std::optional<GameSearchPlaces> gameSearch = std::nullopt;
    // The settings file from the command line (its folder is then the settings folder); empty: the usual.
    QString settingsFile = {};
    // The user's data folder (where downloads go by default); empty: the usual one.
    QString dataFolder = {};
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TfrmMainDeps deps, QWidget* parent = nullptr);
    ~TfrmMain() override;

    Ui::TfrmMain& form() { return *ui; }
    TLobbySession& session() { return *session_; }
    TChatTab& chat() { return *chat_; }
    THostTab& host() { return *host_; }
    TJoinHandler& join() { return *join_; }
    TOpenGamesTab& openGames() { return *openGames_; }
    TSettingsPage& settings() { return *settings_; }
    TGetWadMenu& getWadMenu() { return *getWadMenu_; }
    THandlerGuard& guard() { return *guard_; }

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

    void FormCreate();
    void FormActivate();
    void FormResize();
    void FormClose();
    void Configure1Click();
    void Exit1Click();

    // The Help menu (Help.cpp).
    void KestruneWebsite1Click();
    void Website1Click();
    void Forum1Click();
    void Changelog1Click();
    void About1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createPopupMenus();
    void createSubsystems();
    void createTray();
    void openOrSay(const QUrl& url, const QString& what);
    void placeOnScreen();
    void updateCaption();
    // A window manager frames the window only after it is shown; the placement is looked at again
    // once, when the frame is known.
    void placeAgainWithFrame();
    void applyWindowLocks(TLockMoment moment);
    void minimiseToTray();
    void restoreFromTray();
    bool inThisWindow(QObject* object) const;

    std::unique_ptr<Ui::TfrmMain> ui;
    TfrmMainDeps deps_;
    std::unique_ptr<THandlerGuard> guard_;
    std::unique_ptr<SecretStore> ownSecrets_; // before the session that asks it
    std::unique_ptr<TLobbySession> session_;
    // Made in FormCreate; they go before the session they listen to, and both before the controls.
    std::unique_ptr<TSettingsPage> settings_;
    std::unique_ptr<TChatTab> chat_;
    std::unique_ptr<THostTab> host_;
    std::unique_ptr<TJoinHandler> join_;
    std::unique_ptr<TOpenGamesTab> openGames_;
    std::unique_ptr<TGetWadMenu> getWadMenu_;
    std::unique_ptr<TGamePresence> gamePresence_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    bool closing_ = false;
    bool shownOnce_ = false;
    bool welcomed_ = false;   // the lobby's server has welcomed us on this connection
    bool firstStart_ = false; // no settings file was there at start
    QSize placedBorder_;      // the frame's share of the size when the window was last placed
    bool placedWithFrame_ = false;
    std::optional<bool> centred_; // the window opens in the middle of the screen
};
