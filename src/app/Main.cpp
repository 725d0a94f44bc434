#include "app/Main.h"

#include "app/About.h"
#include "app/ProgramIcon.h"
#include "platform/Dialogs.h"
#include "platform/TextBytes.h"
#include "settings/SettingsRules.h"
#include "ui_Main.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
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

void NumberRadioItems(QButtonGroup* group)
{
    const auto buttons = group->buttons();
    for (int i = 0; i < buttons.size(); ++i)
        group->setId(buttons[i], i);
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
    settingsFolder_ =
        deps_.settingsFolder.isEmpty() ? SettingsFolderFor(deps_.programFolder) : deps_.settingsFolder;

    // Built-in values that come from the build.
    ui->cmbbxServer->addItem(QStringLiteral(KESTRUNE_DEFAULT_SERVER));
    ui->cmbbxServer->setCurrentIndex(0);
    ui->edtQuitMsg->setText(QStringLiteral("Kestrune - ") + QStringLiteral(KESTRUNE_WEBSITE_URL));
    ui->edtChocDoomExe->setText(FromBytes(DefaultChocDoomExe));
    ui->edtMapName->setValidator(new UpperCaseValidator(ui->edtMapName));

    for (QButtonGroup* group : {ui->grpGameModeGroup, ui->grpGameTypeGroup, ui->grpGameGroup,
                                ui->grpSkillGroup, ui->grpDupAmountGroup})
        NumberRadioItems(group);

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

    // The component as designed; FormCreate then sets the port and the realname from the constants.
    sckIRC.IrcOptions.ServerHost = KESTRUNE_DEFAULT_SERVER;
    sckIRC.IrcOptions.ServerPort = "6667";
    sckIRC.IrcOptions.UserName = "kestrune";
    sckIRC.IrcOptions.UserIdent = "kestrune";
    sckIRC.IrcOptions.MyNick = "kestrune";
    sckIRC.IrcOptions.IgnoreColors = true;
    sckIRC.IrcOptions.DefaultQuitMessage = "Kestrune, a lobby-driven client and launcher for Chocolate-Doom";
    sckIRC.CtcpOptions.VersionReply = "kestrune";
    sckIRC.CtcpOptions.TimeReply = "kestrune";
    sckIRC.CtcpOptions.FingerReply = "kestrune";
    sckIRC.CtcpOptions.PingReply = "kestrune";
    sckIRC.CtcpOptions.ReplyOnPing = true;
    sckIRC.CtcpOptions.AnswerCtcps = false;
    sckIRC.SocksOptions.SocksAuthentication = TSocksAuthentication::socksNoAuthentication;
    sckIRC.AuthOptions.System = "WINDOWS";
    sckIRC.AuthOptions.Ident = "kestrune";
    sckIRC.AuthOptions.UseAuth = false;
    sckIRC.AuthOptions.Enabled = false;

    on(ui->Configure1, &QAction::triggered, &TfrmMain::Configure1Click);
    on(ui->Exit1, &QAction::triggered, &TfrmMain::Exit1Click);
    on(ui->KestruneWebsite1, &QAction::triggered, &TfrmMain::KestruneWebsite1Click);
    on(ui->Website1, &QAction::triggered, &TfrmMain::Website1Click);
    on(ui->Forum1, &QAction::triggered, &TfrmMain::Forum1Click);
    on(ui->Changelog1, &QAction::triggered, &TfrmMain::Changelog1Click);
    on(ui->About1, &QAction::triggered, &TfrmMain::About1Click);
    on(ui->btnSaveMainConfig, &QPushButton::clicked, &TfrmMain::btnSaveMainConfigClick);
    on(ui->btnTSOConfig, &QPushButton::clicked, &TfrmMain::btnTSOConfigClick);
    on(ui->btnChocDoomDirSelect, &QPushButton::clicked, &TfrmMain::btnChocDoomDirSelectClick);
    on(ui->btnIWADPathSelect, &QPushButton::clicked, &TfrmMain::btnIWADPathSelectClick);
    on(ui->btnAddPWADPath, &QPushButton::clicked, &TfrmMain::btnAddPWADPathClick);
    on(ui->btnDelPWADPath, &QPushButton::clicked, &TfrmMain::btnDelPWADPathClick);
    on(ui->btnDispColour, &QPushButton::clicked, &TfrmMain::btnDispColourClick);
    on(ui->btnDispFont, &QPushButton::clicked, &TfrmMain::btnDispFontClick);
    on(ui->btnNickColour, &QPushButton::clicked, &TfrmMain::btnNickColourClick);
    on(ui->btnNickFont, &QPushButton::clicked, &TfrmMain::btnNickFontClick);
    on(ui->btnTextBGColour, &QPushButton::clicked, &TfrmMain::btnTextBGColourClick);
    on(ui->btnTextFont, &QPushButton::clicked, &TfrmMain::btnTextFontClick);
    on(ui->cmbbxServer->lineEdit(), &QLineEdit::editingFinished, &TfrmMain::cmbbxServerEntered);
    onKeyDown(ui->cmbbxServer->lineEdit(), [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) cmbbxServerEntered();
    });

    qApp->installEventFilter(this);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
}

QString TfrmMain::settingsFileName() const
{
    return settingsFolder_ + FromBytes(ProgName) + QStringLiteral(".ini");
}

void TfrmMain::guarded(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        showHandlerError(QString::fromUtf8(e.what()));
    } catch (...) {
        showHandlerError(QStringLiteral("Unknown error"));
    }
}

