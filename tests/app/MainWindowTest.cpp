// The main window: its controls and texts, start-up, keyboard, accessibility, Help and About.
#include "app/About.h"
#include "support/TestWindow.h"
#include "ui_About.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Gives the text a user reads on an object, whichever kind it is. It takes a QObject because
// actions are not widgets. QAbstractButton covers push buttons, check boxes and radio buttons
// alike. Combo boxes and list views fall through to "<no caption>", so their rows in kControls
// have to leave the caption unchecked.
QString Caption(QObject* object)
{
    if (auto* b = qobject_cast<QAbstractButton*>(object)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(object)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(object)) return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(object)) return e->text();
    if (auto* a = qobject_cast<QAction*>(object)) return a->text();
    if (auto* m = qobject_cast<QMenu*>(object)) return m->title();
    return "<no caption>";
}

// One expected control. A null caption skips the check, while an empty one demands an empty text:
// edtNick has "" and must start blank, cmbbxServer has nullptr because Caption cannot read a combo
// box.
struct ControlCase {
    const char* name;
    const char* caption;
    const char* hint;  // nullptr: not checked
    int maxLength = 0; // 0: not checked
};

// The names are Qt object names, and the texts are compared letter for letter, including the &
// before a shortcut letter and the space that ends "Final DooM: TNT ". A changed text in the form
// therefore needs the same change here.
const ControlCase kControls[] = {
    {"Control1", "&Control", nullptr},
    {"Connect1", "&Connect", nullptr},
    {"Configure1", "C&onfiguration", nullptr},
    {"Exit1", "&Exit", nullptr},
    {"Player1", "&Player", nullptr},
    {"Lookup1", "&Lookup", nullptr},
    {"IgnoreList1", "&Ignore list", nullptr},
    {"Add1", "&Add User", nullptr},
    {"Delete1", "&Delete User", nullptr},
    {"OpenList2", "&Open List", nullptr},
    {"GetWAD1", "&GetWAD", nullptr},
    {"FetchWAD1", "&Download WAD", nullptr},
    {"Setup1", "&Setup", nullptr},
    {"Help1", "&Help", nullptr},
    {"KestruneWebsite1", "&Help", nullptr},
    {"Website1", "&Website", nullptr},
    {"Forum1", "&Forum", nullptr},
    {"Changelog1", "&Changelog", nullptr},
    {"About1", "&About", nullptr},
    {"AddUser1", "Add User", nullptr},
    {"DeleteUser1", "Delete User", nullptr},
    {"OpenList1", "Open List", nullptr},
    {"NicknameList1", "Nickname List", nullptr},
    {"KestruneClientList1", "Kestrune Client List", nullptr},
    {"LookupPlayer1", "&Lookup Player", nullptr},
    {"Show1", "&Show", nullptr},
    {"Exit2", "&Exit", nullptr},
    {"lblNick", "Nickname", nullptr},
    {"edtNick", "", nullptr, 16},
    {"lblAltNick", "Backup Nickname", nullptr},
    {"edtAltNick", "", nullptr, 16},
    {"lblRealName", "Real Name", nullptr},
    {"edtRealName", "kestrune", nullptr},
    {"lblServer", "Server", nullptr},
    {"cmbbxServer", nullptr,
     "Specifies the chat server to connect to: host, host:port, or ircs://host:port for a secure (TLS) "
     "connection, port 6697 when none is given"},
    {"lblQuitMsg", "Quit Message", nullptr},
    {"edtQuitMsg", "Kestrune - " KESTRUNE_WEBSITE_URL, nullptr},
    {"lblAccount", "Account", nullptr},
    {"edtAccount", "", nullptr, 64},
    {"lblPassword", "Password", nullptr},
    {"edtPassword", "", nullptr, 255},
    {"lblTlsCaFile", "Certificates", nullptr},
    {"edtTlsCaFile", "", nullptr},
    {"btnTlsCaFileSelect", "...", "Browse"},
    {"Label2", "Information here will be displayed to others", nullptr},
    {"lblLocation", "Location", nullptr},
    {"edtLocation", "", nullptr, 128},
    {"lblEmailAddr", "Email", nullptr},
    {"edtEmailAddr", "", nullptr, 255},
    {"lblWebAddr", "Website address", nullptr},
    {"edtWebAddr", "", nullptr, 255},
    {"lblAddInfo", "Other Information (Hobbies etc)", nullptr},
    {"edtAddInfo", "", nullptr, 255},
    {"grpChatDisplay", "Chat Display", nullptr},
    {"btnDispColour", "BG Colour", nullptr},
    {"btnDispFont", "Font", nullptr},
    {"grpNickList", "Nickname List", nullptr},
    {"btnNickColour", "BG Colour", nullptr},
    {"btnNickFont", "Font", nullptr},
    {"grpInputBox", "Inputbox Settings", nullptr},
    {"btnTextBGColour", "BG Colour", nullptr},
    {"btnTextFont", "Font", nullptr},
    {"chkLockWindowSize", "Lock window size", nullptr},
    {"chkLockWindowPosition", "Lock window position", nullptr},
    {"chkFlashOnGame", "Flash on game invitation.",
     "Causes Kestrune's taskbar button to flash when a game invitation is receieved."},
    {"chkBeepOnGame", "Beep on game invitation.",
     "Causes Kestrune to play a \"beep\" sound when a game invitation is received"},
    {"chkMinToTray", "Minimize to tray", nullptr},
    {"lblChocDoomExe", "Chocolate-Doom's EXE filename", nullptr},
    {"edtChocDoomExe", nullptr, "eg: chocolate-doom.exe"},
    {"lblChocDoomPath", "Chocolate-Doom's Directory", nullptr},
    {"edtChocDoomPath", nullptr, "Path of Chocolate-Doom and related files"},
    {"btnChocDoomDirSelect", "...", "Browse"},
    {"lblIWADPath", "IWAD's Directory", nullptr},
    {"edtIWADPath", nullptr, "Specifies the location of all your IWAD files eg: doom.wad, doom2.wad etc"},
    {"btnIWADPathSelect", "...", "Browse"},
    {"lblPWADSearch", "PWAD's Directory (1 only supported for now):", nullptr},
    {"lstPWADSearch", nullptr, "Atleast 1 location should be added."},
    {"btnAddPWADPath", "Add", nullptr},
    {"btnDelPWADPath", "Del", nullptr},
    {"stattxtClientDemoNotice", "Demo Recording (Client):", nullptr},
    {"chkClientRecordDemo", "Record Demo", "Records a demo when you are a client in a host game"},
    {"lbledtClientDemoFilename", "", "Filename for demo (gets saved into your zdoom directory)"},
    {"stattxtHostDemoNotice", "Demo Recording (Host):", nullptr},
    {"chkHostRecordDemo", "Record Demo", "Records a demo (when hosting a game for other clients)"},
    {"lbledtHostDemoFilename", "", "Filename for demo (gets saved into your zdoom directory)"},
    {"stattxtDemoNotice", "Note: these settings are reset per game to stop demo overwriting.", nullptr},
    {"chkDoom191demo", "Use Doom 1.91 demo format", nullptr},
    {"lblKey", "Key:", nullptr},
    {"lblKeyRequired", "Text", nullptr},
    {"lblKeyRequiredText", "- REQUIRED", nullptr},
    {"lblKeyOptional", "Text - Optional", nullptr},
    {"btnSaveMainConfig", "Save", nullptr},
    {"btnTSOConfig", "S&ession Save",
     "Updates the internal variables with the above fields, does not save to disk!"},
    {"Panel2", "Players:", nullptr},
    {"edtMaxPlayers", "1",
     "Total players (including yourself) selected, if text is BLUE, it means the maximum number of players "
     "has "
     "been reached."},
    {"btnRepop", "Populate List",
     "Checks to see whether there are any Kestrune clients residing in the chatroom and adds them to the "
     "above "
     "listbox."},
    {"edtInput", "", nullptr, 255},
    {"grpGameMode", "Game Mode:", nullptr},
    {"grpGameType", "Game Type:", nullptr},
    {"grpGame", "Game:", nullptr},
    {"grpGameItem3", "Final DooM: TNT ", nullptr},
    {"grpGameItem4", "FreeDoom (freedoom.wad)", nullptr},
    {"grpGameItem5", "FreeDoom: Phase 1 (freedoom1.wad)", nullptr},
    {"grpGameItem6", "FreeDoom: Phase 2 (freedoom2.wad)", nullptr},
    {"grpGameItem7", "FreeDM (freedm.wad)", nullptr},
    {"grpSkill", "Skill Level:", nullptr},
    {"edtMapName", "01", "Map number, eg 10 for MAP 10"},
    {"edtIPAddr", "", "Address for other clients to connect to, can be an IP or hostname", 15},
    // The port is not one to type: the game listens on 2342, as its hint says.
    {"edtPortNum", "2342",
     "UDP port the game listens on, always 2342: players outside your network reach it through your router, "
     "which forwards UDP 2342 to this computer."},
    {"grpDupAmount", "DUP Factor", "Skips the amount of updates sent to the player"},
    {"btnStart", "&Start Game",
     "Lets rock! The game starts by itself once you and every invited player are in; press Space in its "
     "waiting screen to start it early."},
};

