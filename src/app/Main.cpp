#include "app/Main.h"

#include "app/About.h"
#include "app/ProgramIcon.h"
#include "chat/ChatTab.h"
#include "game/GamePresence.h"
#include "game/HostTab.h"
#include "game/JoinHandler.h"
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
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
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
        input = input.toUpper();
        return Acceptable;
    }
};

// Tab captions keep their underlined letter, but Alt+C and Alt+H belong to the main menu; Ctrl+Tab
// moves between the tabs. A tab bar owns no shortcut besides its tabs' mnemonics, and shortcut ids
// are handed out one after the other, so the ids around a fresh probe cover every tab of the bar.
void DisableTabMnemonics(QTabBar* bar)
{
    const int probe =
        bar->grabShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F35)));
    bar->releaseShortcut(probe);
    for (int id = probe - 512; id <= probe + 512; ++id) {
        if (id != 0 && id != probe) bar->setShortcutEnabled(id, false);
    }
}

} // namespace

TfrmMain::TfrmMain(TfrmMainDeps deps, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmMain>()), deps_(std::move(deps))
{
    ui->setupUi(this);
    setWindowIcon(ProgramIcon());
    // Where the window opens when no position lock applies; a form keeps only the size of its
    // top-level widget.
    move(670, 274);
    guard_ = std::make_unique<THandlerGuard>(deps_.dialogs, this);
    if (deps_.secrets == nullptr) ownSecrets_ = std::make_unique<QtSecretStore>();
    session_ = std::make_unique<TLobbySession>(
        TSessionFolders{deps_.programFolder, deps_.settingsFolder, deps_.settingsFile}, *guard_, deps_.link);
    session_->setSecretStore(deps_.secrets != nullptr ? deps_.secrets : ownSecrets_.get());

    ui->edtMapName->setValidator(new UpperCaseValidator(ui->edtMapName));
    for (QButtonGroup* group : {ui->grpGameModeGroup, ui->grpGameTypeGroup, ui->grpGameGroup,
                                ui->grpSkillGroup, ui->grpDupAmountGroup})
        NumberRadioItems(*group);

    ui->pcMain->tabBar()->setTabTextColor(ui->pcMain->indexOf(ui->tabChat), QColor(128, 0, 0));
    ui->pcMain->tabBar()->setFocusPolicy(Qt::NoFocus);
    DisableTabMnemonics(ui->pcMain->tabBar());
    ui->Splitter1->setStretchFactor(0, 1);
    ui->Splitter1->setStretchFactor(1, 0);
    ui->Splitter1->setSizes({width() - 114, 109});
    ui->Splitter2->setSizes({200, 200});
    ui->Splitter2->setStretchFactor(0, 0);
    ui->Splitter2->setStretchFactor(1, 1);

    createPopupMenus();

    THandlerGuard& g = *guard_;
    g.on(ui->Configure1, &QAction::triggered, this, &TfrmMain::Configure1Click);
    g.on(ui->Exit1, &QAction::triggered, this, &TfrmMain::Exit1Click);
    g.on(ui->KestruneWebsite1, &QAction::triggered, this, &TfrmMain::KestruneWebsite1Click);
    g.on(ui->Website1, &QAction::triggered, this, &TfrmMain::Website1Click);
    g.on(ui->Forum1, &QAction::triggered, this, &TfrmMain::Forum1Click);
    g.on(ui->Changelog1, &QAction::triggered, this, &TfrmMain::Changelog1Click);
    g.on(ui->About1, &QAction::triggered, this, &TfrmMain::About1Click);
    // One launcher starts hosted and joined games alike; a game that stops at once is reported here.
    deps_.launcher.onEarlyExit = [this](const QString& report) { guard_->report(report); };

    qApp->installEventFilter(this);
    FormCreate();
    placeOnScreen();
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
    deps_.launcher.onEarlyExit = nullptr;
}

