/*
 * Builds the program's main window, starts the objects behind its tabs and menus, and handles the
 * window's own events. The constructor makes the form, the guard, the session and the popup menus
 * in that order, then calls FormCreate, which loads the settings before it creates the tabs that
 * share the session. Placement follows, and is looked at again at the first show and once more
 * when the frame's size becomes known. Flags such as closing_, shownOnce_ and placedWithFrame_
 * keep events that the window causes itself from starting the same work twice. Closing runs
 * FormClose once, which ends the session and then closes the settings file.
 */
#include "app/Main.h"

#include "app/About.h"
#include "app/ProgramIcon.h"
#include "chat/ChatTab.h"
#include "game/GamePresence.h"
#include "game/HostTab.h"
#include "game/JoinHandler.h"
#include "game/OpenGameHosting.h"
#include "game/OpenGamesTab.h"
#include "getwad/GetWadMenu.h"
#include "platform/Dialogs.h"
#include "platform/GameLauncher.h"
#include "platform/HandlerGuard.h"
#include "platform/KeyDown.h"
#include "platform/QtSecretStore.h"
#include "platform/RadioGroup.h"
#include "platform/TextBytes.h"
#include "platform/WindowPlacement.h"
#include "session/LobbySession.h"
#include "settings/SettingsPage.h"
#include "ui_Main.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QValidator>

namespace {

// The map number field shows what is typed in capitals.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // The line edit takes back whatever the validator leaves in input, so "e1m1" turns into
        // "E1M1" while it is typed. The answer is Acceptable for any text: this changes case and
        // refuses nothing.
        input = input.toUpper();
        return Acceptable;
    }
};

// Tab captions keep their underlined letter, but Alt+C and Alt+H belong to the main menu; Ctrl+Tab
// moves between the tabs. A tab bar owns no shortcut besides its tabs' mnemonics, and shortcut ids
// are handed out one after the other, so the ids around a fresh probe cover every tab of the bar.
void DisableTabMnemonics(QTabBar* bar)
{
    // The probe is grabbed only to learn an id near those of the tabs, and is released at once;
    // its key combination is one that ordinary keyboards do not have.
    const int probe =
        bar->grabShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F35)));
    bar->releaseShortcut(probe);
    // Looks on both sides of the probe, so it does not matter whether ids count up or down: a
    // probe of -20 covers -532 to 492. Ids that are not this bar's own match nothing. A tab whose
    // text is set later grabs a new shortcut, which this pass has not switched off.
    for (int id = probe - 512; id <= probe + 512; ++id) {
        if (id != 0 && id != probe) bar->setShortcutEnabled(id, false);
    }
}

} // namespace