TEST(Controls, EveryControlHasItsNameCaptionHintAndLimit)
{
    TestWindow t;
    TfrmMain& w = t.open();
    for (const ControlCase& c : kControls) {
        // Looks up a plain QObject because the table mixes widgets, menus and actions; findChild
        // searches all levels below the window, not just its direct children.
        QObject* control = w.findChild<QObject*>(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        if (c.caption != nullptr) {
            EXPECT_EQ(Caption(control), QString::fromUtf8(c.caption)) << c.name;
        }
        if (c.hint != nullptr) {
            EXPECT_EQ(control->property("toolTip").toString(), QString::fromUtf8(c.hint)) << c.name;
        }
        if (c.maxLength != 0) {
            // The cast yields null for anything but a line edit and its result is used at once, so
            // only rows that name a line edit may set maxLength.
            EXPECT_EQ(qobject_cast<QLineEdit*>(control)->maxLength(), c.maxLength) << c.name;
        }
    }
}

TEST(Controls, RequiredLabelsAreRedAndRadioItemsBlack)
{
    TestWindow t;
    TfrmMain& w = t.open();
    // The colours are compared as exact RGB values, so a near shade of red fails as well.
    const QColor red(255, 0, 0);
    for (const char* name : {"lblNick", "lblAltNick", "lblServer", "lblChocDoomExe", "lblChocDoomPath",
                             "lblIWADPath", "lblKeyRequired", "lblMapName", "lblIPAddr"})
        EXPECT_EQ(w.findChild<QWidget*>(name)->palette().color(QPalette::WindowText), red) << name;
    auto* save = w.findChild<QPushButton*>("btnSaveMainConfig");
    EXPECT_EQ(save->palette().color(QPalette::ButtonText), red);
    EXPECT_TRUE(save->font().bold());
    EXPECT_TRUE(save->isFlat());
    EXPECT_EQ(t.ui().pcMain->tabBar()->tabTextColor(0), QColor(128, 0, 0)); // maroon
    // Grey tells the reader that this field is not one to type in; BuiltInStateOfListsAndGroups
    // checks that it is read-only.
    EXPECT_EQ(t.ui().edtRealName->palette().color(QPalette::Text), QColor(128, 128, 128));
    // A field the user cannot change is never required of them.
    for (const char* name : {"lblRealName", "lblQuitMsg", "lblLocation", "lblKeyOptional", "lblFragLimit"}) {
        EXPECT_NE(w.findChild<QWidget*>(name)->palette().color(QPalette::WindowText), red) << name;
    }
    for (const char* group : {"grpGameMode", "grpGameType", "grpGame", "grpSkill"}) {
        auto* box = w.findChild<QGroupBox*>(group);
        EXPECT_EQ(box->palette().color(QPalette::WindowText), red) << group;
        // A palette set on a group box is inherited by its children, so a red title would turn the
        // radio buttons red too unless they are given black of their own.
        for (QRadioButton* item : box->findChildren<QRadioButton*>()) {
            EXPECT_EQ(item->palette().color(QPalette::WindowText), QColor(Qt::black)) << group;
        }
    }
}

TEST(Controls, BuiltInStateOfListsAndGroups)
{
    TestWindow t;
    t.open();
    Ui::TfrmMain& ui = t.ui();
    EXPECT_EQ(ui.lstNicknames->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(ui.lstKRClients->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_TRUE(ui.richedtDisplay->isReadOnly());
    EXPECT_TRUE(ui.edtRealName->isReadOnly());
    EXPECT_TRUE(ui.edtPortNum->isReadOnly());
    EXPECT_TRUE(ui.edtMaxPlayers->isReadOnly());
    EXPECT_FALSE(ui.lbledtClientDemoFilename->isEnabled());
    EXPECT_FALSE(ui.lbledtHostDemoFilename->isEnabled());
    EXPECT_EQ(ui.cmbbxServer->count(), 1);
    // The single entry counted above is the built-in server, and it is already selected.
    EXPECT_EQ(ui.cmbbxServer->currentText(), KESTRUNE_DEFAULT_SERVER);
    EXPECT_EQ(ui.pcMain->tabText(0), "&Chat");
    EXPECT_EQ(ui.pcMain->tabText(1), "&Open Games");
    EXPECT_EQ(ui.pcMain->tabText(2), "&Host Game");
    EXPECT_EQ(ui.pcMain->tabText(3), "&Configuration");
    const QStringList pages = {"Chat Setup", "Profile Information", "Program Settings",
                               "Chocolate-Doom Settings"};
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(ui.pcConfig->tabText(i), pages[i]);
    }
    struct Group {
        QButtonGroup* group;
        int items;
    };
    // Each group must have exactly this many buttons, with the first one chosen at the start. The
    // counts change together with the form: grpGame has 8, the last being grpGameItem7, as the
    // item names count from 0.
    for (const Group& g :
         {Group{ui.grpGameModeGroup, 2}, Group{ui.grpGameTypeGroup, 2}, Group{ui.grpGameGroup, 8},
          Group{ui.grpSkillGroup, 5}, Group{ui.grpDupAmountGroup, 9}}) {
        EXPECT_EQ(g.group->buttons().size(), g.items);
        EXPECT_EQ(ItemIndex(*g.group), 0);
    }
    SetItemIndex(*ui.grpSkillGroup, 3);
    EXPECT_EQ(ItemIndex(*ui.grpSkillGroup), 3);
    // Index -1 stands for no button chosen. An exclusive QButtonGroup does not let a click clear
    // its checked button, so this state has to be reachable through SetItemIndex, and ItemIndex
    // must report it as -1 too.
    SetItemIndex(*ui.grpSkillGroup, -1);
    EXPECT_EQ(ItemIndex(*ui.grpSkillGroup), -1);
    // The field already holds "01" and the typed keys land behind it, so "e1m1" gives "01E1M1":
    // the letters are turned into capitals and the digits stay.
    QTest::keyClicks(ui.edtMapName, "e1m1");
    EXPECT_EQ(ui.edtMapName->text(), "01E1M1");
}

TEST(Controls, MenusHaveTheirSeparators)
{
    TestWindow t;
    TfrmMain& w = t.open();
    // Lists a menu as names in display order, with "-" for a separator. The separator test comes
    // first because a separator has no menu to ask. The action of a submenu has no object name
    // itself, so the submenu's name is taken: that is how IgnoreList1 shows up under Player1.
    auto items = [&](const char* menu) {
        QStringList names;
        for (QAction* a : w.findChild<QMenu*>(menu)->actions())
            names << (a->isSeparator()            ? QStringLiteral("-")
                      : a->objectName().isEmpty() ? a->menu()->objectName()
                                                  : a->objectName());
        return names;
    };
    // The parentheses around the expected list are needed: the preprocessor would otherwise take
    // the commas between the braces as separators of macro arguments.
    EXPECT_EQ(items("Control1"), (QStringList{"Connect1", "-", "Configure1", "-", "Exit1"}));
    EXPECT_EQ(items("Player1"), (QStringList{"Lookup1", "-", "IgnoreList1"}));
    EXPECT_EQ(items("IgnoreList1"), (QStringList{"Add1", "Delete1", "-", "OpenList2"}));
    EXPECT_EQ(items("GetWAD1"), (QStringList{"FetchWAD1", "-", "Setup1"}));
    EXPECT_EQ(items("Help1"),
              (QStringList{"KestruneWebsite1", "Website1", "Forum1", "-", "Changelog1", "About1"}));
    EXPECT_EQ(items("pmNicknameList"), (QStringList{"NicknameList1", "-", "IgnoreList2"}));
    EXPECT_EQ(items("IgnoreList2"), (QStringList{"AddUser1", "DeleteUser1", "-", "OpenList1"}));
    EXPECT_EQ(items("pmKRClientList"), (QStringList{"KestruneClientList1", "-", "LookupPlayer1"}));
    EXPECT_EQ(items("pmTray"), (QStringList{"Show1", "Exit2"}));
    // These two head their popup menus as titles, so they must not be clickable.
    EXPECT_FALSE(w.NicknameList1->isEnabled());
    EXPECT_FALSE(w.KestruneClientList1->isEnabled());
}

// Checks the state that open() leaves behind before anything is shown or connected: the caption,
// the chat component's options and the secondary windows.
TEST(Start, CaptionComponentAndHiddenWindows)
{
    TestWindow t;
    TfrmMain& w = t.open();
    EXPECT_EQ(w.windowTitle(),
              DebugMode ? "Kestrune - v0.2-beta4. -DEBUG MODE ON" : "Kestrune - v0.2-beta4.");
    EXPECT_EQ(w.session().irc().IrcOptions.ServerPort, "6667");
    EXPECT_EQ(w.session().irc().IrcOptions.UserName, "Kestrune");
    EXPECT_EQ(w.session().irc().IrcOptions.ServerHost, KESTRUNE_DEFAULT_SERVER);
    EXPECT_TRUE(w.session().irc().IrcOptions.IgnoreColors);
    EXPECT_FALSE(w.session().irc().AuthOptions.UseAuth);
    EXPECT_FALSE(w.session().irc().IsConnected());
    ASSERT_NE(w.AboutBox, nullptr);
    EXPECT_FALSE(w.AboutBox->isVisible());
    // Covers any child that is a window of its own, such as a dialog or a popup menu, so one added
    // later is checked without a change here.
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (child->isWindow()) {
            EXPECT_FALSE(child->isVisible()) << child->objectName().toStdString();
        }
    }
}

TEST(Start, WithSettingsTheChatTabIsForward)
{
    // The settings file is written before open(), so the window finds it when it starts up.
    TestWindow t;
    t.writeIni("[Player_Information]\nNickname=alice\n");
    t.open();
    EXPECT_EQ(t.ui().pcMain->currentWidget(), t.ui().tabChat);
    // Moving to another tab by the menu shows that the chat tab was only the starting choice and
    // does not hold the user there.
    t.ui().Configure1->trigger();
    EXPECT_EQ(t.ui().pcMain->currentWidget(), t.ui().tabConfigure);
}

// A test window that is on screen and active, which the keyboard tests need because Qt gives
// keyboard focus only within the active window. The order of the members matters: t is built
// first, and w is bound to the window that t opens.
struct Shown {
    TestWindow t;
    TfrmMain& w;
    Shown() : w(t.open())
    {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        // Activation may take a few turns of the event loop, hence the wait. It is EXPECT and not
        // ASSERT because GoogleTest's ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

// Handlers added with OnKeyDown must see Return and Enter, while the line edit itself must not:
// its text stays "ab" and returnPressed is not emitted.
TEST(Keyboard, EnterReachesKeyDownHandlersButNoControl)
{
    Shown s;
    QLineEdit* edit = s.t.ui().edtNick;
    s.t.ui().pcMain->setCurrentWidget(s.t.ui().tabConfigure);
    edit->setFocus();
    QList<int> keys;
    // Records key codes and ignores the modifiers. Typing "ab" logs A and B, then comes Return;
    // the click with Shift logs two keys, because QTest presses the modifier first: Shift, then
    // Enter.
    OnKeyDown(edit, s.w.guard(), [&](int key, Qt::KeyboardModifiers) { keys << key; });
    QSignalSpy returns(edit, &QLineEdit::returnPressed);
    QTest::keyClicks(edit, "ab");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(returns.count(), 0);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_Shift, Qt::Key_Enter}));
}

