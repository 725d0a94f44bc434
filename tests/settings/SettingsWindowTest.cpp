// The settings file through the window: first run, load, Save and Session Save with their checks,
// the window keys, colours and the server list.
#include "platform/ControlLooks.h"
#include "platform/PrivateProfile.h"
#include "platform/WindowPlacement.h"
#include "support/ShortForm.h"
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Opens the file anew at each call, so a check sees the bytes on disk and not a cached value. The
// default "<missing>" tells a key that isn't there, or a file that isn't there, from a key with an
// empty value; a plain empty default would make the two look alike.
QString Value(const TestWindow& t, const char* section, const char* key)
{
    PrivateProfile ini(t.iniPath().toStdString());
    return QString::fromStdString(ini.readString(section, key, "<missing>"));
}

// Compares three places on a first run: the controls show defaults, the session's record is still
// empty, and the disk has nothing. Only the click on Save brings the three together.
TEST(FirstRun, OpensOnConfigurationWithProgramFolderAndCreatesNoFileUntilSave)
{
    TestWindow t;
    TfrmMain& w = t.open();
    EXPECT_EQ(t.ui().pcMain->currentWidget(), t.ui().tabConfigure);
    EXPECT_EQ(t.ui().pcConfig->currentIndex(), 0);
    // The designed size, grown to what the controls need; the designed position only where the
    // whole window fits on the screen (tests/app/WindowOnScreenTest.cpp tries screens of several sizes).
#ifdef _WIN32
    // Windows' offscreen fonts are a little wider: the Host Game tab needs a few more pixels.
    EXPECT_EQ(w.width(), std::max(707, w.minimumSizeHint().width()));
#else
    // The exact width holds where the controls need no more than the designed one; a control that
    // widens the window's minimum makes this fail.
    EXPECT_EQ(w.width(), 707);
#endif
    EXPECT_GE(w.height(), 521);
    // frameGeometry takes in the title bar and borders, so the whole window has to fit, not just
    // its contents.
    EXPECT_TRUE(w.screen()->availableGeometry().contains(w.frameGeometry()));
    // Folders are held in their short form.
    EXPECT_EQ(t.ui().edtChocDoomPath->text(), ShortForm(t.folder()));
    EXPECT_EQ(t.ui().edtIWADPath->text(), ShortForm(t.folder()));
    EXPECT_EQ(Entries(*t.ui().lstPWADSearch), QStringList{ShortForm(t.folder())});
    EXPECT_EQ(w.session().settings().ProgConfig.Nickname, "");
    EXPECT_EQ(w.session().settings().ProgConfig.ServerIndex, 0);
    // The field above already shows the program folder while the record is still empty: a default
    // on the page is an offer, and counts as set only after a save.
    EXPECT_EQ(w.session().settings().ProgConfig.ChocDoomPath, "");
    // The settings file's object is there from the start although the file is not, so Save has
    // something to write through.
    ASSERT_TRUE(w.session().state().SettingsIni.has_value());
    EXPECT_FALSE(QFileInfo::exists(t.iniPath()));

    // Fills in what the checks of Save ask for, among it the nickname alice that is looked for
    // below.
    t.fillSaveable();
    t.ui().btnSaveMainConfig->click();
    EXPECT_TRUE(t.dialogs.messages().isEmpty()) << t.dialogs.messages().join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(t.iniPath()));
    EXPECT_EQ(Value(t, "Player_Information", "Nickname"), "alice");
    EXPECT_EQ(Value(t, "Paths", "PWADPath"), ShortForm(t.folder()));
    EXPECT_EQ(Value(t, "Main", "Ignored_Users"), ""); // an empty ignore list is an empty value
}