// The dialogs, launcher and GetWAD binding are held by reference and the link, secrets and port
// mapper by plain pointer, so all of them must outlive the window. The parameter is moved from
// here on; the body reads deps_.
TfrmMain::TfrmMain(TfrmMainDeps deps, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmMain>()), deps_(std::move(deps))
{
    ui->setupUi(this);
    setWindowIcon(ProgramIcon());
    // Where the window opens when no position lock applies; a form keeps only the size of its
    // top-level widget.
    move(670, 274);
    // Comes before the session, which takes it by reference, and before the menus and connections,
    // which go through it.
    guard_ = std::make_unique<THandlerGuard>(deps_.dialogs, this);
    // A store of the window's own is made only when none was passed in. The session gets a plain
    // pointer in either case and never owns the store.
    if (deps_.secrets == nullptr) ownSecrets_ = std::make_unique<QtSecretStore>();
    session_ = std::make_unique<TLobbySession>(TSessionFolders{.program = deps_.programFolder,
                                                               .settings = deps_.settingsFolder,
                                                               .settingsFile = deps_.settingsFile,
                                                               .data = deps_.dataFolder},
                                               *guard_, deps_.link);
    session_->setSecretStore(deps_.secrets != nullptr ? deps_.secrets : ownSecrets_.get());

    // The field is the validator's parent and deletes it.
    ui->edtMapName->setValidator(new UpperCaseValidator(ui->edtMapName));
    for (QButtonGroup* group : {ui->grpGameModeGroup, ui->grpGameTypeGroup, ui->grpGameGroup,
                                ui->grpSkillGroup, ui->grpDupAmountGroup})
        NumberRadioItems(*group);

    ui->pcMain->tabBar()->setTabTextColor(ui->pcMain->indexOf(ui->tabChat), QColor(128, 0, 0));
    // A click on a tab changes the page without moving the keyboard focus to the tab bar.
    ui->pcMain->tabBar()->setFocusPolicy(Qt::NoFocus);
    DisableTabMnemonics(ui->pcMain->tabBar());
    // Only the first pane has a stretch factor, so it takes the extra room when the window grows
    // and the second keeps its size. At a width of 800 the panes are asked for as 686 and 109.
    ui->Splitter1->setStretchFactor(0, 1);
    ui->Splitter1->setStretchFactor(1, 0);
    ui->Splitter1->setSizes({width() - 114, 109});
    ui->Splitter2->setSizes({200, 200});
    // The other way round from Splitter1: the first pane keeps its size and the second takes the
    // growth.
    ui->Splitter2->setStretchFactor(0, 0);
    ui->Splitter2->setStretchFactor(1, 1);

    // Must run before FormCreate: createSubsystems passes AddUser1, DeleteUser1, OpenList1 and
    // LookupPlayer1 on to the tabs, and they are null until the menus exist.
    createPopupMenus();

    THandlerGuard& g = *guard_;
    g.on(ui->Configure1, &QAction::triggered, this, &TfrmMain::Configure1Click);
    g.on(ui->Exit1, &QAction::triggered, this, &TfrmMain::Exit1Click);
    g.on(ui->KestruneWebsite1, &QAction::triggered, this, &TfrmMain::KestruneWebsite1Click);
    g.on(ui->Website1, &QAction::triggered, this, &TfrmMain::Website1Click);
    g.on(ui->Forum1, &QAction::triggered, this, &TfrmMain::Forum1Click);
    g.on(ui->Changelog1, &QAction::triggered, this, &TfrmMain::Changelog1Click);
    g.on(ui->About1, &QAction::triggered, this, &TfrmMain::About1Click);
    // Connecting and disconnecting both clear the welcome, so a new connection does not show the
    // nickname and server in the caption until its own welcome has ended.
    for (auto signal : {&TLobbySession::SocketConnect, &TLobbySession::SocketDisconnect})
        g.on(session_.get(), signal, this, [this] {
            welcomed_ = false;
            updateCaption();
        });
    // The message of the day comes in pieces; only the one marked as the end counts as the
    // welcome.
    g.on(session_.get(), &TLobbySession::IRCMotd, this, [this](const std::string&, bool end) {
        if (!end) return;
        welcomed_ = true;
        updateCaption();
    });
    // The caption is built anew from the session's current nickname, so the signal needs to carry
    // nothing to it.
    g.on(session_.get(), &TLobbySession::AfterNickChanged, this, &TfrmMain::updateCaption);
    // One launcher starts hosted and joined games alike; a game that stops at once is reported here.
    deps_.launcher.onEarlyExit = [this](const QString& report) { guard_->report(report); };

    // On the application the filter sees the events of every object, other windows' included,
    // which is why eventFilter tests inThisWindow first.
    qApp->installEventFilter(this);
    // Looked up before FormCreate loads the settings, so it tells how the disk was before this
    // run. placeOnScreen centres the window on a first start.
    firstStart_ = !QFileInfo::exists(session_->settingsFileName());
    FormCreate();
    // After FormCreate, because the window locks applied there may have resized or moved the
    // window; this brings the result onto the screen.
    placeOnScreen();
}