// Return on the main keys and Enter on the number pad both press the focused button, but not with
// Shift held. The spy counts from its creation, so the expected totals run 0, 1, 2.
TEST(Keyboard, EnterPressesTheFocusedButtonOnlyWhenPlain)
{
    Shown s;
    s.t.ui().pcMain->setCurrentWidget(s.t.ui().tabConfigure);
    QPushButton* button = s.t.ui().btnTSOConfig;
    button->setFocus();
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::keyClick(button, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(button, Qt::Key_Enter);
    EXPECT_EQ(clicks.count(), 2);
}

// Some letters are claimed twice: C by the &Control menu and the &Chat tab, H by the &Help menu
// and the &Host Game tab. The menu has to win, and the current tab must stay as it was.
TEST(Keyboard, AltKeysOpenTheMenusNotTheTabs)
{
    struct Case {
        Qt::Key key;
        const char* menu;
    };
    for (const Case& c :
         {Case{Qt::Key_C, "Control1"}, Case{Qt::Key_H, "Help1"}, Case{Qt::Key_P, "Player1"}}) {
        SCOPED_TRACE(c.menu);
        // Each case gets a new window, so a menu opened by one case cannot catch the keys of the
        // next.
        Shown s;
        s.t.ui().pcMain->setCurrentWidget(s.t.ui().tabStart);
        s.t.ui().edtConfigPath->setFocus();
        QTest::keyClick(s.t.ui().edtConfigPath, c.key, Qt::AltModifier);
        auto* menu = s.w.findChild<QMenu*>(c.menu);
        // The menu may open only after the event loop has turned, so this polls for up to a second
        // instead of looking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 1000));
        EXPECT_EQ(s.t.ui().pcMain->currentWidget(), s.t.ui().tabStart);
        // An open popup grabs the keyboard and mouse, so it is closed before the window goes away.
        menu->hide();
    }
}

// By default a QLineEdit selects its whole text when focus arrives by Tab, and the next key typed
// would replace a half-written message. The chat input must not do so.
TEST(Keyboard, ChatInputTextIsNotSelectedWhenTabbedInto)
{
    Shown s;
    s.t.ui().pcMain->setCurrentWidget(s.t.ui().tabChat);
    s.t.ui().edtInput->setText("half typed");
    // The focus is put elsewhere first, so that the next call is a real change of focus; with
    // Qt::TabFocusReason it takes the same path as a press of the Tab key.
    s.t.ui().lstKRClients->setFocus();
    s.t.ui().edtInput->setFocus(Qt::TabFocusReason);
    // Lets anything queued by the focus change run, so the checks see the final state.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.t.ui().edtInput->hasFocus());
    EXPECT_FALSE(s.t.ui().edtInput->hasSelectedText());
}

// Ctrl+Tab has to work from inside a text field, where the focus usually is. Starting at the first
// tab, one press leads to the second. The tab bar takes no focus itself, so it is no stop on the
// way through the controls.
TEST(Keyboard, CtrlTabMovesBetweenTabs)
{
    Shown s;
    s.t.ui().pcMain->setCurrentWidget(s.t.ui().tabChat);
    s.t.ui().edtInput->setFocus();
    QTest::keyClick(s.t.ui().edtInput, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(s.t.ui().pcMain->currentWidget(), s.t.ui().tabOpenGames);
    EXPECT_EQ(s.t.ui().pcMain->tabBar()->focusPolicy(), Qt::NoFocus);
}

// Walks all widgets below the main window and asks Qt's accessibility layer for the name a screen
// reader would speak. A new input control without a label or an accessible name fails here, with
// its class, name and parent in the message.
TEST(Accessibility, EveryControlHasAName)
{
    TestWindow t;
    TfrmMain& w = t.open();
    for (QWidget* control : w.findChildren<QWidget*>()) {
        const bool interactive = qobject_cast<QLineEdit*>(control) ||
                                 qobject_cast<QPlainTextEdit*>(control) ||
                                 qobject_cast<QAbstractItemView*>(control) ||
                                 qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractButton*>(control);
        // Left out are widgets that take no input, Qt's own inner parts (named "qt_..."), controls
        // of other windows such as the About box, and direct children of a combo box, for example
        // its edit field, as the combo box is checked itself.
        if (!interactive || control->objectName().startsWith("qt_") || control->window() != &w ||
            qobject_cast<QComboBox*>(control->parentWidget()))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr) << control->objectName().toStdString();
        // Trimmed first, so a name made of blanks counts as missing.
        EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty())
            << control->metaObject()->className() << " " << control->objectName().toStdString() << " in "
            << control->parentWidget()->objectName().toStdString();
    }
    // For these the exact wording is fixed as well, because a name that is merely not empty would
    // not tell such fields apart.
    const std::pair<const char*, const char*> named[] = {{"richedtDisplay", "Chat display"},
                                                         {"edtInput", "Chat input"},
                                                         {"lstNicknames", "Nickname list"},
                                                         {"lstKRClients", "Players list"},
                                                         {"edtNick", "Nickname"}};
    for (const auto& [name, text] : named) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w.findChild<QWidget*>(name))->text(QAccessible::Name),
                  text);
    }
}