// One prepared file is followed into the record, the lists and the controls. Most values differ
// from the defaults, so a key that was not read shows up as a failed check.
TEST(Load, PreparedFileFillsRecordListsAndControls)
{
    TestWindow t;
    // The folders are really made, because a stored folder that does not exist is dropped or loads
    // as an empty field.
    const QString choc = t.subfolder("choc"), iwads = t.subfolder("iwads"), wads = t.subfolder("wads"),
                  more = t.subfolder("more wads");
    // PWADPath holds three folders parted by semicolons. The second is quoted for its blank, and
    // the last, "gone", is never made, so two entries are expected in the list.
    t.writeIni("[Player_Information]\nNickname=alice\nAlt_Nick=alice_\nLocation=Leeds\nEmail=a@example.org\n"
               "WebURL=example.org\nOther_Info=coop\nQuit_Message=see you\n"
               "[Main]\nServer=5\nIgnored_Users=alice bob\nLock_Window_Size=0\nFlash_On_Game=1\n"
               "Beep_On_Game=1\nMinToTray=1\nUse_Doom191_Demo=1\nDisp_Background_Colour=-16777211\n"
               "Disp_Font_Name=Courier\nDisp_Font_Size=12\nDisp_Font_Colour=255\n"
               "[Paths]\nChocDoomExe=doom.exe\nChocDoomPath=" +
               choc + "\nIWADPath=" + iwads + "\nPWADPath=" + wads + ";\"" + more + "\";" + t.folder() +
               "gone\n");
    TfrmMain& w = t.open();
    const TprogConfig& c = w.session().settings().ProgConfig;
    EXPECT_EQ(c.Nickname, "alice");
    EXPECT_EQ(c.AltNick, "alice_");
    EXPECT_EQ(c.WebURL, "example.org");
    // The record keeps the 5 from the file even though the server box, with one entry, can't
    // select it and shows index -1 below.
    EXPECT_EQ(c.ServerIndex, 5);
    EXPECT_EQ(c.ChocDoomExe, "doom.exe");
    EXPECT_EQ(w.session().state().IgnoreList, (TStringList{"alice", "bob"}));
    // With these settings stored the window opens on the chat, not on Configuration as on a first
    // run.
    EXPECT_EQ(t.ui().pcMain->currentWidget(), t.ui().tabChat);
    EXPECT_EQ(t.ui().edtNick->text(), "alice");
    EXPECT_EQ(t.ui().edtAddInfo->text(), "coop");
    EXPECT_EQ(t.ui().edtQuitMsg->text(), "see you");
    EXPECT_EQ(t.ui().cmbbxServer->count(), 1);
    EXPECT_EQ(t.ui().cmbbxServer->currentIndex(), -1); // Server=5 lies outside the list
    EXPECT_EQ(t.ui().edtChocDoomPath->text(), ShortForm(choc));
    // Every directory is converted on its own; one that is gone drops out.
    EXPECT_EQ(Entries(*t.ui().lstPWADSearch), (QStringList{ShortForm(wads), ShortForm(more)}));
    EXPECT_TRUE(t.ui().chkFlashOnGame->isChecked());
    EXPECT_TRUE(t.ui().chkBeepOnGame->isChecked());
    EXPECT_TRUE(t.ui().chkMinToTray->isChecked());
    EXPECT_TRUE(t.ui().chkDoom191demo->isChecked());
    EXPECT_FALSE(t.ui().chkLockWindowSize->isChecked());
    // The stored -16777211 is -16777216 + 5, the code for the system's window colour, so the
    // result is the palette's own base colour and not a fixed one.
    EXPECT_EQ(t.ui().richedtDisplay->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
    // The lowest byte of a stored colour is red: 255 is 0x0000FF and gives (255, 0, 0), not blue.
    EXPECT_EQ(t.ui().richedtDisplay->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(t.ui().richedtDisplay->font().family(), "Courier");
    EXPECT_EQ(t.ui().richedtDisplay->font().pointSize(), 12);
    // The file has no keys for the nickname list or the input box, so these two show the built-in
    // looks, untouched by the display's keys.
    EXPECT_EQ(t.ui().lstNicknames->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(t.ui().edtInput->font().family(), "MS Sans Serif");
}

// The chat tab's own keys: the display's line limit, the highlight alert, the chat log.
TEST(Load, ChatKeysOrTheirDefaults)
{
    // The rows are, in turn: no keys, all three keys set, a value that is no number, and a number
    // too small. "abc" falls back to the default 10000, while 5 is a number and is raised to the
    // lower bound 100.
    const struct {
        const char* main;
        int lines;
        bool alert, log;
    } cases[] = {{"", 10000, true, false},
                 {"Chat_Lines=500\nAlert_On_Highlight=0\nChat_Log=1\n", 500, false, true},
                 {"Chat_Lines=abc\n", 10000, true, false},
                 {"Chat_Lines=5\n", 100, true, false}}; // brought inside what the box offers
    for (const auto& c : cases) {
        TestWindow t;
        t.writeIni(QStringLiteral("[Player_Information]\nNickname=alice\n[Main]\n") + c.main);
        TfrmMain& w = t.open();
        EXPECT_EQ(t.ui().edtChatLines->value(), c.lines) << c.main;
        // The box and the chat display are checked apart: the limit must reach the display during
        // the load, without the user touching the box.
        EXPECT_EQ(w.chat().display().lineLimit(), c.lines) << c.main;
        EXPECT_EQ(t.ui().chkAlertOnHighlight->isChecked(), c.alert) << c.main;
        EXPECT_EQ(t.ui().chkChatLog->isChecked(), c.log) << c.main;
        // The log object exists only while logging is on, so a null pointer is the normal state
        // and callers have to test for it.
        EXPECT_EQ(w.chat().chatLog() != nullptr, c.log) << c.main;
        t.ui().edtChatLines->setValue(2000); // takes effect at once
        EXPECT_EQ(w.chat().display().lineLimit(), 2000);
    }
}

// A blank inside a folder's name must not part the entry in two: ".../my wads/" would otherwise
// become ".../my" and "wads/". This has to hold with and without quotes, and for the default taken
// from the program folder.
TEST(Load, OnePwadDirectoryWithABlankStaysOneEntry)
{
    struct Case {
        const char* name;
        const char* paths;  // [Paths] lines; %1 stands for the folder with a blank
        bool programFolder; // that folder is the program folder
    };
    const Case cases[] = {
        {"no PWADPath key: the program folder", "ChocDoomExe=doom\n", true},
        {"written unquoted", "PWADPath=%1\n", false},
        {"written quoted", "PWADPath=\"%1\"\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow t;
        const QString blank = t.subfolder("my wads") + "/";
        // The first row has no %1 to replace; QString::arg then leaves the text as it is and only
        // logs a warning.
        t.writeIni(QStringLiteral("[Paths]\n") + QString::fromUtf8(c.paths).arg(blank));
        // The settings folder is named in each case, so the file written above is the one read
        // even when the program folder is the one with the blank.
        t.open({.programFolder = c.programFolder ? blank : QString(), .settingsFolder = t.folder()});
        EXPECT_EQ(Entries(*t.ui().lstPWADSearch), QStringList{ShortForm(blank)});
    }
}

// A half-written file from a broken-off write lies beside the real one. The start has to remove it
// and still read the nickname from the real file.
TEST(Load, AnInterruptedWritesLeftoverGoesAtStart)
{
    TestWindow t;
    t.writeIni(QStringLiteral("[Player_Information]\nNickname=kept\n"));
    // The leftover has the settings file's full name with a suffix after it, which is how it can
    // be told from other files in the folder.
    const QString leftover = t.iniPath() + QStringLiteral(".k7Zq2B");
    {
        // The inner block closes the file before the window opens; Windows may refuse to delete a
        // file that is still open.
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Player_Information]\nNick");
        // Without the flush the buffered text would reach the disk on closing, after the time was
        // set, and the file would look new again.
        f.flush();
        // Dates the leftover an hour back, so this test speaks for an old leftover only and not
        // for one written a moment ago.
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    t.open();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_EQ(t.window->session().settings().ProgConfig.Nickname, "kept");
}

// Two cases that look alike load differently: a stored folder that is gone gives an empty field,
// while a key that is absent gives the program folder. The file here has the first for the game
// and the second for the IWADs.
TEST(Load, MissingDirectoryLoadsAsEmptyField)
{
    TestWindow t;
    t.writeIni("[Paths]\nChocDoomPath=" + t.folder() + "nowhere\n");
    t.open();
    EXPECT_EQ(t.ui().edtChocDoomPath->text(), "");
    EXPECT_EQ(t.ui().edtIWADPath->text(), ShortForm(t.folder())); // missing key: the program folder
}

// One way for a save to be refused. The field named by spoil is broken after the page has been
// filled in properly, so only that check can fail.
struct CheckCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table may not capture anything; they get the
    // window to spoil as their argument.
    void (*spoil)(TestWindow&);
    const char* message;
    int page;
    const char* focus;
    QStringList written; // Player_Information / Paths keys on disk afterwards
};

// The rows stand in the order in which Save makes its checks, and the written keys grow by one
// from row to row: none, Nickname, then Alt_Nick, ChocDoomPath and ChocDoomExe. A check added or
// moved in Save changes the lists of the rows after it.
const CheckCase kChecks[] = {
    {"no nickname",
     [](TestWindow& t) { t.ui().edtNick->clear(); },
     "Please enter a nickname in the appropriate field",
     0,
     "edtNick",
     {}},
    {"no backup nickname",
     [](TestWindow& t) { t.ui().edtAltNick->clear(); },
     "Please enter an alternative nickname in the appropriate field",
     0,
     "edtAltNick",
     {"Nickname"}},
    {"no Chocolate-Doom folder",
     [](TestWindow& t) { t.ui().edtChocDoomPath->setText(t.folder() + "nowhere"); },
     "Please Enter a valid ChocDoom directory path",
     3,
     "edtChocDoomPath",
     {"Nickname", "Alt_Nick"}},
    {"no executable",
     [](TestWindow& t) { t.ui().edtChocDoomExe->setText("missing-doom"); },
     "ChocDoom Executable File not found!",
     3,
     "edtChocDoomExe",
     {"Nickname", "Alt_Nick", "ChocDoomPath"}},
    {"no IWAD folder",
     [](TestWindow& t) { t.ui().edtIWADPath->clear(); },
     "IWADs dir not found!",
     3,
     "edtIWADPath",
     {"Nickname", "Alt_Nick", "ChocDoomPath", "ChocDoomExe"}},
};

// Runs each row twice, once with Save and once with the session save. Both must stop at the same
// check with the same message, page and focus; only Save may leave keys on disk.
TEST(Save, EachCheckStopsWithItsMessagePageAndFocusLeavingEarlierKeysWritten)
{
    // Server stands for all that comes after the checks: no row lists it or IWADPath as written,
    // so finding either would mean that Save went on past a failed check.
    const char* keys[][2] = {{"Player_Information", "Nickname"},
                             {"Player_Information", "Alt_Nick"},
                             {"Paths", "ChocDoomPath"},
                             {"Paths", "ChocDoomExe"},
                             {"Paths", "IWADPath"},
                             {"Main", "Server"}};
    for (const CheckCase& check : kChecks) {
        for (const bool session : {false, true}) {
            SCOPED_TRACE(std::string(check.name) + (session ? " (session)" : ""));
            TestWindow t;
            // Opened with no settings file, so a key found on disk afterwards can only come from
            // the click below.
            t.open();
            t.window->show();
            t.ui().pcMain->setCurrentWidget(t.ui().tabConfigure);
            t.fillSaveable();
            check.spoil(t);
            // Page 1 is in no row of the table, so ending on page 0 or 3 shows that the check
            // itself switched there.
            t.ui().pcConfig->setCurrentIndex(1);
            (session ? t.ui().btnTSOConfig : t.ui().btnSaveMainConfig)->click();
            EXPECT_EQ(t.dialogs.messages(), QStringList{check.message});
            EXPECT_EQ(t.ui().pcConfig->currentIndex(), check.page);
            // Ends the test here if nothing has the focus, as the next line reads the widget's
            // name through the pointer.
            ASSERT_NE(t.window->focusWidget(), nullptr);
            EXPECT_EQ(t.window->focusWidget()->objectName(), check.focus);
            if (session) {
                EXPECT_FALSE(QFileInfo::exists(t.iniPath()));
                continue;
            }
            // The first row writes no key at all, so there must be no file either, not even an
            // empty one.
            EXPECT_EQ(QFileInfo::exists(t.iniPath()), !check.written.isEmpty());
            for (const auto& [section, key] : keys)
                EXPECT_EQ(Value(t, section, key) != "<missing>", check.written.contains(key)) << key;
        }
    }
}

// The first Save puts alice on disk, then the session save puts bob in the record. Reading both
// afterwards shows that they differ, as they should until the next real Save.
TEST(Save, SessionSaveUpdatesTheRecordAndWritesNothing)
{
    TestWindow t;
    t.open();
    t.fillSaveable();
    t.ui().btnSaveMainConfig->click();
    EXPECT_EQ(t.window->session().settings().ProgConfig.ChocDoomPath,
              t.ui().edtChocDoomPath->text().toStdString());
    EXPECT_EQ(t.window->session().settings().ProgConfig.AltNick, "alice_");
    t.ui().edtNick->setText("bob");
    t.ui().edtLocation->setText("Hull");
    t.ui().btnTSOConfig->click();
    EXPECT_EQ(t.window->session().settings().ProgConfig.Nickname, "bob");
    EXPECT_EQ(t.window->session().settings().ProgConfig.Location, "Hull");
    EXPECT_EQ(Value(t, "Player_Information", "Nickname"), "alice"); // Session Save writes nothing
}

// Pins the values that are easy to get wrong, then the order of the keys in a fresh file. The
// order is part of the format, as the file is shared with other copies of the program.
TEST(Save, WritesKeysInOrderWithTopEdgeAsPosX)
{
    TestWindow t;
    t.open();
    t.window->show();
    t.fillSaveable();
    // x is 200 and y is 100, two different numbers on purpose: Window_PosX is the distance from
    // the top, so it gets the 100, and Window_PosY the 200. Swapping them to suit their names
    // would misplace windows from files already saved.
    t.window->move(200, 100);
    t.window->session().state().IgnoreList = {"alice", "carol smith"};
    t.ui().btnSaveMainConfig->click();
    EXPECT_EQ(Value(t, "Main", "Window_PosX"), "100");
    EXPECT_EQ(Value(t, "Main", "Window_PosY"), "200");
    EXPECT_EQ(Value(t, "Main", "Window_Width"), QString::number(t.window->width()));
    // Names are parted by blanks, so one that has a blank itself is written in quotes; without
    // them "carol smith" would come back as two users.
    EXPECT_EQ(Value(t, "Main", "Ignored_Users"), "alice \"carol smith\"");
    EXPECT_EQ(Value(t, "Main", "Server"), "0");
    EXPECT_EQ(Value(t, "Main", "Disp_Background_Colour"),
              "-16777211"); // built-in colours stay system colours
    EXPECT_EQ(Value(t, "Main", "Input_Font_Colour"), "-16777208");
    // Keys of a section stand in the order they were first written; new sections go at the end.
    QStringList lines;
    // The file has the system's line ends.
    for (const QString& line : t.iniText().remove('\r').split('\n', Qt::SkipEmptyParts))
        lines << (line.startsWith('[') ? line : line.section('=', 0, 0));
    // A key that Save newly writes has to be entered here at the place where it is written. Main
    // comes last, as its first key is written after those of Paths.
    const QStringList expected = {"[Player_Information]",
                                  "Nickname",
                                  "Alt_Nick",
                                  "Quit_Message",
                                  "Location",
                                  "Email",
                                  "WebURL",
                                  "Other_Info",
                                  "[Paths]",
                                  "ChocDoomPath",
                                  "ChocDoomExe",
                                  "IWADPath",
                                  "PWADPath",
                                  "[Main]",
                                  "Ignored_Users",
                                  "Server",
                                  "Server_List",
                                  "Lock_Window_Size",
                                  "Lock_Window_Position",
                                  "Flash_On_Game",
                                  "Beep_On_Game",
                                  "MinToTray",
                                  "Use_Doom191_Demo",
                                  "Map_Game_Port",
                                  "Ping_Listed_Games",
                                  "Alert_On_Highlight",
                                  "Chat_Log",
                                  "Chat_Lines",
                                  "Account_Name",
                                  "TLS_CA_File",
                                  "Plain_Login_Nearby",
                                  "Window_PosX",
                                  "Window_PosY",
                                  "Window_Width",
                                  "Window_Height",
                                  "Disp_Background_Colour",
                                  "Disp_Font_Name",
                                  "Disp_Font_Size",
                                  "Disp_Font_Colour",
                                  "Nick_Background_Colour",
                                  "Nick_Font_Name",
                                  "Nick_Font_Size",
                                  "Nick_Font_Colour",
                                  "Input_Background_Colour",
                                  "Input_Font_Name",
                                  "Input_Font_Size",
                                  "Input_Font_Colour"};
    EXPECT_EQ(lines, expected);
}

// Save changes its own keys within the file that is there and does not build a new one, so a key
// it doesn't know and a section belonging to the GetWAD library come through. The semicolon in
// "a;b" must not be taken for the start of a comment.
TEST(Save, GetWadSectionAndUnknownKeysSurvive)
{
    TestWindow t;
    t.writeIni("[Main]\nFuture_Key=keep me\n[GetWAD]\nSearch=https://example.org/api\nMirrors=a;b\n");
    t.open();
    t.fillSaveable();
    t.ui().btnSaveMainConfig->click();
    EXPECT_EQ(Value(t, "Main", "Future_Key"), "keep me");
    EXPECT_EQ(Value(t, "GetWAD", "Search"), "https://example.org/api");
    EXPECT_EQ(Value(t, "GetWAD", "Mirrors"), "a;b");
}

TEST(Save, RefusedWriteShowsUnableToWrite)
{
    TestWindow t;
    // Nobody, root included, can create a file in /proc.
    t.open({.settingsFolder = "/proc/"});
    // The fields are filled in properly so that the checks pass and only the write itself can
    // fail.
    t.fillSaveable();
    t.ui().btnSaveMainConfig->click();
    // Save writes many keys, yet a refused write is reported once, with the file's full name.
    EXPECT_EQ(t.dialogs.errors(), QStringList{"Unable to write to /proc/Kestrune.ini"});
}

// Changes settings of several kinds, saves, opens the window again on the same folder and
// compares. A second Save with nothing changed must then give the same bytes, which catches a
// value that is altered a little by each load.
TEST(Save, SettingsRoundTripThroughARestart)
{
    TestWindow t;
    const QString wads = t.subfolder("wads"), more = t.subfolder("more");
    t.open();
    t.fillSaveable();
    // Takes out the program folder that a first run puts in, so the list holds only the two
    // folders added next.
    t.ui().lstPWADSearch->clear();
    t.ui().lstPWADSearch->addItems({wads, more});
    t.ui().edtLocation->setText("Leeds");
    t.ui().edtQuitMsg->setText("later");
    t.ui().chkBeepOnGame->setChecked(true);
    t.ui().chkDoom191demo->setChecked(true);
    // On unless the file says otherwise.
    EXPECT_TRUE(t.ui().chkMapGamePort->isChecked());
    t.ui().chkMapGamePort->setChecked(false);
    // The fake dialogs hand out these prepared answers when a button asks for one; they have to be
    // set before the click.
    t.dialogs.colours = {QColor(0, 0, 128)};
    t.ui().btnNickColour->click();
    t.ui().cmbbxServer->setEditText("irc.example.net:6697");
    // Setting the text alone does not add the server. This is the call that takes the typed text
    // into the list.
    t.window->settings().cmbbxServerEntered();
    t.ui().btnSaveMainConfig->click();
    const QString first = t.iniText();

    // Opens the window a second time on the same folder, which stands for a restart: the settings
    // now come from the file.
    t.open();
    EXPECT_EQ(Entries(*t.ui().lstPWADSearch), (QStringList{ShortForm(wads), ShortForm(more)}));
    EXPECT_EQ(t.ui().edtLocation->text(), "Leeds");
    EXPECT_EQ(t.ui().edtQuitMsg->text(), "later");
    EXPECT_TRUE(t.ui().chkBeepOnGame->isChecked());
    EXPECT_TRUE(t.ui().chkDoom191demo->isChecked());
    EXPECT_FALSE(t.ui().chkMapGamePort->isChecked());
    EXPECT_TRUE(first.contains(QStringLiteral("Map_Game_Port=0"))) << first.toStdString();
    EXPECT_EQ(t.ui().lstNicknames->palette().color(QPalette::Base), QColor(0, 0, 128));
    EXPECT_EQ(t.ui().cmbbxServer->currentText(), "irc.example.net:6697");
    t.ui().btnSaveMainConfig->click();
    // The whole text is compared, window place and size included, so reopening must not shift the
    // window either.
    EXPECT_EQ(t.iniText(), first);
}

TEST(ServerList, TypedHostJoinsSortedListAndIsSelected)
{
    struct Case {
        const char* typed;
        QStringList list;
        const char* selected;
    };
    // zeta sorts after localhost and alpha before it, so in the second row the entry already there
    // moves down. LOCALHOST matches it with letter case ignored and keeps the old spelling. The
    // last two are not valid host names and leave the list alone.
    const Case cases[] = {
        {"zeta.example.net", {"localhost", "zeta.example.net"}, "zeta.example.net"},
        {"alpha.example.net:6697", {"alpha.example.net:6697", "localhost"}, "alpha.example.net:6697"},
        {"LOCALHOST", {"localhost"}, "localhost"},
        {"bad host!", {"localhost"}, "localhost"},
        {"-oops", {"localhost"}, "localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TestWindow t;
        t.open();
        QComboBox* box = t.ui().cmbbxServer;
        box->setEditText(c.typed);
        t.window->settings().cmbbxServerEntered();
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        EXPECT_EQ(list, c.list);
        // After refused text the box must show the selected server again, not what was typed.
        EXPECT_EQ(box->currentText(), c.selected);
    }
}

// Save stores the server's position in the list as well as the list, so the list has to be in the
// same order after loading. beta is at index 1; sorted with capitals first, Zeta would lead and
// index 1 would be alpha.
TEST(ServerList, TheSelectedServerIsSelectedAgainAfterARestart)
{
    TestWindow t;
    t.open();
    t.fillSaveable();
    // Typed out of order and with one capital, so both the sorting and the selection have
    // something to go wrong. The last one typed, beta, stays selected.
    for (const char* typed : {"alpha.example.net", "Zeta.example.net", "beta.example.net"}) {
        t.ui().cmbbxServer->setEditText(typed);
        t.window->settings().cmbbxServerEntered();
    }
    t.ui().btnSaveMainConfig->click();
    const QStringList sorted = {"alpha.example.net", "beta.example.net", "localhost", "Zeta.example.net"};
    t.open();
    QStringList list;
    for (int i = 0; i < t.ui().cmbbxServer->count(); ++i)
        list << t.ui().cmbbxServer->itemText(i);
    EXPECT_EQ(list, sorted); // sorted ignoring letter case, as typed entries are placed
    EXPECT_EQ(t.ui().cmbbxServer->currentText(), "beta.example.net");
}

// Uses a real key press instead of calling the page's method, so the link between the Enter key
// and that method is tested too.
TEST(ServerList, EnterInTheDropDownAddsTheHost)
{
    TestWindow t;
    t.open();
    t.window->show();
    QComboBox* box = t.ui().cmbbxServer;
    box->setFocus();
    box->setEditText("irc.example.org");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // The default server and the new one. An editable combo box can add the text by itself on
    // Enter, and a third entry would mean that it was added twice.
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), "irc.example.org");
}

// A stored size or place as the window takes it: within the screen, which on the test platform is
// smaller than some of the sizes a file may hold (the whole window always stays on the screen).
QSize Fit(const QWidget& w, const QSize& stored)
{
    // The limit is for the window without its frame, so the frame's width and height are taken off
    // the screen's free area first. Width and height are cut separately: with 800 by 800 free and
    // no frame, 1000 by 752 becomes 800 by 752.
    return stored.boundedTo(w.screen()->availableGeometry().size() - (w.frameGeometry().size() - w.size()));
}
QPoint FitAt(const QWidget& w, const QPoint& stored)
{
    // Uses the window's present size, so it gives the right place only once the size has settled;
    // the tests check the size first. The frame's corner is what pos() gives, so the two can be
    // compared.
    return PlaceInside(QRect(stored, w.frameGeometry().size()), w.screen()->availableGeometry()).topLeft();
}

// Each row is a set of stored lock keys with the size and place expected at the start and again
// after the user moves and resizes. A lock pulls the window back to its stored values; without one
// the user's change stands.
TEST(Locks, StartAndResizeBounds)
{
    struct Case {
        const char* main;
        QSize atStart;
        QPoint startAt; // (-1,-1): not checked
        QSize afterResize;
        QPoint afterMove;
    };
    // (-1,-1) as the start position: not locked, so placed inside the screen. Without a size lock the
    // window opens at the designed size grown to what its controls need (the Game list's eight games).
    const QSize opens = TestWindow().open().size();
    // With a lock but no stored numbers, the built-in values differ by moment: 734 by 712 at the
    // start, 1000 by 752 after a resize, and for the place (328, 137), then (295, 161). Stored
    // numbers serve for both. The last row has Window_PosX=100 and Window_PosY=200 and lands at
    // (200, 100), as PosX is the top edge.
    const Case cases[] = {
        {"Lock_Window_Size=1\n", {734, 712}, {-1, -1}, {1000, 752}, {-1, -1}},
        {"Lock_Window_Size=1\nWindow_Width=800\nWindow_Height=600\n",
         {800, 600},
         {-1, -1},
         {800, 600},
         {-1, -1}},
        {"Lock_Window_Size=0\n", opens, {-1, -1}, {760, 600}, {-1, -1}},
        {"Lock_Window_Position=1\n", opens, {328, 137}, {760, 600}, {295, 161}},
        {"Lock_Window_Position=1\nWindow_PosX=100\nWindow_PosY=200\n",
         opens,
         {200, 100},
         {760, 600},
         {200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        TestWindow t;
        t.writeIni(QStringLiteral("[Main]\n") + c.main);
        TfrmMain& w = t.open();
        EXPECT_EQ(w.size(), Fit(w, c.atStart));
        if (c.startAt.x() >= 0) {
            EXPECT_EQ(w.pos(), FitAt(w, c.startAt));
        } else {
            EXPECT_TRUE(w.screen()->availableGeometry().contains(w.frameGeometry().topLeft()));
        }
        w.show();
        EXPECT_EQ(w.size(), Fit(w, c.atStart)); // being shown is no resize
        // Asks for a place and a size that no locked row expects, so a lock that does nothing
        // can't pass by chance.
        w.move(10, 20);
        w.resize(760, 600);
        // Lets waiting events run before looking, since the answer to a resize may come only with
        // them.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.size(), Fit(w, c.afterResize));
        if (c.afterMove.x() >= 0) {
            EXPECT_EQ(w.pos(), FitAt(w, c.afterMove));
        }
    }
}

// The file stores 900 by 700 but no lock, so the first resize stands. Once the box is ticked the
// next resize goes back to the stored size, not to the 760 by 600 the window had when it was
// ticked.
TEST(Locks, ActFromTheFirstResizeAfterTickingWithoutASave)
{
    TestWindow t;
    t.writeIni("[Main]\nWindow_Width=900\nWindow_Height=700\n");
    TfrmMain& w = t.open();
    w.show();
    w.resize(760, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(760, 600));
    t.ui().chkLockWindowSize->setChecked(true);
    w.resize(770, 610);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), Fit(w, QSize(900, 700)));
}

TEST(Pickers, FolderBrowsersTakeShortFormsAndKeepFieldOnCancel)
{
    TestWindow t;
    t.open();
    const QString choc = t.subfolder("choc");
    // The answers for the three clicks below, in order: a folder, then two cancelled dialogs, for
    // which nullopt stands.
    t.dialogs.folders = {choc, std::nullopt, std::nullopt};
    t.ui().edtChocDoomPath->setText(t.folder() + "nowhere");
    t.ui().btnChocDoomDirSelect->click();
    EXPECT_EQ(t.dialogs.folderCalls.back().dir, ""); // a field naming no folder preselects nothing
    EXPECT_EQ(t.ui().edtChocDoomPath->text(), ShortForm(choc));
    t.ui().btnChocDoomDirSelect->click(); // cancelled: the existing folder stays
    EXPECT_EQ(t.dialogs.folderCalls.back().dir, ShortForm(choc));
    EXPECT_EQ(t.ui().edtChocDoomPath->text(), ShortForm(choc));
    // Names no folder, and still has to survive a cancelled dialog: only a folder that was chosen
    // may replace what the user typed.
    t.ui().edtIWADPath->setText("typed");
    t.ui().btnIWADPathSelect->click(); // cancelled, and no such folder: unchanged
    EXPECT_EQ(t.ui().edtIWADPath->text(), "typed");
}

TEST(Pickers, PwadDirectoryAddAndDelete)
{
    TestWindow t;
    t.open();
    const QString wads = t.subfolder("wads");
    t.dialogs.folders = {wads, wads, std::nullopt};
    t.ui().btnAddPWADPath->click();
    t.ui().btnAddPWADPath->click(); // duplicates are not looked for
    t.ui().btnAddPWADPath->click(); // cancelled
    EXPECT_EQ(Entries(*t.ui().lstPWADSearch),
              (QStringList{ShortForm(t.folder()), ShortForm(wads), ShortForm(wads)}));
    // Qt keeps the current row when the selection is cleared, so this checks that Delete goes by
    // the selection and not by the current row.
    t.ui().lstPWADSearch->clearSelection();
    t.ui().btnDelPWADPath->click(); // nothing selected
    EXPECT_EQ(t.ui().lstPWADSearch->count(), 3);
    t.ui().lstPWADSearch->setCurrentRow(0);
    t.ui().btnDelPWADPath->click();
    // The program folder at row 0 is gone and both copies of the other remain: an entry is removed
    // by its row, not by its text.
    EXPECT_EQ(Entries(*t.ui().lstPWADSearch), (QStringList{ShortForm(wads), ShortForm(wads)}));
    // A second click on Delete must not take the neighbour as well, so the selection has to be
    // empty after a deletion.
    t.ui().btnDelPWADPath->click(); // the deleted entry leaves nothing selected
    EXPECT_EQ(t.ui().lstPWADSearch->count(), 2);
}

TEST(Pickers, ColourAndFontButtonsChangeTheirControlAtOnce)
{
    TestWindow t;
    t.open();
    t.dialogs.colours = {QColor(10, 20, 30), QColor()};
    t.ui().btnNickColour->click();
    EXPECT_EQ(t.ui().lstNicknames->palette().color(QPalette::Base), QColor(10, 20, 30));
    // The same colour as a stored code, with blue in the high byte and red in the low one: 30 *
    // 65536 + 20 * 256 + 10 = 1971210.
    EXPECT_EQ(ControlBackground(t.ui().lstNicknames), 30 << 16 | 20 << 8 | 10);
    t.ui().btnNickColour->click(); // an invalid colour changes nothing
    EXPECT_EQ(t.ui().lstNicknames->palette().color(QPalette::Base), QColor(10, 20, 30));

    QFont font("Courier", 14);
    font.setBold(true);
    // The font dialog returns a font and a colour together, and one click has to set both on the
    // input box.
    t.dialogs.fonts = {std::pair{font, QColor(0, 128, 0)}};
    t.ui().btnTextFont->click();
    EXPECT_EQ(t.ui().edtInput->font().family(), "Courier");
    EXPECT_EQ(t.ui().edtInput->font().pointSize(), 14);
    EXPECT_TRUE(t.ui().edtInput->font().bold());
    EXPECT_EQ(t.ui().edtInput->palette().color(QPalette::Text), QColor(0, 128, 0));
    EXPECT_EQ(ControlFontColour(t.ui().richedtDisplay), clWindowText); // the others keep theirs
}

// Codes from 0 up are fixed colours with red in the lowest byte. The negative ones are -16777216
// plus a number, here 5, 8, 15 and 13, and are looked up in the palette, so they follow the
// system's colours.
TEST(Colours, StoredCodesMapToColours)
{
    const QPalette palette;
    struct Case {
        std::int32_t code;
        QColor colour;
    };
    const Case cases[] = {
        {16777215, QColor(255, 255, 255)},
        {0, QColor(0, 0, 0)},
        {255, QColor(255, 0, 0)},
        {0x00FF0000, QColor(0, 0, 255)},
        {-16777211, palette.color(QPalette::Base)},      // window
        {-16777208, palette.color(QPalette::Text)},      // window text
        {-16777201, palette.color(QPalette::Button)},    // button face
        {-16777203, palette.color(QPalette::Highlight)}, // highlight
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourFromCode(c.code, palette), c.colour) << c.code;
    // The way back: red 1 in the lowest byte, green 2 in the middle, blue 3 on top. Three
    // different numbers would show a swapped pair, which white or black would not.
    EXPECT_EQ(CodeFromColour(QColor(1, 2, 3)), 0x030201);
}

} // namespace

// --settings FILE: that file is read and written, its folder keeps the game set-ups, and the GetWAD
// library is handed the same file.
TEST(CommandLineSettings, TheNamedFileAndItsFolderServeEverything)
{
    TestWindow t;
    const QString folder = t.subfolder("lan");
    const QString file = folder + "/party.ini";
    // Written before the window opens, with a nickname of its own, so the first check below shows
    // that this file was read and not the usual one.
    WriteFile(file.toStdString(), "[Player_Information]\nNickname=lanalice\n");
    TfrmMain& w = t.open({.settingsFile = file});
    EXPECT_EQ(t.ui().edtNick->text(), "lanalice");
    EXPECT_EQ(w.session().settingsFileName(), file);
    // The session's folder ends in a slash, though the path given here had none before the file
    // name; code that joins a name to it can rely on that.
    EXPECT_EQ(w.session().settingsFolder(), folder + "/");

    t.fillSaveable();
    t.ui().btnSaveMainConfig->click();
    EXPECT_TRUE(t.dialogs.messages().isEmpty()) << t.dialogs.messages().join('|').toStdString();
    // Read through the named path and not with Value, which looks into the usual file.
    EXPECT_EQ(PrivateProfile(file.toStdString()).readString("Player_Information", "Nickname"), "alice");
    EXPECT_FALSE(QFileInfo::exists(t.iniPath())); // the usual file is left alone

    t.ui().btnSaveConfig->click(); // no set-up file yet: the dialog opens in host_configs beside it
    // Stops here if no dialog was asked for, because back() on an empty list is undefined.
    ASSERT_FALSE(t.dialogs.saveCalls.empty());
    EXPECT_EQ(t.dialogs.saveCalls.back().dir, folder + "/host_configs");

    // The answer to the question for a WAD's name that the fetch command asks; it has to be
    // waiting before the command is triggered.
    t.dialogs.inputs = {QStringLiteral("av.wad")};
    t.ui().FetchWAD1->trigger();
    ASSERT_EQ(t.getWad.fetches.size(), 1u);
    EXPECT_EQ(t.getWad.fetches[0].iniFile, file.toStdString());
    t.ui().Setup1->trigger();
    ASSERT_EQ(t.getWad.setups.size(), 1u);
    EXPECT_EQ(t.getWad.setups[0].iniFile, file.toStdString());
}