// The application and the launcher outlive the window and both still point to it, so the two hooks
// are undone before the members go. Otherwise a game that ends later would call into a destroyed
// window.
TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
    deps_.launcher.onEarlyExit = nullptr;
}

// The order follows what each object needs: the host tab, the join handler and the open games tab
// take the chat tab, and the open games tab also takes the join handler. FormCreate calls this
// after the settings are loaded and the popup menus are made.
void TfrmMain::createSubsystems()
{
    Ui::TfrmMain& f = *ui;
    TLobbySession& s = *session_;
    Dialogs& d = deps_.dialogs;
    chat_ = std::make_unique<TChatTab>(ChatView{.window = this,
                                                .pcMain = f.pcMain,
                                                .tabChat = f.tabChat,
                                                .richedtDisplay = f.richedtDisplay,
                                                .lstNicknames = f.lstNicknames,
                                                .lstKRClients = f.lstKRClients,
                                                .edtMaxPlayers = f.edtMaxPlayers,
                                                .btnRepop = f.btnRepop,
                                                .edtInput = f.edtInput,
                                                .lblInputRoom = f.lblInputRoom,
                                                .pnlFind = f.pnlFind,
                                                .edtFind = f.edtFind,
                                                .btnFindNext = f.btnFindNext,
                                                .btnFindPrev = f.btnFindPrev,
                                                .btnFindClose = f.btnFindClose,
                                                .lblFindResult = f.lblFindResult,
                                                .Connect1 = f.Connect1,
                                                .Add1 = f.Add1,
                                                .Delete1 = f.Delete1,
                                                .OpenList2 = f.OpenList2,
                                                .AddUser1 = AddUser1,
                                                .DeleteUser1 = DeleteUser1,
                                                .OpenList1 = OpenList1},
                                       s, d);
    // A highlight while the window waits in the tray shows on the tray icon.
    guard_->on(chat_.get(), &TChatTab::Highlighted, this, [this](const QString& line) {
        // The icon is null until the first minimise to the tray and visible only while the window
        // waits there. The setting is read at each highlight, so a change to it counts from the
        // next one.
        if (trayIcon_ != nullptr && trayIcon_->isVisible() && session_->settings().AlertOnHighlight)
            trayIcon_->showMessage(FromBytes(ProgName), line);
    });
    host_ = std::make_unique<THostTab>(HostView{.window = this,
                                                .pcMain = f.pcMain,
                                                .tabStart = f.tabStart,
                                                .edtConfigPath = f.edtConfigPath,
                                                .btnConfigBrowse = f.btnConfigBrowse,
                                                .btnLoadConfig = f.btnLoadConfig,
                                                .btnSaveConfig = f.btnSaveConfig,
                                                .grpGameModeGroup = f.grpGameModeGroup,
                                                .grpGameTypeGroup = f.grpGameTypeGroup,
                                                .grpGameGroup = f.grpGameGroup,
                                                .grpSkillGroup = f.grpSkillGroup,
                                                .grpDupAmountGroup = f.grpDupAmountGroup,
                                                .edtMapName = f.edtMapName,
                                                .edtFragLimit = f.edtFragLimit,
                                                .edtTimeLimit = f.edtTimeLimit,
                                                .chkNoMonsters = f.chkNoMonsters,
                                                .chkItemRespawn = f.chkItemRespawn,
                                                .lstPWADs = f.lstPWADs,
                                                .edtPWADPath = f.edtPWADPath,
                                                .btnPWADBrowse = f.btnPWADBrowse,
                                                .btnAddPWAD = f.btnAddPWAD,
                                                .btnRepPWAD = f.btnRepPWAD,
                                                .btnDelPWAD = f.btnDelPWAD,
                                                .edtIPAddr = f.edtIPAddr,
                                                .btnGetIP = f.btnGetIP,
                                                .edtPortNum = f.edtPortNum,
                                                .chkDedicated = f.chkDedicated,
                                                .chkExtraTic = f.chkExtraTic,
                                                .chkOldsync = f.chkOldsync,
                                                .chkOpenGame = f.chkOpenGame,
                                                .spnPlayersWanted = f.spnPlayersWanted,
                                                .edtCommandLine = f.edtCommandLine,
                                                .btnStart = f.btnStart},
                                       s, *chat_, d, deps_.launcher, deps_.portMapper);
    join_ = std::make_unique<TJoinHandler>(
        JoinView{.window = this, .Lookup1 = f.Lookup1, .LookupPlayer1 = LookupPlayer1}, s, *chat_, d,
        deps_.launcher, deps_.getWad);
    openGames_ = std::make_unique<TOpenGamesTab>(OpenGamesView{.window = this,
                                                               .pcMain = f.pcMain,
                                                               .tabOpenGames = f.tabOpenGames,
                                                               .tblOpenGames = f.tblOpenGames,
                                                               .chkHideFullStarted = f.chkHideFullStarted,
                                                               .chkOnlyPlayable = f.chkOnlyPlayable,
                                                               .btnJoinGame = f.btnJoinGame,
                                                               .btnRefreshGames = f.btnRefreshGames,
                                                               .lblOpenGamesNote = f.lblOpenGamesNote},
                                                 s, *chat_, d, deps_.launcher, *join_);
    // A host keeps its answers to a newcomer apart from those of the other hosts it knows of.
    host_->hosting().OtherHosts = [this] {
        // Gathered anew at each call, so the answer follows the list as it stands. LAN games are
        // left out, and a host with two listed games is named twice.
        std::vector<std::string> hosts;
        for (const OpenGame& game : openGames_->list().games())
            if (!game.lan()) hosts.push_back(game.host);
        return hosts;
    };
    gamePresence_ = std::make_unique<TGamePresence>(
        GamePresenceView{.pcMain = f.pcMain,
                         .tabStart = f.tabStart,
                         .grpGameGroup = f.grpGameGroup,
                         .marks = {f.lblGamePresence0, f.lblGamePresence1, f.lblGamePresence2,
                                   f.lblGamePresence3, f.lblGamePresence4, f.lblGamePresence5,
                                   f.lblGamePresence6, f.lblGamePresence7}},
        s, LocalFiles());
    // Connected before the first refresh, so the host tab does not miss what that refresh finds.
    guard_->on(gamePresence_.get(), &TGamePresence::presentGames, host_.get(), &THostTab::gamesPresent);
    gamePresence_->refresh();
    // The PWAD directories are passed as a function, not as a list, so the menu gets the current
    // setting whenever it asks. The function refers to the session, which is destroyed after the
    // menu.
    getWadMenu_ = std::make_unique<TGetWadMenu>(
        GetWadMenuView{.window = this, .FetchWAD1 = f.FetchWAD1, .Setup1 = f.Setup1}, *guard_, d,
        deps_.getWad, [&s] { return s.settings().PWADDirectories; }, s.getWadSettingsFile());
}