// Handlers connected through guard().on may throw: the guard catches the exception before it
// reaches Qt's signal code, which does not support exceptions passing through it, and the message
// ends up in an error box.
TEST(Errors, AnEscapingErrorIsShownAndTheProgramGoesOn)
{
    TestWindow t;
    TfrmMain& w = t.open();
    QPushButton button;
    int after = 0;
    w.guard().on(&button, &QPushButton::clicked, &w, [] { throw std::runtime_error("disk on fire"); });
    // The second handler hangs on the same signal and runs after the first, in order of
    // connection. That after becomes 1 shows that an error ends only the handler that threw it.
    w.guard().on(&button, &QPushButton::clicked, &w, [&] { ++after; });
    button.click();
    EXPECT_EQ(t.dialogs.errors(), QStringList{"disk on fire"});
    EXPECT_EQ(after, 1);
}

TEST(Help, MenuOpensTheShippedPagesAndTheAddresses)
{
    TestWindow t;
    t.open();
    // A build tree or a portable copy: the documents beside the program.
    WriteFile(t.path("help.html").toStdString(), "<html></html>");
    // Both files are written after open(), so the test also shows that the documents are looked
    // for when the menu item is chosen and not at start-up.
    WriteFile(t.path("changelog.txt").toStdString(), "0.2\n");
    t.ui().KestruneWebsite1->trigger();
    t.ui().Website1->trigger();
    t.ui().Forum1->trigger();
    t.ui().Changelog1->trigger();
    // Has to be ASSERT, since the lines below index the list and would read past its end if an
    // entry were missing. The entries stand in the order of the triggers.
    ASSERT_EQ(t.dialogs.opened.size(), 4u);
    EXPECT_EQ(t.dialogs.opened[0], QUrl::fromLocalFile(t.path("help.html")));
    EXPECT_EQ(t.dialogs.opened[1], QUrl(KESTRUNE_WEBSITE_URL));
    EXPECT_EQ(t.dialogs.opened[2], QUrl(KESTRUNE_FORUM_URL));
    // Not the current folder's: that is wherever the program was started from.
    EXPECT_EQ(t.dialogs.opened[3], QUrl::fromLocalFile(t.path("changelog.txt")));
    EXPECT_TRUE(t.dialogs.errors().isEmpty());
}