void TfrmMain::createSubsystems()
{
    Ui::TfrmMain& f = *ui;
    TLobbySession& s = *session_;
    Dialogs& d = deps_.dialogs;
    chat_ = std::make_unique<TChatTab>(ChatView{this,
                                                f.pcMain,
                                                f.tabChat,
                                                f.richedtDisplay,
                                                f.lstNicknames,
                                                f.lstKRClients,
                                                f.edtMaxPlayers,
                                                f.btnRepop,
                                                f.edtInput,
                                                f.pnlFind,
                                                f.edtFind,
                                                f.btnFindNext,
                                                f.btnFindPrev,
                                                f.btnFindClose,
                                                f.lblFindResult,
                                                f.cmbbxServer,
                                                f.edtQuitMsg,
                                                f.chkAlertOnHighlight,
                                                f.chkChatLog,
                                                f.edtChatLines,
                                                f.Connect1,
                                                f.Add1,
                                                f.Delete1,
                                                f.OpenList2,
                                                AddUser1,
                                                DeleteUser1,
                                                OpenList1},
                                       s, d);
    // A highlight while the window waits in the tray shows on the tray icon.
    guard_->on(chat_.get(), &TChatTab::Highlighted, this, [this](const QString& line) {
        if (trayIcon_ != nullptr && trayIcon_->isVisible() && ui->chkAlertOnHighlight->isChecked())
            trayIcon_->showMessage(FromBytes(ProgName), line);
    });
    host_ = std::make_unique<THostTab>(HostView{this,
                                                f.pcMain,
                                                f.tabStart,
                                                f.edtConfigPath,
                                                f.btnConfigBrowse,
                                                f.btnLoadConfig,
                                                f.btnSaveConfig,
                                                f.grpGameModeGroup,
                                                f.grpGameTypeGroup,
                                                f.grpGameGroup,
                                                f.grpSkillGroup,
                                                f.grpDupAmountGroup,
                                                f.edtMapName,
                                                f.edtFragLimit,
                                                f.edtTimeLimit,
                                                f.chkNoMonsters,
                                                f.chkItemRespawn,
                                                f.lstPWADs,
                                                f.edtPWADPath,
                                                f.btnPWADBrowse,
                                                f.btnAddPWAD,
                                                f.btnRepPWAD,
                                                f.btnDelPWAD,
                                                f.edtIPAddr,
                                                f.btnGetIP,
                                                f.edtPortNum,
                                                f.chkDedicated,
                                                f.chkExtraTic,
                                                f.chkOldsync,
                                                f.edtCommandLine,
                                                f.btnStart,
                                                f.lstPWADSearch,
                                                f.chkClientRecordDemo,
                                                f.lbledtClientDemoFilename,
                                                f.chkHostRecordDemo,
                                                f.lbledtHostDemoFilename,
                                                f.chkDoom191demo,
                                                f.chkMapGamePort},
                                       s, *chat_, d, deps_.launcher, deps_.portMapper);
    join_ = std::make_unique<TJoinHandler>(JoinView{this, f.chkFlashOnGame, f.chkBeepOnGame, f.lstPWADSearch,
                                                    f.chkClientRecordDemo, f.lbledtClientDemoFilename,
                                                    f.chkDoom191demo, f.Lookup1, LookupPlayer1},
                                           s, *chat_, d, deps_.launcher, deps_.getWad);
    gamePresence_ = std::make_unique<TGamePresence>(
        GamePresenceView{f.pcMain,
                         f.tabStart,
                         f.grpGameGroup,
                         {f.lblGamePresence0, f.lblGamePresence1, f.lblGamePresence2, f.lblGamePresence3,
                          f.lblGamePresence4, f.lblGamePresence5, f.lblGamePresence6, f.lblGamePresence7},
                         f.edtIWADPath},
        s, LocalFiles());
    getWadMenu_ = std::make_unique<TGetWadMenu>(GetWadMenuView{this, f.FetchWAD1, f.Setup1, f.lstPWADSearch},
                                                *guard_, d, deps_.getWad, s.getWadSettingsFile());
}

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
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* view = static_cast<QAbstractItemView*>(list);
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
    if (trayIcon_ != nullptr) return;
    trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
    trayIcon_->setObjectName(QStringLiteral("trayIcon"));
    trayIcon_->setContextMenu(pmTray);
    trayIcon_->setToolTip(FromBytes(ProgName));
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            guard_->run([this] { restoreFromTray(); });
    });
}