// Makes the menus that are not in the form. They are children of the window, which deletes them,
// and the plain pointers in the header stay valid as long as the window does.
void TfrmMain::createPopupMenus()
{
    pmNicknameList = new QMenu(this);
    pmNicknameList->setObjectName(QStringLiteral("pmNicknameList"));
    NicknameList1 = pmNicknameList->addAction(QStringLiteral("Nickname List"));
    NicknameList1->setObjectName(QStringLiteral("NicknameList1"));
    NicknameList1->setEnabled(false);
    pmNicknameList->addSeparator();
    IgnoreList2 = pmNicknameList->addMenu(QStringLiteral("Ignore List"));
    IgnoreList2->setObjectName(QStringLiteral("IgnoreList2"));
    AddUser1 = IgnoreList2->addAction(QStringLiteral("Add User"));
    AddUser1->setObjectName(QStringLiteral("AddUser1"));
    DeleteUser1 = IgnoreList2->addAction(QStringLiteral("Delete User"));
    DeleteUser1->setObjectName(QStringLiteral("DeleteUser1"));
    IgnoreList2->addSeparator();
    OpenList1 = IgnoreList2->addAction(QStringLiteral("Open List"));
    OpenList1->setObjectName(QStringLiteral("OpenList1"));

    pmKRClientList = new QMenu(this);
    pmKRClientList->setObjectName(QStringLiteral("pmKRClientList"));
    KestruneClientList1 = pmKRClientList->addAction(QStringLiteral("Kestrune Client List"));
    KestruneClientList1->setObjectName(QStringLiteral("KestruneClientList1"));
    KestruneClientList1->setEnabled(false);
    pmKRClientList->addSeparator();
    LookupPlayer1 = pmKRClientList->addAction(QStringLiteral("&Lookup Player"));
    LookupPlayer1->setObjectName(QStringLiteral("LookupPlayer1"));

    // The chat tab makes the entry under the pointer the one the menu acts on.
    for (auto [list, menu] : {std::pair{static_cast<QWidget*>(ui->lstNicknames), pmNicknameList},
                              std::pair{static_cast<QWidget*>(ui->lstKRClients), pmKRClientList}}) {
        // With this policy the list leaves its own menu handling aside and emits the signal
        // connected below.
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // The cast is unchecked, so a widget added to this loop must be an item view.
        auto* view = static_cast<QAbstractItemView*>(list);
        // Item views report the point relative to their viewport, not to the whole widget, so it
        // is the viewport that maps it to the screen. popup returns at once and does not wait for
        // a choice.
        connect(list, &QWidget::customContextMenuRequested, this,
                [view, menu](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
    }

    pmTray = new QMenu(this);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    Show1 = pmTray->addAction(QStringLiteral("&Show"));
    Show1->setObjectName(QStringLiteral("Show1"));
    Exit2 = pmTray->addAction(QStringLiteral("&Exit"));
    Exit2->setObjectName(QStringLiteral("Exit2"));
    guard_->on(Show1, &QAction::triggered, this, &TfrmMain::restoreFromTray);
    guard_->on(Exit2, &QAction::triggered, this, &TfrmMain::Exit1Click);
}

// Made on the first minimise to the tray: asking the desktop for its tray costs start-up time.
void TfrmMain::createTray()
{
    // Called at every minimise to the tray; after the first time the same icon is used again.
    if (trayIcon_ != nullptr) return;
    trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
    trayIcon_->setObjectName(QStringLiteral("trayIcon"));
    // The icon does not take over the menu, which still belongs to the window.
    trayIcon_->setContextMenu(pmTray);
    trayIcon_->setToolTip(FromBytes(ProgName));
    // Only a click or a double click restores the window; a right click arrives with another
    // reason and is left to the context menu.
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            guard_->run([this] { restoreFromTray(); });
    });
}