// Only installs with a documents folder of their own; on Windows the documents stay beside the program.
#ifdef KESTRUNE_DOC_DIR
TEST(Help, InstalledCopyFindsItsDocumentsFolderWithoutOneTheHelpGoesOnline)
{
    // An installed tree: <prefix>/bin/kestrune, the documents in <prefix>/share/doc/kestrune.
    TestWindow t;
    // The folder name is passed on with its closing slash, as the program folder given to open()
    // below.
    const QString bin = t.subfolder("prefix/bin") + '/';
    // A relative KESTRUNE_DOC_DIR is taken from the bin folder, and cleanPath folds any ".."
    // steps, so the string can be compared with the paths the program opens.
    const QString docs = QDir::cleanPath(QDir(bin).filePath(KESTRUNE_DOC_DIR));
    t.open({.programFolder = bin});
    // First round, with neither document present: the help page has an address on the web to fall
    // back on, while the change log has none and leads to an error. That is why two triggers give
    // only one opened address.
    t.ui().KestruneWebsite1->trigger();
    t.ui().Changelog1->trigger();
    ASSERT_EQ(t.dialogs.opened.size(), 1u);
    EXPECT_EQ(t.dialogs.opened[0], QUrl(KESTRUNE_HELP_URL));
    EXPECT_EQ(t.dialogs.errors(),
              QStringList{
                  "The change log changelog.txt is neither beside the program nor in its documents folder."});

    // Second round in the same window: once the files exist they must be found, so the earlier
    // failure may not be remembered. The opened list keeps growing, and the new entries are
    // numbers 1 and 2.
    WriteFile((docs + "/help.html").toStdString(), "<html></html>");
    WriteFile((docs + "/changelog.txt").toStdString(), "0.2\n");
    t.ui().KestruneWebsite1->trigger();
    t.ui().Changelog1->trigger();
    ASSERT_EQ(t.dialogs.opened.size(), 3u);
    EXPECT_EQ(t.dialogs.opened[1], QUrl::fromLocalFile(docs + "/help.html"));
    EXPECT_EQ(t.dialogs.opened[2], QUrl::fromLocalFile(docs + "/changelog.txt"));
}
#endif

