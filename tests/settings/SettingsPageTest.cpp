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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Runs TSettingsPage without the main window: the fixture owns bare widgets, hands their addresses
// to the page in a SettingsView and lends it the session and dialogs of a TestSession. The test
// then clicks the real buttons and follows the result through the recorded dialogs, the session
// state and the file read by ini(). Declaration order matters, since members are destroyed in
// reverse: page stands last and so goes first, while the widgets and the session it was given
// still exist.
struct LooseSettingsPage {
    TestSession t;
    QTabWidget pcMain, pcConfig;
    // The two tabs are allocated without a parent; addTab() in the constructor hands them to
    // pcMain, which then deletes them.
    QWidget* tabChat = new QWidget;
    QWidget* tabConfigure = new QWidget;
    QLineEdit edtNick, edtAltNick, edtQuitMsg, edtLocation, edtEmailAddr, edtWebAddr, edtAddInfo,
        edtChocDoomExe, edtChocDoomPath, edtIWADPath, edtInput;
    QComboBox cmbbxServer;
    QPushButton btnDispColour, btnDispFont, btnNickColour, btnNickFont, btnTextBGColour, btnTextFont,
        btnChocDoomDirSelect, btnIWADPathSelect, btnAddPWADPath, btnDelPWADPath, btnTSOConfig,
        btnSaveMainConfig;
    QCheckBox chkLockWindowSize, chkLockWindowPosition, chkFlashOnGame, chkBeepOnGame, chkMinToTray,
        chkAlertOnHighlight, chkChatLog, chkDoom191demo, chkMapGamePort;
    QSpinBox edtChatLines;
    QLabel lblGameSearch;
    QListWidget lstPWADSearch, lstNicknames;
    QPlainTextEdit richedtDisplay;
    std::unique_ptr<TSettingsPage> page;

    LooseSettingsPage()
    {
        pcMain.addTab(tabChat, QStringLiteral("Chat"));
        pcMain.addTab(tabConfigure, QStringLiteral("Configuration"));
        // Four pages, because Save's checks switch to pages by number and the highest they use is
        // 3, the one with the folders.
        for (int i = 0; i < 4; ++i)
            pcConfig.addTab(new QWidget, QString::number(i));
        // The server box has to take typed text, and an editable box shows its current server as
        // that text.
        cmbbxServer.setEditable(true);
        // The view is filled by position, so this list has to keep the order of SettingsView.
        // Neighbours of one type, such as edtNick and edtAltNick, could be swapped without a
        // complaint from the compiler.
        page = std::make_unique<TSettingsPage>(SettingsView{&t.window,
                                                            &pcMain,
                                                            tabConfigure,
                                                            &pcConfig,
                                                            &edtNick,
                                                            &edtAltNick,
                                                            &cmbbxServer,
                                                            &edtQuitMsg,
                                                            &edtLocation,
                                                            &edtEmailAddr,
                                                            &edtWebAddr,
                                                            &edtAddInfo,
                                                            &btnDispColour,
                                                            &btnDispFont,
                                                            &btnNickColour,
                                                            &btnNickFont,
                                                            &btnTextBGColour,
                                                            &btnTextFont,
                                                            &chkLockWindowSize,
                                                            &chkLockWindowPosition,
                                                            &chkFlashOnGame,
                                                            &chkBeepOnGame,
                                                            &chkMinToTray,
                                                            &chkAlertOnHighlight,
                                                            &chkChatLog,
                                                            &edtChatLines,
                                                            &edtChocDoomExe,
                                                            &edtChocDoomPath,
                                                            &btnChocDoomDirSelect,
                                                            &edtIWADPath,
                                                            &btnIWADPathSelect,
                                                            &lstPWADSearch,
                                                            &btnAddPWADPath,
                                                            &btnDelPWADPath,
                                                            &lblGameSearch,
                                                            &chkDoom191demo,
                                                            &chkMapGamePort,
                                                            &btnTSOConfig,
                                                            &btnSaveMainConfig,
                                                            &richedtDisplay,
                                                            &lstNicknames,
                                                            &edtInput},
                                               t.session, t.dialogs);
    }
    // A file that does not exist and an empty one both give an empty text, so the caller can ask
    // isEmpty() without first looking for the file.
    QString ini() const
    {
        QFile file(t.session.settingsFileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST(SettingsPage, TheFirstStartBringsThePageForwardAndSaveChecksThenWrites)
{
    LooseSettingsPage s;
    // The session's folder holds no settings file yet, and that is what makes this a first start.
    s.page->LoadSettingsAtStart();
    EXPECT_EQ(s.pcMain.currentWidget(), s.tabConfigure);
    EXPECT_EQ(s.cmbbxServer.currentText(), QStringLiteral(KESTRUNE_DEFAULT_SERVER));
    EXPECT_TRUE(s.ini().isEmpty()); // nothing is written before a Save

    // The nickname is still empty, so this click ends at the first check.
    s.btnSaveMainConfig.click();
    EXPECT_EQ(s.t.dialogs.messages(), QStringList{"Please enter a nickname in the appropriate field"});
    EXPECT_EQ(s.pcConfig.currentIndex(), 0);

    s.edtNick.setText(QStringLiteral("alice"));
    s.edtAltNick.setText(QStringLiteral("alice_"));
    // One folder serves as game folder and IWAD folder. No IWAD is put in it, as Save asks for the
    // folder and not for its contents.
    const QString folder = s.t.dir.path();
    s.edtChocDoomPath.setText(folder);
    s.edtIWADPath.setText(folder);
    s.edtChocDoomExe.setText(QStringLiteral("kestrune-test-game"));
    // The unnamed QFile makes an empty file and closes it at the end of the statement, so it is in
    // place before the click.
    QFile(folder + QStringLiteral("/kestrune-test-game")).open(QIODevice::WriteOnly);
    s.btnSaveMainConfig.click();
    // The dialogs keep earlier messages, so a count of 1 is still the one from the first click and
    // the second Save raised none.
    EXPECT_EQ(s.t.dialogs.messages().size(), 1);
    // The same name is looked for in the session and in the file, as Save has to bring it to both.
    EXPECT_EQ(s.t.session.state().ProgConfig.Nickname, "alice");
    EXPECT_TRUE(s.ini().contains(QStringLiteral("Nickname=alice"))) << s.ini().toStdString();
    EXPECT_TRUE(s.ini().contains(QStringLiteral("Alt_Nick=alice_")));
}

} // namespace
