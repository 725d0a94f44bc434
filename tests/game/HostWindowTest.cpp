// The Host Game tab's handlers through the window, offscreen, with no server.
#include "HostWindowSupport.h"

#include "game/HostPlan.h"
#include "lobby/Globals.h"
#include "support/ShortForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Writes a four-byte file so that Add, Replace and the browse dialog have a real path to work
// with. It returns the path it was given, so a test can create the file and name it in one
// declaration.
QString Touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("PWAD");
    return path;
}

// Entries are the short forms of the paths typed (ShortEntry).
TEST(HostWindow, PwadListEditing)
{
    HostWindow w;
    auto& ui = w.ui();
    const QString a = Touch(w.path(QStringLiteral("a.wad")));
    const QString b = Touch(w.path(QStringLiteral("b.wad")));

    ui.edtPWADPath->clear();
    ui.btnAddPWAD->click(); // empty: nothing, and no message
    EXPECT_EQ(ui.lstPWADs->count(), 0);

    ui.edtPWADPath->setText(a);
    ui.btnAddPWAD->click();
    // A repeated add is dropped without a message: the error list checked further down holds only
    // the two paths that were refused.
    ui.btnAddPWAD->click(); // already there
    // Upper-casing changes the whole path, so the folder part is put back and only the file name
    // differs, a.wad against A.WAD. Where file names are case-sensitive, A.WAD does not exist, yet
    // no error is expected. The duplicate check therefore has to come before the check that the
    // file exists.
    ui.edtPWADPath->setText(a.toUpper().replace(w.dir.path().toUpper(), w.dir.path()));
    ui.btnAddPWAD->click(); // the same text in other letter case
    EXPECT_EQ(Entries(*ui.lstPWADs), QStringList{ShortEntry(a)});

    const QString missing = w.path(QStringLiteral("gone.wad"));
    ui.edtPWADPath->setText(missing);
    ui.btnAddPWAD->click();
    ui.edtPWADPath->setText(w.dir.path()); // a folder is no file
    ui.btnAddPWAD->click();
    // The recorded errors add up over the whole test, so this list also shows that the empty and
    // the repeated adds above said nothing.
    EXPECT_EQ(w.dialogs.errors(), (QStringList{QStringLiteral("File: %1 does not exist").arg(missing),
                                               QStringLiteral("File: %1 does not exist").arg(w.dir.path())}));
    EXPECT_EQ(Entries(*ui.lstPWADs), QStringList{ShortEntry(a)});

    // Replace and clicking need a selected entry.
    ui.lstPWADs->clearSelection();
    // The field holds a file that exists, so the missing selection is the only thing that can stop
    // Replace here.
    ui.edtPWADPath->setText(b);
    ui.btnRepPWAD->click();
    EXPECT_EQ(Entries(*ui.lstPWADs), QStringList{ShortEntry(a)});
    ui.btnDelPWAD->click();
    EXPECT_EQ(ui.lstPWADs->count(), 1);
    // The handler is called directly, as no mouse click takes place. With nothing selected it has
    // to leave the typed path in the field.
    w.window->host().lstPWADsClick();
    EXPECT_EQ(ui.edtPWADPath->text(), b);

    ui.lstPWADs->item(0)->setSelected(true);
    ui.btnRepPWAD->click();
    EXPECT_EQ(Entries(*ui.lstPWADs), QStringList{ShortEntry(b)});
    ui.edtPWADPath->setText(missing);
    ui.btnRepPWAD->click();
    // Two errors from the adds plus this one. A refused Replace must keep the old entry, and keep
    // it selected, because the click handler and Delete below still work on it.
    EXPECT_EQ(w.dialogs.errors().size(), 3);
    EXPECT_EQ(Entries(*ui.lstPWADs), QStringList{ShortEntry(b)});

    ui.edtPWADPath->clear();
    w.window->host().lstPWADsClick();
    EXPECT_EQ(ui.edtPWADPath->text(), ShortEntry(b));

    ui.btnDelPWAD->click();
    EXPECT_EQ(ui.lstPWADs->count(), 0);
}

