// The Configuration tab on its own: loose widgets for its view and a session with a folder of its
// own. The window-level behaviour (locks, fonts, every key) has its own tests; here, the first start
// and Save through the page object alone.
#include "settings/SettingsPage.h"
#include "support/TestSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// The page gets bare pointers to these widgets, so the order of the members matters: they are
// destroyed from the last to the first, the page before the widgets and the session it was built
// on. A new control belongs above the page member, and its pointer in the view below.
struct LooseSettingsPage {
    TestSession t;
    QTabWidget pcMain, pcConfig;
    // Made with new and never deleted here: addTab in the constructor makes the tab widget their
    // parent, and it deletes them with itself. A tab held by value would be destroyed twice over.
    QWidget* tabChat = new QWidget;
    QWidget* tabConfigure = new QWidget;
    QLineEdit edtNick, edtAltNick, edtQuitMsg, edtAccount, edtPassword, edtTlsCaFile, edtLocation,
        edtEmailAddr, edtWebAddr, edtAddInfo, edtChocDoomExe, edtChocDoomPath, edtIWADPath,
        lbledtClientDemoFilename, lbledtHostDemoFilename;
    QComboBox cmbbxServer;
    QPushButton btnTlsCaFileSelect, btnDispColour, btnDispFont, btnNickColour, btnNickFont, btnTextBGColour,
        btnTextFont, btnChocDoomDirSelect, btnIWADPathSelect, btnAddPWADPath, btnDelPWADPath, btnTSOConfig,
        btnSaveMainConfig;
    QCheckBox chkLockWindowSize, chkLockWindowPosition, chkFlashOnGame, chkBeepOnGame, chkMinToTray,
        chkAlertOnHighlight, chkChatLog, chkClientRecordDemo, chkHostRecordDemo, chkDoom191demo,
        chkMapGamePort, chkPingListedGames;
    QSpinBox edtChatLines;
    QLabel lblGameSearch;
    QListWidget lstPWADSearch;
    // Filled in the constructor's body, not in an initialiser, since the tabs and the editable
    // server box have to be ready before the page is built on them.
    std::unique_ptr<TSettingsPage> page;