void TfrmMain::minimiseToTray()
{
    // Without a tray the hidden window could not be reached any more, so it then stays minimised
    // in the usual way, as it does with the setting off.
    if (!session_->settings().MinToTray || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    createTray();
    // The icon is shown before the window goes, so there is a way back at every moment.
    trayIcon_->show();
    hide();
}

// showNormal also drops the maximised state, so a window that was maximised before it went to the
// tray returns at its normal size. The icon goes last, and may not exist at all.
void TfrmMain::restoreFromTray()
{
    showNormal();
    raise();
    activateWindow();
    if (trayIcon_ != nullptr) trayIcon_->hide();
}

// The order matters: the settings page loads the settings, the window locks and the subsystems
// then use them, and the lobby code is told last that everything is loaded.
void TfrmMain::FormCreate()
{
    updateCaption();

    session_->state().IgnoreList.clear();
    ui->pcMain->setCurrentWidget(ui->tabChat);

    // The groups' captions stay red; their items read in black.
    for (QButtonGroup* group :
         {ui->grpGameModeGroup, ui->grpGameTypeGroup, ui->grpGameGroup, ui->grpSkillGroup}) {
        for (QAbstractButton* item : group->buttons()) {
            // Each item gets a palette of its own, so this colour no longer follows the one set
            // for the group around it.
            QPalette palette = item->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            item->setPalette(palette);
        }
    }

    const Ui::TfrmMain& f = *ui;
    settings_ = std::make_unique<TSettingsPage>(
        SettingsView{.window = this,
                     .pcMain = f.pcMain,
                     .tabConfigure = f.tabConfigure,
                     .pcConfig = f.pcConfig,
                     .edtNick = f.edtNick,
                     .edtAltNick = f.edtAltNick,
                     .cmbbxServer = f.cmbbxServer,
                     .edtQuitMsg = f.edtQuitMsg,
                     .edtAccount = f.edtAccount,
                     .edtPassword = f.edtPassword,
                     .edtTlsCaFile = f.edtTlsCaFile,
                     .btnTlsCaFileSelect = f.btnTlsCaFileSelect,
                     .edtLocation = f.edtLocation,
                     .edtEmailAddr = f.edtEmailAddr,
                     .edtWebAddr = f.edtWebAddr,
                     .edtAddInfo = f.edtAddInfo,
                     .btnDispColour = f.btnDispColour,
                     .btnDispFont = f.btnDispFont,
                     .btnNickColour = f.btnNickColour,
                     .btnNickFont = f.btnNickFont,
                     .btnTextBGColour = f.btnTextBGColour,
                     .btnTextFont = f.btnTextFont,
                     .chkLockWindowSize = f.chkLockWindowSize,
                     .chkLockWindowPosition = f.chkLockWindowPosition,
                     .chkFlashOnGame = f.chkFlashOnGame,
                     .chkBeepOnGame = f.chkBeepOnGame,
                     .chkMinToTray = f.chkMinToTray,
                     .chkAlertOnHighlight = f.chkAlertOnHighlight,
                     .chkChatLog = f.chkChatLog,
                     .edtChatLines = f.edtChatLines,
                     .edtChocDoomExe = f.edtChocDoomExe,
                     .edtChocDoomPath = f.edtChocDoomPath,
                     .btnChocDoomDirSelect = f.btnChocDoomDirSelect,
                     .edtIWADPath = f.edtIWADPath,
                     .btnIWADPathSelect = f.btnIWADPathSelect,
                     .lstPWADSearch = f.lstPWADSearch,
                     .btnAddPWADPath = f.btnAddPWADPath,
                     .btnDelPWADPath = f.btnDelPWADPath,
                     .lblGameSearch = f.lblGameSearch,
                     .chkClientRecordDemo = f.chkClientRecordDemo,
                     .lbledtClientDemoFilename = f.lbledtClientDemoFilename,
                     .chkHostRecordDemo = f.chkHostRecordDemo,
                     .lbledtHostDemoFilename = f.lbledtHostDemoFilename,
                     .chkDoom191demo = f.chkDoom191demo,
                     .chkMapGamePort = f.chkMapGamePort,
                     .chkPingListedGames = f.chkPingListedGames,
                     .btnTSOConfig = f.btnTSOConfig,
                     .btnSaveMainConfig = f.btnSaveMainConfig},
        *session_, deps_.dialogs, deps_.gameSearch.value_or(PlacesFrom(CurrentGameEnvironment())));
    settings_->LoadSettingsAtStart();
    // Reads the settings just loaded, and does nothing when no settings file is open.
    applyWindowLocks(TLockMoment::AtStart);

    AboutBox = new TAboutBox(this);
    createSubsystems();
    // Last, so the tabs are already there for whatever the lobby code reports from here on.
    session_->irc().Loaded();
}

// The designed position is for a large screen: on a smaller one the window would open partly off it,
// and a first start has no place of the user's yet, so it opens in the middle of the screen. A place
// from the settings' lock is the user's own and is kept, brought inside where it runs off.
void TfrmMain::placeOnScreen()
{
    // The size the window opens at: the form's, grown to what its controls need.
    if (layout() != nullptr) layout()->activate();
    const QRect frame = frameGeometry();
    // Null when the window's centre lies on no screen, for example a stored place on a monitor
    // that is gone; the primary screen is then used.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // What title bar and borders add to the size. It is kept in placedBorder_ so that
    // placeAgainWithFrame can tell whether the frame has changed since.
    const QSize border = frame.size() - size();
    placedBorder_ = border;
    // The larger of the two in each direction, plus the frame, because the rectangles here are
    // frame sizes. A hint of 600 by 400, a minimum of 640 by 300 and a border of 2 by 30 give 642
    // by 430.
    const QSize minimum = minimumSizeHint().expandedTo(minimumSize()) + border;
    // Decided once: the later looks (with the frame) only correct the same choice.
    if (!centred_)
        centred_ = !session_->settings().LockWindowPosition && (firstStart_ || !area.contains(frame));
    // Example without a position lock, on a later start: at 670 and 800 wide the window ends at
    // 1470, so a screen 1366 wide does not contain it and it is centred. On 1920 by 1080 it fits
    // if its height does, and is only kept inside.
    const QRect placed = *centred_ ? CentreInside(frame, area, minimum) : PlaceInside(frame, area, minimum);
    // resize wants the size without the frame, while move wants the frame's corner, so the border
    // is taken off here only.
    if (placed.size() != frame.size()) resize(placed.size() - border);
    move(placed.topLeft());
}

// Runs at every move of the window but places it at most once more. Before the first show, or
// while maximised or full screen, the frame tells nothing useful yet, and the chance is kept for a
// later move.
void TfrmMain::placeAgainWithFrame()
{
    if (placedWithFrame_ || !shownOnce_ || isMaximized() || isFullScreen()) return;
    const QSize border = frameGeometry().size() - size();
    // The last placement already reckoned with this frame, so there is nothing to correct.
    if (border == placedBorder_) return;
    // Set before placing: placeOnScreen moves the window, and that move comes back here.
    placedWithFrame_ = true;
    placeOnScreen();
}

// Once the lobby's server has welcomed us the caption names who and where: with several copies open
// (a second nickname, a LAN party) their windows and taskbar buttons tell which is which.
void TfrmMain::updateCaption()
{
    QString caption = QStringLiteral("%1 - v%2.").arg(FromBytes(ProgName), FromBytes(ProgVersion));
    if (DebugMode) caption += QStringLiteral(" -DEBUG MODE ON");
    const TVortex& irc = session_->irc();
    if (welcomed_) {
        // Nickname and host are turned from wire text first and cleaned below, before they are
        // joined to the program's own caption.
        QString who =
            FromWire(irc.IrcOptions.MyNick) + QStringLiteral(" on ") + FromWire(irc.IrcOptions.ServerHost);
        // Control characters have no place in a window title: a tab (9) or a delete (127) becomes
        // the replacement character, while a space (32) stays.
        for (QChar& c : who)
            if (c.unicode() < 32 || c.unicode() == 127) c = QChar(0xFFFD);
        // In front, so that a taskbar button that cuts off the end still shows who and where.
        caption = who + QStringLiteral(" - ") + caption;
    }
    setWindowTitle(caption);
}

void TfrmMain::FormActivate()
{
    ui->richedtDisplay->ensureCursorVisible();
}

void TfrmMain::FormResize()
{
    // The settings file is closed while the window closes, so a resize that arrives then must not
    // ask for the locks.
    if (closing_) return;
    applyWindowLocks(TLockMoment::OnResize);
}

// With a box ticked and the file open, the stored size or position again (Window_PosX is the top edge;
// the two moments have defaults of their own), as far as the screen allows: the size first, so the
// position keeps the whole window on the screen.
void TfrmMain::applyWindowLocks(TLockMoment moment)
{
    if (!session_->state().SettingsIni) return;
    const TLockedBounds locked = LockedBounds(session_->settings(), moment);
    // A locked size undoes a resize by the user. This call brings on one more resize event, which
    // asks for the same size again and so changes nothing; that ends the round.
    if (locked.size) resize(SizeOnScreen(*this, {locked.size->first, locked.size->second}));
    if (locked.leftTop) move(PositionOnScreen(*this, {locked.leftTop->first, locked.leftTop->second}));
}

// The quit message is taken from the settings and handed to the session first; the settings file
// is closed last.
void TfrmMain::FormClose()
{
    session_->close(session_->settings().QuitMessage);
    session_->state().IgnoreList.clear();
    settings_->CloseSettingsFile();
}

void TfrmMain::Configure1Click()
{
    ui->pcMain->setCurrentWidget(ui->tabConfigure);
}

// Goes through closeEvent like the title bar's button. close sends that event to a hidden window
// too, so Exit in the tray menu takes the same path.
void TfrmMain::Exit1Click()
{
    close();
}

// Objects that are not widgets fail the cast and count as outside. Dialogs such as the About box
// are windows of their own even with this one as parent, so they keep their Enter key.
bool TfrmMain::inThisWindow(QObject* object) const
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget != nullptr && widget->window() == this;
}