TEST(Help, WithoutABrowserABoxGivesThePathOrAddress)
{
    TestWindow t;
    t.open();
    WriteFile(t.path("help.html").toStdString(), "<html></html>");
    WriteFile(t.path("changelog.txt").toStdString(), "0.2\n");
    t.dialogs.desktopOpens = false;
    t.ui().KestruneWebsite1->trigger();
    t.ui().Forum1->trigger();
    t.ui().Changelog1->trigger();
    // One message for each trigger, in the same order. File paths are shown with the separators of
    // the platform, backslashes on Windows; the forum's address stays as it is.
    EXPECT_EQ(
        t.dialogs.errors(),
        (QStringList{"No program could be started to show the help page. Open it by hand:\n" +
                         QDir::toNativeSeparators(t.path("help.html")),
                     "No program could be started to show the forum. Open it by hand:\n" KESTRUNE_FORUM_URL,
                     "No program could be started to show the change log. Open it by hand:\n" +
                         QDir::toNativeSeparators(t.path("changelog.txt"))}));
}

// Choosing About twice must reuse the one box and not stack a second. It may not be modal, so the
// main window is used while the box is open.
TEST(Help, AboutIsOneModelessBoxWithTheSharedTexts)
{
    Shown s;
    s.t.ui().About1->trigger();
    s.t.ui().About1->trigger();
    TAboutBox* about = s.w.AboutBox;
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(s.w.findChildren<TAboutBox*>().size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->form().lblName->text(), "Kestrune");
    EXPECT_EQ(about->form().lblVersion->text(), "0.2-beta4");
    EXPECT_TRUE(about->form().edtCredits->isReadOnly());
    EXPECT_FALSE(about->form().edtCredits->toPlainText().isEmpty());
    s.t.ui().Configure1->trigger(); // the main window goes on working
    EXPECT_EQ(s.t.ui().pcMain->currentWidget(), s.t.ui().tabConfigure);
    // OK hides the box and does not delete it, so the pointer about stays valid and the next
    // trigger shows the same object again.
    about->form().OKButton->click();
    EXPECT_FALSE(about->isVisible());
    s.t.ui().About1->trigger();
    EXPECT_TRUE(about->isVisible());
}