    LooseSettingsPage()
    {
        pcMain.addTab(tabChat, QStringLiteral("Chat"));
        pcMain.addTab(tabConfigure, QStringLiteral("Configuration"));
        // Four pages give the indexes 0 to 3. The checks of Save bring page 0 forward for the
        // names and page 3 for the folders, so with fewer pages the switch to 3 would do nothing.
        for (int i = 0; i < 4; ++i)
            pcConfig.addTab(new QWidget, QString::number(i));
        // A combo box has no line edit until it is made editable, and the server can be typed as
        // well as picked.
        cmbbxServer.setEditable(true);
        // Designated initialisers have to follow the order in which SettingsView declares its
        // members, or this does not compile.
        page = std::make_unique<TSettingsPage>(
            SettingsView{.window = &t.window,
                         .pcMain = &pcMain,
                         .tabConfigure = tabConfigure,
                         .pcConfig = &pcConfig,
                         .edtNick = &edtNick,
                         .edtAltNick = &edtAltNick,
                         .cmbbxServer = &cmbbxServer,
                         .edtQuitMsg = &edtQuitMsg,
                         .edtAccount = &edtAccount,
                         .edtPassword = &edtPassword,
                         .edtTlsCaFile = &edtTlsCaFile,
                         .btnTlsCaFileSelect = &btnTlsCaFileSelect,
                         .edtLocation = &edtLocation,
                         .edtEmailAddr = &edtEmailAddr,
                         .edtWebAddr = &edtWebAddr,
                         .edtAddInfo = &edtAddInfo,
                         .btnDispColour = &btnDispColour,
                         .btnDispFont = &btnDispFont,
                         .btnNickColour = &btnNickColour,
                         .btnNickFont = &btnNickFont,
                         .btnTextBGColour = &btnTextBGColour,
                         .btnTextFont = &btnTextFont,
                         .chkLockWindowSize = &chkLockWindowSize,
                         .chkLockWindowPosition = &chkLockWindowPosition,
                         .chkFlashOnGame = &chkFlashOnGame,
                         .chkBeepOnGame = &chkBeepOnGame,
                         .chkMinToTray = &chkMinToTray,
                         .chkAlertOnHighlight = &chkAlertOnHighlight,
                         .chkChatLog = &chkChatLog,
                         .edtChatLines = &edtChatLines,
                         .edtChocDoomExe = &edtChocDoomExe,
                         .edtChocDoomPath = &edtChocDoomPath,
                         .btnChocDoomDirSelect = &btnChocDoomDirSelect,
                         .edtIWADPath = &edtIWADPath,
                         .btnIWADPathSelect = &btnIWADPathSelect,
                         .lstPWADSearch = &lstPWADSearch,
                         .btnAddPWADPath = &btnAddPWADPath,
                         .btnDelPWADPath = &btnDelPWADPath,
                         .lblGameSearch = &lblGameSearch,
                         .chkClientRecordDemo = &chkClientRecordDemo,
                         .lbledtClientDemoFilename = &lbledtClientDemoFilename,
                         .chkHostRecordDemo = &chkHostRecordDemo,
                         .lbledtHostDemoFilename = &lbledtHostDemoFilename,
                         .chkDoom191demo = &chkDoom191demo,
                         .chkMapGamePort = &chkMapGamePort,
                         .chkPingListedGames = &chkPingListedGames,
                         .btnTSOConfig = &btnTSOConfig,
                         .btnSaveMainConfig = &btnSaveMainConfig},
            t.session, t.dialogs);
    }
    // Reads the file from disk at each call, so it shows what was really written and not what the
    // model holds. A file that can't be opened gives an empty string, just as an empty file does.
    QString ini() const
    {
        QFile file(t.session.settingsFileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// Goes through a first start in order: load with no file, a Save that a check stops, then one that
// passes. The session has a folder of its own, so no settings of the user's come into it.
TEST(SettingsPage, TheFirstStartBringsThePageForwardAndSaveChecksThenWrites)
{
    LooseSettingsPage s;
    s.page->LoadSettingsAtStart();
    // The Chat tab was added first and so was the current one; only the load can have brought
    // Configuration forward.
    EXPECT_EQ(s.pcMain.currentWidget(), s.tabConfigure);
    EXPECT_EQ(s.cmbbxServer.currentText(), QStringLiteral(KESTRUNE_DEFAULT_SERVER));
    EXPECT_TRUE(s.ini().isEmpty()); // nothing is written before a Save

    s.btnSaveMainConfig.click();
    EXPECT_EQ(s.t.dialogs.messages(), QStringList{"Please enter a nickname in the appropriate field"});
    EXPECT_EQ(s.pcConfig.currentIndex(), 0);

    s.edtNick.setText(QStringLiteral("alice"));
    s.edtAltNick.setText(QStringLiteral("alice_"));
    // One folder serves for both the game and the IWADs: Save wants folders that exist, and the
    // executable's file inside the first.
    const QString folder = s.t.dir.path();
    s.edtChocDoomPath.setText(folder);
    s.edtIWADPath.setText(folder);
    s.edtChocDoomExe.setText(QStringLiteral("kestrune-test-game"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. An empty file is enough for Save's check of the executable.
    QFile(folder + QStringLiteral("/kestrune-test-game")).open(QIODevice::WriteOnly);
    s.btnSaveMainConfig.click();
    // The messages add up over the test, so a count of 1 is still the one from the refused Save:
    // the second Save showed none.
    EXPECT_EQ(s.t.dialogs.messages().size(), 1);
    EXPECT_EQ(s.t.session.settings().ProgConfig.Nickname, "alice");
    EXPECT_TRUE(s.ini().contains(QStringLiteral("Nickname=alice"))) << s.ini().toStdString();
    EXPECT_TRUE(s.ini().contains(QStringLiteral("Alt_Nick=alice_")));
}

// The model follows a control that applies at once as it changes, takes one that applies at Save only
// then, and a change of the model by others (a launch clearing its demo) shows in the controls.
TEST(SettingsPage, ControlsReachTheModelAtOnceOrAtSaveAndFollowIt)
{
    LooseSettingsPage s;
    s.page->LoadSettingsAtStart();
    // A reference, not a copy: the checks below read the model as it is at that moment, after each
    // change of a control.
    const TSettings& model = s.t.session.settings();
    s.chkFlashOnGame.setChecked(true);
    s.edtQuitMsg.setText(QStringLiteral("bye"));
    // The entry is put straight into the list widget, with no click on the Add button, so the page
    // has to follow the list itself. Nothing looks here whether the folder exists.
    s.lstPWADSearch.addItem(QStringLiteral("/wads"));
    EXPECT_TRUE(model.FlashOnGame);
    EXPECT_EQ(model.QuitMessage, "bye");
    EXPECT_EQ(model.PWADDirectories.back(), "/wads");

    s.edtLocation.setText(QStringLiteral("Leeds"));
    // Location is one of the fields that wait: the text is in the control, the model still has the
    // empty value until the save below.
    EXPECT_EQ(model.ProgConfig.Location, "");
    // The session save runs the same checks as Save, so names, folders and an executable's file
    // must be in place before the click, or it would stop with a message.
    s.edtNick.setText(QStringLiteral("alice"));
    s.edtAltNick.setText(QStringLiteral("alice_"));
    s.edtChocDoomPath.setText(s.t.dir.path());
    s.edtChocDoomExe.setText(QStringLiteral("kestrune-test-game"));
    QFile(s.t.dir.path() + QStringLiteral("/kestrune-test-game")).open(QIODevice::WriteOnly);
    s.edtIWADPath.setText(s.t.dir.path());
    s.btnTSOConfig.click();
    EXPECT_EQ(model.ProgConfig.Location, "Leeds");

    s.chkHostRecordDemo.setChecked(true);
    s.lbledtHostDemoFilename.setText(QStringLiteral("duel"));
    EXPECT_TRUE(s.lbledtHostDemoFilename.isEnabled());
    EXPECT_EQ(model.HostDemo.FileName, "duel");
    // Resetting the whole record clears the flag and the file name together. The three checks
    // after it show that the tick, the text and the enabled state all follow, with no call to the
    // page.
    s.t.session.changeSettings([](TSettings& m) { m.HostDemo = {}; });
    EXPECT_FALSE(s.chkHostRecordDemo.isChecked());
    EXPECT_EQ(s.lbledtHostDemoFilename.text(), QString());
    EXPECT_FALSE(s.lbledtHostDemoFilename.isEnabled());
}

} // namespace