// Takes Enter away from the controls of this window, except those with a key handler of their own.
// Every other event goes on to the base class.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && inThisWindow(watched) && !HasKeyDownHandler(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A focused push button is the one Enter presses, as a plain Enter does in any dialog;
            // otherwise a typed carriage return never reaches a control.
            auto* button = qobject_cast<QPushButton*>(watched);
            // A key held down repeats, and without this test each repeat would press the button
            // again.
            if (button != nullptr && button->isEnabled() && key->modifiers() == Qt::NoModifier &&
                !key->isAutoRepeat())
                button->click();
            // Swallowed whether or not a button was pressed, so Enter with Ctrl held does nothing
            // here.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ActivationChange comes when the window loses the focus as well as when it gains it, so the state
// is tested too. Hiding in the tray starts only once the window is really minimised.
void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guard_->run([this] { FormActivate(); });
    else if (event->type() == QEvent::WindowStateChange && isMinimized())
        guard_->run([this] { minimiseToTray(); });
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Before the first show the window's frame (title bar, borders) is not known yet: look again with it.
    if (!shownOnce_) {
        // Set before placing, because the move made there reaches placeAgainWithFrame, which waits
        // for this flag. Coming back from the tray is also a show event, and must not place the
        // window again.
        shownOnce_ = true;
        guard_->run([this] { placeOnScreen(); });
    }
}

void TfrmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Whatever moves the window may be the moment its frame has become known, so each move is used
    // to look.
    guard_->run([this] { placeAgainWithFrame(); });
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The first layout of a window being shown is not a change of its size.
    if (event->oldSize().isValid() && event->oldSize() != event->size())
        guard_->run([this] { FormResize(); });
}

// Nothing here can refuse the close. A second close event finds closing_ set and is only accepted;
// the flag is never cleared, so a closed window is not meant to be opened again.
void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        // Set before FormClose, so that a resize or another close event during it does not start
        // work on a session that is ending.
        closing_ = true;
        guard_->run([this] { FormClose(); });
        // Closing the main window ends the program: no other window of it stays open.
        for (QWidget* child : findChildren<QWidget*>()) {
            // findChildren returns all widgets below this one, and isWindow picks out the dialogs
            // and menus among the ordinary controls. They are only hidden; the window deletes them
            // later as their parent.
            if (child->isWindow() && child->isVisible()) child->hide();
        }
        if (trayIcon_ != nullptr) trayIcon_->hide();
    }
    event->accept();
}