// Minimising hides the window only if the box is ticked and there is a tray; otherwise the user
// would have no way to bring the window back.
TEST(Tray, MinimisingWithoutATrayOrWithoutTheBoxKeepsTheWindow)
{
    Shown s;
    // Picks the half of the condition that can be tested on this machine: without a tray the box
    // is ticked, with a tray it is not. In both cases the window has to stay.
    s.t.ui().chkMinToTray->setChecked(!QSystemTrayIcon::isSystemTrayAvailable());
    s.w.showMinimized();
    QCoreApplication::processEvents();
    // Qt counts a minimised window as visible, so this would fail only if the window had been
    // hidden.
    EXPECT_TRUE(s.w.isVisible());
    s.w.Show1->trigger();
    EXPECT_FALSE(s.w.isMinimized());
    s.w.Exit2->trigger(); // the tray's Exit closes the main window
    EXPECT_FALSE(s.w.isVisible());
    EXPECT_FALSE(s.w.session().state().SettingsIni.has_value());
}

// Returning to the window has to bring the caret's line back into view, here the last of 300
// lines, after the display was scrolled to the top.
TEST(Activate, ScrollsTheChatDisplayToItsCaret)
{
    TestWindow t;
    TfrmMain& w = t.open();
    w.resize(707, 521);
    for (int i = 0; i < 300; ++i)
        t.ui().richedtDisplay->appendPlainText(QStringLiteral("line %1").arg(i));
    t.ui().pcMain->setCurrentWidget(t.ui().tabChat);
    w.show();
    QScrollBar* bar = t.ui().richedtDisplay->verticalScrollBar();
    bar->setValue(0);
    QTextCursor end = t.ui().richedtDisplay->textCursor();
    end.movePosition(QTextCursor::End);
    t.ui().richedtDisplay->setTextCursor(end);
    // Setting the cursor scrolls the display to it, so the bar has to go back to the top
    // afterwards, or there would be nothing left for FormActivate to do.
    bar->setValue(0);
    // Confirms the starting position: if the caret were already in view, the checks below would
    // pass without any scrolling.
    ASSERT_FALSE(t.ui().richedtDisplay->viewport()->rect().contains(t.ui().richedtDisplay->cursorRect()));
    // Called directly, so the result does not hang on whether the platform sends an activation
    // event.
    w.FormActivate();
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(t.ui().richedtDisplay->viewport()->rect().contains(t.ui().richedtDisplay->cursorRect()));
}

// With no connection to end, Exit closes the window at once. The open About box has to go with it,
// and both the settings object and the ignore list in memory are released.
TEST(Close, WhileDisconnectedClosesAndFreesTheSettings)
{
    Shown s;
    // Put into memory only, so that the check below proves the list was emptied and not just empty
    // from the start; the missing settings file shows that the name was not written out either.
    s.w.session().state().IgnoreList = {"bob"};
    s.t.ui().About1->trigger();
    s.t.ui().Exit1->trigger();
    EXPECT_FALSE(s.w.isVisible());
    EXPECT_FALSE(s.w.AboutBox->isVisible());
    EXPECT_FALSE(s.w.session().state().SettingsIni.has_value());
    EXPECT_TRUE(s.w.session().state().IgnoreList.empty());
    EXPECT_FALSE(QFileInfo::exists(s.t.iniPath())); // nothing is saved at close
}

} // namespace