// A relative name is resolved against the process's current directory at the moment of the click.
// The stored entry is the full path with "./" removed, so a later change of directory cannot make
// it point elsewhere.
TEST(HostWindow, PwadTypedWithoutAFolderIsListedWithItsFullPath)
{
    HostWindow w;
    auto& ui = w.ui();
    const QString a = Touch(w.path(QStringLiteral("a.wad")));
    const QString b = Touch(w.path(QStringLiteral("b.wad")));
    const QString before = QDir::currentPath();
    // The current directory belongs to the whole process, so it is put back before the checks.
    // This assertion can leave the test early only when the change failed, and then there is
    // nothing to restore.
    ASSERT_TRUE(QDir::setCurrent(w.dir.path()));
    ui.edtPWADPath->setText(QStringLiteral("a.wad"));
    ui.btnAddPWAD->click();
    ui.lstPWADs->item(0)->setSelected(true);
    ui.edtPWADPath->setText(QStringLiteral("./b.wad"));
    ui.btnRepPWAD->click();
    // By now the only entry has been replaced by b.wad, so a.wad is no longer a duplicate and goes
    // in after it.
    ui.edtPWADPath->setText(QStringLiteral("a.wad"));
    ui.btnAddPWAD->click();
    QDir::setCurrent(before);
    EXPECT_EQ(Entries(*ui.lstPWADs), (QStringList{ShortEntry(b), ShortEntry(a)}));
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(HostWindow, PwadDialogStartsInTheFirstPwadFolder)
{
    HostWindow w;
    auto& ui = w.ui();
    const QString chosen = Touch(w.path(QStringLiteral("pick.wad")));
    ui.lstPWADSearch->clear();
    ui.lstPWADSearch->addItem(QStringLiteral("/wads/one"));
    ui.lstPWADSearch->addItem(QStringLiteral("/wads/two"));
    // Answers are used in order, one per dialog: the first press picks the file, the second is
    // cancelled. The later presses matter only for the folder they ask to start in.
    w.dialogs.openAnswers = {chosen, std::nullopt};
    ui.btnPWADBrowse->click();
    ASSERT_EQ(w.dialogs.openCalls.size(), 1u);
    EXPECT_EQ(w.dialogs.openCalls[0].caption, QStringLiteral("Select WAD File(s)"));
    EXPECT_EQ(w.dialogs.openCalls[0].dir, QStringLiteral("/wads/one"));
    EXPECT_EQ(w.dialogs.openCalls[0].filter, QStringLiteral("WAD Files (*.wad)|*.wad|All Files (*.*)|*.*"));
    EXPECT_EQ(ui.edtPWADPath->text(), chosen);
    EXPECT_EQ(ui.lstPWADs->count(), 0); // only Add or Replace change the list

    // Cancelled: the field stays. With the folder list emptied, showing the tab forgets the folder.
    ui.btnPWADBrowse->click();
    EXPECT_EQ(ui.edtPWADPath->text(), chosen);
    // The start folder is remembered, not read from the list at each press: emptying the list
    // alone still gives /wads/one.
    ui.lstPWADSearch->clear();
    ui.btnPWADBrowse->click();
    EXPECT_EQ(w.dialogs.openCalls.back().dir, QStringLiteral("/wads/one"));
    // Going to another tab first makes the return a real change of page. Setting the page that is
    // already current would signal nothing, and the folder would not be looked up again.
    ui.pcMain->setCurrentWidget(ui.tabChat);
    ui.pcMain->setCurrentWidget(ui.tabStart);
    ui.btnPWADBrowse->click();
    EXPECT_EQ(w.dialogs.openCalls.back().dir, QString());
}

// The limit has to sit on key input. QLineEdit's own maxLength would also cut text set by code,
// and would shorten the long host names that a reply or a loaded file puts in the field.
TEST(HostWindow, AddressFieldLimitsTypingOnly)
{
    ConnectedHostWindow w;
    QLineEdit& field = *w.ui().edtIPAddr;
    const auto type = [&field](int times) {
        for (int i = 0; i < times; ++i) {
            // Real key events are sent, since setText would bypass the limit under test. sendEvent
            // delivers at once, so the text can be read straight after the loop.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
            QCoreApplication::sendEvent(&field, &press);
        }
    };
    field.clear();
    type(20);
    EXPECT_EQ(field.text(), QString(15, QLatin1Char('1')));

    // What the USERHOST reply or a loaded file puts there is kept whole.
    const QString host = QStringLiteral("a-long-host-name.dsl.example.net");
    // The host name has 32 characters, more than twice what can be typed, so any cut on the way in
    // would show.
    const QString file = w.path(QStringLiteral("long.krc"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[Base Config]\nIP Address=" + host.toUtf8() + "\n");
    // Closing flushes the buffered text. Without it the load below could find an empty file.
    out.close();
    w.ui().edtConfigPath->setText(file);
    w.ui().btnLoadConfig->click();
    EXPECT_EQ(field.text(), host);
    w.getAddr(":irc1.test 302 me :me=+~me@" + host.toStdString() + ".uk");
    EXPECT_EQ(field.text(), host + QStringLiteral(".uk"));
    w.getAddr(":irc1.test 302 me :me=+~me@10.0.0.5");
    EXPECT_EQ(field.text(), QStringLiteral("10.0.0.5"));
    type(20);
    EXPECT_EQ(field.text().size(), 15);
}

TEST(HostWindow, DemoBoxesEnableTheirFields)
{
    HostWindow w;
    auto& ui = w.ui();
    for (auto [box, field] : {std::pair{ui.chkHostRecordDemo, ui.lbledtHostDemoFilename},
                              std::pair{ui.chkClientRecordDemo, ui.lbledtClientDemoFilename}}) {
        EXPECT_FALSE(field->isEnabled());
        box->click();
        EXPECT_TRUE(field->isEnabled());
        box->click();
        EXPECT_FALSE(field->isEnabled());
        // setChecked emits toggled but not clicked, whereas click() emits both. The field has to
        // follow the box in this case too, because Start clears the host's box from code.
        box->setChecked(true);
        box->setChecked(false); // cleared by code
        EXPECT_FALSE(field->isEnabled());
    }
}

// Leaves the window one press of Start away from a single-player game. Only doom2.wad is written,
// so a test that picks another game meets a missing IWAD. The program folder need not exist, as
// the launcher in use only records what it is asked to start.
void SetUpSinglePlayer(HostWindow& w)
{
    w.window->session().changeSettings([&](TSettings& s) {
        TprogConfig& config = s.ProgConfig;
        config.IWADPath = w.subfolder(QStringLiteral("iwads")).toStdString();
        WriteFile(std::filesystem::path(config.IWADPath) / "doom2.wad", "IWAD");
        config.ChocDoomPath = "/games";
        config.ChocDoomExe = "chocolate-doom";
    });
    auto& ui = w.ui();
    // Indexes count from 0: mode 0 is single player, game 1 is doom2.wad, and skill 2 reaches the
    // command line as "-skill 3".
    SetItemIndex(*ui.grpGameModeGroup, 0);
    SetItemIndex(*ui.grpGameGroup, 1);
    SetItemIndex(*ui.grpSkillGroup, 2);
}

TEST(HostWindow, SinglePlayerStartsTheGameAndResetsTheHostDemo)
{
    HostWindow w;
    SetUpSinglePlayer(w);
    auto& ui = w.ui();
    ui.edtMapName->setText(QStringLiteral("07"));
    ui.chkHostRecordDemo->setChecked(true);
    ui.lbledtHostDemoFilename->setText(QStringLiteral("my demo"));
    // The client's demo fields are filled in as well, to show that they neither reach the host's
    // command line nor get reset with the host's.
    ui.chkClientRecordDemo->setChecked(true);
    ui.lbledtClientDemoFilename->setText(QStringLiteral("client"));
    ui.edtCommandLine->setText(QStringLiteral("-fast"));
    ui.btnStart->click();

    EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(w.launcher.started.size(), 1u);
    const GameLaunch& launch = w.launcher.started[0];
    const QLatin1Char separator(PathDelim);
    EXPECT_EQ(launch.program, QStringLiteral("/games") + separator + QStringLiteral("chocolate-doom"));
    EXPECT_EQ(launch.workingDirectory, QStringLiteral("/games"));
    // The whole list is compared, so order counts: the free text comes last. "my demo" stays one
    // argument despite its space, since arguments are passed as a list and never split by a shell.
    EXPECT_EQ(
        launch.arguments,
        (QStringList{"-iwad", w.subfolder(QStringLiteral("iwads")) + separator + QStringLiteral("doom2.wad"),
                     "-skill", "3", "-warp", "07", "-record", "my demo", "-fast"}));
    EXPECT_FALSE(ui.chkHostRecordDemo->isChecked());
    EXPECT_TRUE(ui.lbledtHostDemoFilename->text().isEmpty());
    EXPECT_FALSE(ui.lbledtHostDemoFilename->isEnabled());
    // The client's pair belongs to joined games.
    EXPECT_TRUE(ui.chkClientRecordDemo->isChecked());
    EXPECT_EQ(ui.lbledtClientDemoFilename->text(), QStringLiteral("client"));

    // Enter on a control of the tab that is not a button presses the default button.
    std::size_t starts = w.launcher.started.size();
    // Every control here must give exactly one start, which the count raised on each pass checks.
    // Qt's own handling must not act on the key as well, so the dedicated box is expected to stay
    // unticked afterwards.
    for (QWidget* control : std::initializer_list<QWidget*>{ui.edtMapName, ui.edtPortNum, ui.chkDedicated,
                                                            ui.grpSkillItem2, ui.lstPWADs}) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &enter);
        EXPECT_EQ(w.launcher.started.size(), ++starts) << control->objectName().toStdString();
    }
    EXPECT_FALSE(ui.chkDedicated->isChecked());
    // Neither a button with its own action nor the chat input may pass Enter on to Start, so the
    // number of starts stays as it was.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::sendEvent(ui.btnAddPWAD, &enter);
    QCoreApplication::sendEvent(ui.edtInput, &enter);
    EXPECT_EQ(w.launcher.started.size(), starts);
}

TEST(HostWindow, StartIsRefusedWhileTheLastGameRunsAndForWhatTheGameWouldNotTake)
{
    HostWindow w;
    SetUpSinglePlayer(w);
    auto& ui = w.ui();
    // The recorded game counts as running until the test calls its finished callback, which stands
    // for the end of the process.
    w.launcher.keepRunning = true;
    ui.btnStart->click();
    ASSERT_EQ(w.launcher.started.size(), 1u);
    ASSERT_TRUE(w.window->host().gameRunning());

    ui.btnStart->click();
    EXPECT_EQ(w.dialogs.errors(), QStringList{QString::fromUtf8(kRefuseGameRunning)});
    EXPECT_EQ(w.launcher.started.size(), 1u);

    // Once the game has ended, Start starts again.
    w.launcher.started[0].finished();
    EXPECT_FALSE(w.window->host().gameRunning());
    ui.btnStart->click();
    EXPECT_EQ(w.launcher.started.size(), 2u);
    // This ends the second game. Otherwise every case below would be refused because a game is
    // running, not for the reason it is meant to test.
    w.launcher.started[1].finished();

    // The map and time fields as the real game takes them; the IWAD must be there. The game has no
    // frag limit, and keeps a time limit in Deathmatch only: those fields are off, and so are their
    // values (a loaded set-up may hold one).
    struct Case {
        int game;
        int gameType;
        const char* map;
        const char* frag;
        const char* time;
        const char* refusalStart; // null: the game starts
    };
    // Each case breaks one rule. The first hides a switch behind a valid-looking map. The second
    // has a bad time in the type that uses it. The third has a good episode and map, but only
    // doom2.wad was written. The last has a bad frag limit and a time limit in a game type that
    // uses neither, so it must start without both.
    const Case cases[] = {
        {1, 0, "E1M9 -NOMONSTERS", "0", "0", "Map # \"E1M9 -NOMONSTERS\" is not a map of DooM II"},
        {1, 1, "07", "0", "abc", "Time Limit \"abc\" is not a number of minutes"},
        {0, 0, "1 5", "0", "0", "You cannot play without doom.wad aborting."},
        {1, 0, "07", "abc", "15", nullptr},
    };
    std::size_t started = w.launcher.started.size();
    for (const Case& c : cases) {
        w.dialogs.shown.clear();
        SetItemIndex(*ui.grpGameGroup, c.game);
        SetItemIndex(*ui.grpGameTypeGroup, c.gameType);
        ui.edtMapName->setText(QString::fromUtf8(c.map));
        ui.edtFragLimit->setText(QString::fromUtf8(c.frag));
        ui.edtTimeLimit->setText(QString::fromUtf8(c.time));
        EXPECT_FALSE(ui.edtFragLimit->isEnabled());
        EXPECT_EQ(ui.edtTimeLimit->isEnabled(), c.gameType == kDeathmatch) << c.map;
        ui.btnStart->click();
        if (c.refusalStart == nullptr) {
            EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join('|').toStdString();
            // The only place where the expected count rises. The game started here is never
            // finished, so this case has to stay last, or its finished callback must be called
            // before the next one.
            ASSERT_EQ(w.launcher.started.size(), ++started);
            const QStringList& args = w.launcher.started.back().arguments;
            EXPECT_FALSE(args.contains("-timer") || args.contains("-fraglimit"))
                << args.join(' ').toStdString();
            continue;
        }
        ASSERT_EQ(w.dialogs.errors().size(), 1) << c.map;
        EXPECT_TRUE(w.dialogs.errors()[0].startsWith(QString::fromUtf8(c.refusalStart)))
            << w.dialogs.errors()[0].toStdString();
        EXPECT_EQ(w.launcher.started.size(), started) << c.map;
    }
}

// A value the game would not take is marked at its field as it is typed, the hint saying why; a field
// the game cannot use is off, its hint saying why.
TEST(HostWindow, LimitFieldsAreCheckedAsTheyAreTyped)
{
    HostWindow w;
    auto& ui = w.ui();
    // Has to match the colour the window gives a refused field exactly, since the mark is
    // recognised by the palette's Base colour.
    const QColor marked(255, 210, 210);
    const auto isMarked = [&](QLineEdit* f) { return f->palette().color(QPalette::Base) == marked; };
    EXPECT_EQ(ui.edtFragLimit->toolTip(), QString::fromUtf8(kNoFragLimit));
    EXPECT_FALSE(ui.edtFragLimit->isEnabled());
    SetItemIndex(*ui.grpGameTypeGroup, 0);
    EXPECT_FALSE(ui.edtTimeLimit->isEnabled());
    EXPECT_EQ(ui.edtTimeLimit->toolTip(), QString::fromUtf8(kTimeLimitDeathmatchOnly));

    // Game 1 has maps 1 to 32, so 33 is just outside and 32 just inside. Once the value is good,
    // the normal hint has to replace the reason for the refusal.
    SetItemIndex(*ui.grpGameGroup, 1);
    ui.edtMapName->setText("33");
    EXPECT_TRUE(isMarked(ui.edtMapName));
    EXPECT_TRUE(ui.edtMapName->toolTip().startsWith("Map # \"33\" is not a map of DooM II"))
        << ui.edtMapName->toolTip().toStdString();
    ui.edtMapName->setText("32");
    EXPECT_FALSE(isMarked(ui.edtMapName));
    EXPECT_EQ(ui.edtMapName->toolTip(), "Map number, eg 10 for MAP 10");
    // The same text in a game of episodes is no map: the mark follows the game.
    SetItemIndex(*ui.grpGameGroup, 5);
    EXPECT_TRUE(isMarked(ui.edtMapName));
    // Episode 2, map 7: two numbers with a space between them are the form a game of episodes
    // takes.
    ui.edtMapName->setText("2 7");
    EXPECT_FALSE(isMarked(ui.edtMapName));

    SetItemIndex(*ui.grpGameTypeGroup, kDeathmatch);
    EXPECT_TRUE(ui.edtTimeLimit->isEnabled());
    EXPECT_EQ(ui.edtTimeLimit->toolTip(), QString::fromUtf8(kTimeLimitHint));
    ui.edtTimeLimit->setText("2x");
    EXPECT_TRUE(isMarked(ui.edtTimeLimit));
    ui.edtTimeLimit->setText("20");
    EXPECT_FALSE(isMarked(ui.edtTimeLimit));
}

TEST(HostWindow, GetAddrReplyGivesAnAddressThePlayersCanReach)
{
    ConnectedHostWindow w;
    auto& ui = w.ui();
    // Replaces the lookup of this computer's own addresses, so the result does not depend on the
    // network of the machine that runs the test.
    w.window->host().LocalAddresses = [] { return std::vector<std::string>{"192.168.77.10"}; };
    auto display = [&] {
        // Chat lines wait in a queue before they are shown. Without the flush the text read here
        // could lack the newest ones.
        w.window->chat().flushDisplay();
        return ui.richedtDisplay->toPlainText();
    };

    // The chat server on this computer, nobody else known: this computer's LAN address.
    w.getAddr(":irc1.test 302 me :me=+~me@127.0.0.1");
    EXPECT_EQ(ui.edtIPAddr->text(), QStringLiteral("192.168.77.10"));
    EXPECT_TRUE(
        display().contains(QStringLiteral("this computer's address on your local network, 192.168.77.10")));

    // A player outside while the server sees us privately: the field stays, the chat says why.
    ui.edtIPAddr->setText(QStringLiteral("kept"));
    // alice is seen at a public address and this computer at a private one, so no address known
    // here would let her in. The text "kept" shows that the field was left alone, not filled with
    // the same value again.
    w.getAddr(":irc1.test 302 me :alice=+~a@198.51.100.20 me=+~me@192.168.77.10");
    EXPECT_EQ(ui.edtIPAddr->text(), QStringLiteral("kept"));
    EXPECT_TRUE(display().contains(QStringLiteral("Forward UDP port 2342 on your router to 192.168.77.10")));

    // Once the router told its outside address, that is the one.
    w.window->host().setRouterAddress("198.51.100.1");
    // The same reply as before. Only the router's address is new, so it alone accounts for the
    // different result.
    w.getAddr(":irc1.test 302 me :alice=+~a@198.51.100.20 me=+~me@192.168.77.10");
    EXPECT_EQ(ui.edtIPAddr->text(), QStringLiteral("198.51.100.1"));
}

TEST(HostWindow, RefusalsStartNothing)
{
    HostWindow w;
    SetUpSinglePlayer(w);
    auto& ui = w.ui();
    ui.chkHostRecordDemo->setChecked(true);
    ui.lbledtHostDemoFilename->setText(QStringLiteral("keep"));

    SetItemIndex(*ui.grpGameGroup, -1);
    ui.btnStart->click();
    // Game 0 needs doom.wad, which was not written either, yet the expected message is about the
    // chatroom. For a network game the connection is therefore checked before the IWAD.
    SetItemIndex(*ui.grpGameGroup, 0);
    SetItemIndex(*ui.grpGameModeGroup, 1);
    ui.btnStart->click();
    EXPECT_EQ(w.dialogs.errors(),
              (QStringList{QStringLiteral("No game is selected under \"Game:\", cannot continue."),
                           QStringLiteral(
                               "Not connected to the chatroom, select \"Connect\" from the Control menu")}));
    EXPECT_TRUE(w.launcher.started.empty());
    // The host's demo fields are reset only by a game that started, so a refused Start loses
    // nothing the user typed.
    EXPECT_TRUE(ui.chkHostRecordDemo->isChecked());
    EXPECT_EQ(ui.lbledtHostDemoFilename->text(), QStringLiteral("keep"));
}

// Each value differs from the one the round trip resets it to; an equal one would pass even if the
// file did not carry it. A control added here also needs a line in Take and in that reset.
void SetEveryControl(Ui::TfrmMain& ui, const QString& pwadA, const QString& pwadB)
{
    ui.edtIPAddr->setText(QStringLiteral("10.0.0.5"));
    ui.edtPortNum->setText(QStringLiteral("2400"));
    ui.edtMapName->setText(QStringLiteral("E1M5"));
    ui.edtFragLimit->setText(QStringLiteral("20"));
    ui.edtTimeLimit->setText(QStringLiteral("15"));
    SetItemIndex(*ui.grpGameModeGroup, 1);
    SetItemIndex(*ui.grpGameTypeGroup, 1);
    SetItemIndex(*ui.grpSkillGroup, 3);
    SetItemIndex(*ui.grpGameGroup, 4);
    SetItemIndex(*ui.grpDupAmountGroup, 8);
    ui.chkNoMonsters->setChecked(true);
    ui.chkItemRespawn->setChecked(true);
    ui.chkExtraTic->setChecked(true);
    ui.chkDedicated->setChecked(true);
    ui.chkOldsync->setChecked(true);
    ui.edtCommandLine->setText(QStringLiteral("-fast -nodes 2"));
    ui.lstPWADs->clear();
    // B goes in before A, so a save or load that sorted the list would be noticed.
    ui.lstPWADs->addItem(pwadB);
    ui.lstPWADs->addItem(pwadA);
}

struct Snapshot {
    QStringList texts;
    std::vector<int> indexes;
    std::vector<bool> boxes;
    QStringList pwads;
    // In C++20 the defaulted comparison also provides !=, which ASSERT_NE needs. Members added
    // later are compared without further work.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(Ui::TfrmMain& ui)
{
    Snapshot s;
    for (QLineEdit* e :
         {ui.edtIPAddr, ui.edtPortNum, ui.edtMapName, ui.edtFragLimit, ui.edtTimeLimit, ui.edtCommandLine})
        s.texts << e->text();
    for (QButtonGroup* g :
         {ui.grpGameModeGroup, ui.grpGameTypeGroup, ui.grpSkillGroup, ui.grpGameGroup, ui.grpDupAmountGroup})
        s.indexes.push_back(ItemIndex(*g));
    for (QCheckBox* c : {ui.chkNoMonsters, ui.chkItemRespawn, ui.chkExtraTic, ui.chkDedicated, ui.chkOldsync})
        s.boxes.push_back(c->isChecked());
    s.pwads = Entries(*ui.lstPWADs);
    return s;
}

TEST(HostWindow, ServerConfigurationRoundTrip)
{
    HostWindow w;
    auto& ui = w.ui();
    // These paths name no real files. They go straight into the list, past the check Add makes,
    // and loading has to bring them back all the same.
    SetEveryControl(ui, QStringLiteral("/w/a.wad"), QStringLiteral("/w/b.wad"));
    const Snapshot saved = Take(ui);
    const QString file = w.path(QStringLiteral("coop.krc"));
    ui.edtConfigPath->setText(file);
    ui.btnSaveConfig->click();
    EXPECT_TRUE(w.dialogs.saveCalls.empty()); // a path in the field is written without asking
    ASSERT_TRUE(QFile::exists(file));

    // Back to the built-in values, then load.
    ui.edtIPAddr->clear();
    ui.edtPortNum->setText(QStringLiteral("2342"));
    ui.edtMapName->setText(QStringLiteral("01"));
    ui.edtFragLimit->setText(QStringLiteral("0"));
    ui.edtTimeLimit->setText(QStringLiteral("0"));
    for (QButtonGroup* g :
         {ui.grpGameModeGroup, ui.grpGameTypeGroup, ui.grpSkillGroup, ui.grpGameGroup, ui.grpDupAmountGroup})
        SetItemIndex(*g, 0);
    for (QCheckBox* c : {ui.chkNoMonsters, ui.chkItemRespawn, ui.chkExtraTic, ui.chkDedicated, ui.chkOldsync})
        c->setChecked(false);
    ui.edtCommandLine->clear();
    ui.lstPWADs->clear();
    // Guards the test itself: if the reset had changed nothing, the comparison after the load
    // would prove nothing.
    ASSERT_NE(Take(ui), saved);
    // Neither the demo options nor the PWAD path field travel in the file.
    ui.chkHostRecordDemo->setChecked(true);
    ui.edtPWADPath->setText(QStringLiteral("/w/typed.wad"));

    ui.btnLoadConfig->click();
    EXPECT_EQ(Take(ui), saved);
    EXPECT_TRUE(ui.chkHostRecordDemo->isChecked());
    EXPECT_EQ(ui.edtPWADPath->text(), QStringLiteral("/w/typed.wad"));
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(HostWindow, ServerConfigurationDialogsAndMissingFiles)
{
    HostWindow w;
    auto& ui = w.ui();
    // Save and open start in different folders: host_configs for saving, krc for opening.
    const QString hostConfigs = w.dir.path() + QStringLiteral("/host_configs");
    const QString krcFolder = w.dir.path() + QStringLiteral("/krc");
    const QString filter = QStringLiteral("Kestrune Server Configuration (*.krc)|*.krc|All Files (*.*)|*.*");

    // An empty field asks for a name; a cancelled dialog writes nothing.
    ui.edtConfigPath->clear();
    w.dialogs.saveAnswers = {std::nullopt};
    ui.btnSaveConfig->click();
    ASSERT_EQ(w.dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(w.dialogs.saveCalls[0].caption, QStringLiteral("Save Kestrune Server Configuration File"));
    EXPECT_EQ(w.dialogs.saveCalls[0].dir, hostConfigs);
    EXPECT_EQ(w.dialogs.saveCalls[0].filter, filter);
    EXPECT_TRUE(ui.edtConfigPath->text().isEmpty());
    EXPECT_TRUE(QDir(w.dir.path()).entryList(QDir::Files).filter(QStringLiteral(".krc")).isEmpty());

    // A name without an extension gets ".krc".
    w.dialogs.saveAnswers = {w.path(QStringLiteral("deathmatch"))};
    ui.edtMapName->setText(QStringLiteral("MAP09"));
    ui.btnSaveConfig->click();
    EXPECT_EQ(ui.edtConfigPath->text(), w.path(QStringLiteral("deathmatch.krc")));
    EXPECT_TRUE(QFile::exists(w.path(QStringLiteral("deathmatch.krc"))));

    // Loading a file that is not there changes nothing.
    const Snapshot before = Take(ui);
    ui.edtConfigPath->setText(w.path(QStringLiteral("none.krc")));
    ui.edtMapName->setText(QStringLiteral("MAP03"));
    const Snapshot typed = Take(ui);
    ui.btnLoadConfig->click();
    EXPECT_EQ(w.dialogs.errors(),
              QStringList{QStringLiteral("File: %1 does not exist").arg(w.path(QStringLiteral("none.krc")))});
    EXPECT_EQ(Take(ui), typed);

    // "..." picks a file and loads it.
    w.dialogs.openAnswers = {w.path(QStringLiteral("deathmatch.krc"))};
    ui.btnConfigBrowse->click();
    ASSERT_EQ(w.dialogs.openCalls.size(), 1u);
    EXPECT_EQ(w.dialogs.openCalls[0].caption, QStringLiteral("Open Kestrune Server Configuration File"));
    EXPECT_EQ(w.dialogs.openCalls[0].dir, krcFolder);
    EXPECT_EQ(ui.edtConfigPath->text(), w.path(QStringLiteral("deathmatch.krc")));
    EXPECT_EQ(Take(ui), before);

    // A file that cannot be written: the profile's own error in the error box.
    const QString unwritable = w.path(QStringLiteral("no-such-folder/x.krc"));
    ui.edtConfigPath->setText(unwritable);
    w.dialogs.shown.clear();
    ui.btnSaveConfig->click();
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_TRUE(w.dialogs.errors()[0].startsWith(QStringLiteral("Unable to write to ")))
        << w.dialogs.errors()[0].toStdString();

    // A bare name is a file in the program folder.
    ui.edtConfigPath->setText(QStringLiteral("bare.krc"));
    ui.btnSaveConfig->click();
    EXPECT_TRUE(QFile::exists(w.path(QStringLiteral("bare.krc"))));
}

TEST(HostWindow, ALoadedFileWithoutAPortGivesTheOldDefault)
{
    HostWindow w;
    auto& ui = w.ui();
    const QString file = w.path(QStringLiteral("old.krc"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Out-of-range and repeated values on purpose: game -3 becomes -1, no selection; skill 9
    // becomes 4, the last one; the second PWAD differs only in letter case, so it is dropped and
    // the first spelling stays. With no port line the field shows 5029, not the 2342 used
    // elsewhere.
    out.write("[Game Config]\nGame=-3\nSkill Level=9\nPWAD Count=2\nPWAD=/w/A.wad\nPWAD2=/w/a.WAD\n");
    out.close();
    ui.edtConfigPath->setText(file);
    ui.btnLoadConfig->click();
    EXPECT_EQ(ui.edtPortNum->text(), QStringLiteral("5029"));
    EXPECT_EQ(ItemIndex(*ui.grpGameGroup), -1);
    EXPECT_EQ(ItemIndex(*ui.grpSkillGroup), 4);
    EXPECT_EQ(Entries(*ui.lstPWADs), QStringList{QStringLiteral("/w/A.wad")});
}

} // namespace