void TfrmMain::minimiseToTray()
{
    if (!ui->chkMinToTray->isChecked() || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    createTray();
    trayIcon_->show();
    hide();
}

void TfrmMain::restoreFromTray()
{
    showNormal();
    raise();
    activateWindow();
    if (trayIcon_ != nullptr) trayIcon_->hide();
}

void TfrmMain::FormCreate()
{
    QString caption = QStringLiteral("%1 - v%2.").arg(FromBytes(ProgName), FromBytes(ProgVersion));
    if (DebugMode) caption += QStringLiteral(" -DEBUG MODE ON");
    setWindowTitle(caption);

    session_->state().IgnoreList.clear();
    ui->pcMain->setCurrentWidget(ui->tabChat);

    // The groups' captions stay red; their items read in black.
    for (QButtonGroup* group :
         {ui->grpGameModeGroup, ui->grpGameTypeGroup, ui->grpGameGroup, ui->grpSkillGroup}) {
        for (QAbstractButton* item : group->buttons()) {
            QPalette palette = item->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            item->setPalette(palette);
        }
    }

    const Ui::TfrmMain& f = *ui;
    settings_ = std::make_unique<TSettingsPage>(
        SettingsView{this,
                     f.pcMain,
                     f.tabConfigure,
                     f.pcConfig,
                     f.edtNick,
                     f.edtAltNick,
                     f.cmbbxServer,
                     f.edtQuitMsg,
                     f.edtLocation,
                     f.edtEmailAddr,
                     f.edtWebAddr,
                     f.edtAddInfo,
                     f.btnDispColour,
                     f.btnDispFont,
                     f.btnNickColour,
                     f.btnNickFont,
                     f.btnTextBGColour,
                     f.btnTextFont,
                     f.chkLockWindowSize,
                     f.chkLockWindowPosition,
                     f.chkFlashOnGame,
                     f.chkBeepOnGame,
                     f.chkMinToTray,
                     f.chkAlertOnHighlight,
                     f.chkChatLog,
                     f.edtChatLines,
                     f.edtChocDoomExe,
                     f.edtChocDoomPath,
                     f.btnChocDoomDirSelect,
                     f.edtIWADPath,
                     f.btnIWADPathSelect,
                     f.lstPWADSearch,
                     f.btnAddPWADPath,
                     f.btnDelPWADPath,
                     f.lblGameSearch,
                     f.chkDoom191demo,
                     f.chkMapGamePort,
                     f.btnTSOConfig,
                     f.btnSaveMainConfig,
                     f.richedtDisplay,
                     f.lstNicknames,
                     f.edtInput,
                     f.edtAccount,
                     f.edtPassword,
                     f.edtTlsCaFile,
                     f.btnTlsCaFileSelect},
        *session_, deps_.dialogs, deps_.gameSearch.value_or(PlacesFrom(CurrentGameEnvironment())));
    settings_->LoadSettingsAtStart();

    AboutBox = new TAboutBox(this);
    createSubsystems();
    session_->irc().Loaded();
}

// The designed position is for a large screen: on a smaller one the window would open partly off it.
// A position from the settings' lock is the user's own and stays as stored.
void TfrmMain::placeOnScreen()
{
    // The size the window opens at: the form's, grown to what its controls need.
    if (layout() != nullptr) layout()->activate();
    if (ui->chkLockWindowPosition->isChecked()) return;
    const QRect frame = frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QSize border = frame.size() - size();
    const QSize minimum = ui->chkLockWindowSize->isChecked()
                              ? frame.size()
                              : minimumSizeHint().expandedTo(minimumSize()) + border;
    const QRect placed = PlaceInside(frame, screen->availableGeometry(), minimum);
    if (placed.size() != frame.size()) resize(placed.size() - border);
    move(placed.topLeft());
}

void TfrmMain::FormActivate()
{
    ui->richedtDisplay->ensureCursorVisible();
}

void TfrmMain::FormResize()
{
    if (closing_) return;
    settings_->applyWindowLocks();
}

void TfrmMain::FormClose()
{
    session_->close(ToBytes(ui->edtQuitMsg->text()));
    session_->state().IgnoreList.clear();
    settings_->CloseSettingsFile();
}

void TfrmMain::Configure1Click()
{
    ui->pcMain->setCurrentWidget(ui->tabConfigure);
}

void TfrmMain::Exit1Click()
{
    close();
}

bool TfrmMain::inThisWindow(QObject* object) const
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget != nullptr && widget->window() == this;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && inThisWindow(watched) && !HasKeyDownHandler(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A focused push button is the one Enter presses, as a plain Enter does in any dialog;
            // otherwise a typed carriage return never reaches a control.
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button != nullptr && button->isEnabled() && key->modifiers() == Qt::NoModifier &&
                !key->isAutoRepeat())
                button->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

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
        shownOnce_ = true;
        guard_->run([this] { placeOnScreen(); });
    }
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The first layout of a window being shown is not a change of its size.
    if (event->oldSize().isValid() && event->oldSize() != event->size())
        guard_->run([this] { FormResize(); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        guard_->run([this] { FormClose(); });
        // Closing the main window ends the program: no other window of it stays open.
        for (QWidget* child : findChildren<QWidget*>()) {
            if (child->isWindow() && child->isVisible()) child->hide();
        }
        if (trayIcon_ != nullptr) trayIcon_->hide();
    }
    event->accept();
}