void TfrmMain::showHandlerError(const QString& text)
{
    try {
        if (deps_.dialogs != nullptr)
            deps_.dialogs->error(this, text);
        else
            qWarning("%s", qUtf8Printable(text));
    } catch (...) {
        qWarning("%s", qUtf8Printable(text));
    }
}

void TfrmMain::onKeyDown(QWidget* control, KeyDownHandler handler)
{
    keyDownHandlers_[control] = std::move(handler);
    connect(control, &QObject::destroyed, this, [this, control] { keyDownHandlers_.erase(control); });
}

int TfrmMain::ItemIndex(const QButtonGroup& group)
{
    return group.checkedId();
}

void TfrmMain::SetItemIndex(QButtonGroup& group, int index)
{
    if (QAbstractButton* button = group.button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button on its own.
    group.setExclusive(false);
    for (QAbstractButton* b : group.buttons())
        b->setChecked(false);
    group.setExclusive(true);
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

    // Opening a popup with the right button leaves the list's selection and current entry alone.
    for (auto [list, menu] : {std::pair{static_cast<QWidget*>(ui->lstNicknames), pmNicknameList},
                              std::pair{static_cast<QWidget*>(ui->lstKRClients), pmKRClientList}}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* view = static_cast<QAbstractItemView*>(list);
        connect(list, &QWidget::customContextMenuRequested, this,
                [view, menu](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
        view->viewport()->installEventFilter(this);
    }

    pmTray = new QMenu(this);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    Show1 = pmTray->addAction(QStringLiteral("&Show"));
    Show1->setObjectName(QStringLiteral("Show1"));
    Exit2 = pmTray->addAction(QStringLiteral("&Exit"));
    Exit2->setObjectName(QStringLiteral("Exit2"));
    on(Show1, &QAction::triggered, &TfrmMain::restoreFromTray);
    on(Exit2, &QAction::triggered, &TfrmMain::Exit1Click);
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
            guarded([this] { restoreFromTray(); });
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

    state_.IgnoreList.clear();
    ui->pcMain->setCurrentWidget(ui->tabChat);
    ui->lbledtClientDemoFilename->setEnabled(ui->chkClientRecordDemo->isChecked());
    ui->lbledtHostDemoFilename->setEnabled(ui->chkHostRecordDemo->isChecked());
    sckIRC.IrcOptions.ServerPort = std::to_string(IRCDefaultPort);
    sckIRC.IrcOptions.UserName = std::string(ProgName);

    // The groups' captions stay red; their items read in black.
    for (QButtonGroup* group :
         {ui->grpGameModeGroup, ui->grpGameTypeGroup, ui->grpGameGroup, ui->grpSkillGroup}) {
        for (QAbstractButton* item : group->buttons()) {
            QPalette palette = item->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            item->setPalette(palette);
        }
    }

    LoadSettingsAtStart();

    AboutBox = new TAboutBox(this);
    bindChatEvents();
    bindHostEvents();
    bindJoinEvents();
    bindGetWadMenu();
    sckIRC.Loaded();
}

void TfrmMain::FormActivate()
{
    ui->richedtDisplay->ensureCursorVisible();
}

void TfrmMain::FormResize()
{
    if (closing_ || !state_.SettingsIni) return;
    const PrivateProfile& ini = *state_.SettingsIni;
    if (ui->chkLockWindowSize->isChecked())
        resize(ini.readInteger("Main", "Window_Width", 1000), ini.readInteger("Main", "Window_Height", 752));
    if (ui->chkLockWindowPosition->isChecked())
        move(ini.readInteger("Main", "Window_PosY", 295), ini.readInteger("Main", "Window_PosX", 161));
}

void TfrmMain::FormClose()
{
    if (sckIRC.IsConnected()) {
        sckIRC.Quit(ui->edtQuitMsg->text().toStdString());
        // The program ends next: the line must be on the wire before the socket goes.
        sckIRCSocket.flush();
    } else {
        sckIRC.Disconnect(true, "");
    }
    state_.IgnoreList.clear();
    CloseSettingsFile();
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
    if (event->type() == QEvent::KeyPress && inThisWindow(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto found = keyDownHandlers_.find(watched); found != keyDownHandlers_.end()) {
            const KeyDownHandler handler = found->second;
            guarded([&] { handler(key->key(), key->modifiers()); });
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A focused push button is the one Enter presses, as a plain Enter does in any dialog;
            // otherwise a typed carriage return never reaches a control.
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button != nullptr && button->isEnabled() && key->modifiers() == Qt::NoModifier &&
                !key->isAutoRepeat())
                button->click();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched == ui->edtInput) {
        // The chat input line keeps its text unselected when it takes the focus by Tab.
        QMetaObject::invokeMethod(ui->edtInput, &QLineEdit::deselect, Qt::QueuedConnection);
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The popup still opens through the context menu event that follows.
        if (mouse->button() == Qt::RightButton &&
            (watched == ui->lstNicknames->viewport() || watched == ui->lstKRClients->viewport()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guarded([this] { FormActivate(); });
    else if (event->type() == QEvent::WindowStateChange && isMinimized())
        guarded([this] { minimiseToTray(); });
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The first layout of a window being shown is not a change of its size.
    if (event->oldSize().isValid() && event->oldSize() != event->size()) guarded([this] { FormResize(); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        guarded([this] { FormClose(); });
        // Closing the main window ends the program: no other window of it stays open.
        for (QWidget* child : findChildren<QWidget*>()) {
            if (child->isWindow() && child->isVisible()) child->hide();
        }
        if (trayIcon_ != nullptr) trayIcon_->hide();
    }
    event->accept();
}
