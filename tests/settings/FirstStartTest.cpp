// A first start on a made-up machine: Chocolate Doom and the IWADs are found, the Configuration
// fields take their folders, and the Game list shows which games are there. Saved settings are never
// replaced by what is found.
#include "lobby/Globals.h"
#include "platform/PrivateProfile.h"
#include "support/InstalledTree.h"
#include "support/ShortForm.h"
#include "support/TestWindow.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const std::string kGame = "games/" + std::string(DefaultChocDoomExe);

// A machine in the test's folder: a PATH folder with nothing, /usr/games with the game, an
// empty IWAD folder of the user's and the system's with Debian's two Freedoom files.
struct Machine {
    QTemporaryDir root;
    fs::path at(const std::string& relative) const
    {
        return fs::path(root.path().toStdString()) / fs::path(relative).make_preferred();
    }
    std::string folder(const char* relative) const
    {
        fs::create_directories(at(relative));
        return at(relative).string();
    }
    Machine()
    {
        folder("bin");
        folder("wads");
        WriteFile(at(kGame), "#!/bin/sh\n");
        fs::permissions(at(kGame), fs::perms::owner_all);
        WriteFile(at("share/games/doom/freedoom1.wad"), "IWAD1");
        WriteFile(at("share/games/doom/freedoom2.wad"), "IWAD2");
    }
    GameSearchPlaces places() const
    {
        return {{folder("bin"), folder("games")}, {folder("wads"), folder("share/games/doom")}};
    }
};

QStringList Marks(TfrmMain& w)
{
    QStringList marks;
    for (int i = 0; i < 8; ++i)
        marks << w.findChild<QLabel*>(QStringLiteral("lblGamePresence%1").arg(i))->text();
    return marks;
}

const QString kTick = QStringLiteral("\u2713");

TEST(FirstStart, FindsTheGameFillsTheFieldsAndMarksTheFreedoomGames)
{
    Machine machine;
    TestWindow t;
    TfrmMain& w = t.open({.gameSearch = machine.places()});
    const QString games = QString::fromStdString(machine.folder("games"));
    const QString iwads = QString::fromStdString(machine.folder("share/games/doom"));
    EXPECT_EQ(t.ui().edtChocDoomExe->text(),
              QString::fromUtf8(DefaultChocDoomExe.data(), DefaultChocDoomExe.size()));
    // The fields hold the folders' short forms; the report names them as found.
    EXPECT_EQ(t.ui().edtChocDoomPath->text(), ShortForm(games));
    EXPECT_EQ(t.ui().edtIWADPath->text(), ShortForm(iwads));
    EXPECT_EQ(Entries(*t.ui().lstPWADSearch), QStringList{ShortForm(t.folder())}); // downloads stay ours
    EXPECT_FALSE(t.ui().lblGameSearch->isHidden());
    EXPECT_EQ(t.ui().lblGameSearch->text(), "Chocolate Doom found in " + games + ".\nIWADs found in " +
                                                iwads + ": freedoom1.wad, freedoom2.wad.");
    // Nothing is taken into the settings or written before Save.
    EXPECT_EQ(w.session().settings().ProgConfig.IWADPath, "");
    EXPECT_FALSE(QFileInfo::exists(t.iniPath()));

    t.ui().pcMain->setCurrentWidget(t.ui().tabStart);
    EXPECT_EQ(Marks(w), (QStringList{"", "", "", "", "", kTick, kTick, ""}));
    // The game offered is one that is there, not Ultimate Doom at the top of the list.
    EXPECT_EQ(ItemIndex(*t.ui().grpGameGroup), 5);
    auto* mark = w.findChild<QLabel*>("lblGamePresence6");
    EXPECT_EQ(mark->toolTip(), "freedoom2.wad is in " + ShortForm(iwads));
    EXPECT_EQ(mark->accessibleName(), "FreeDoom: Phase 2 (freedoom2.wad): present");
    EXPECT_EQ(w.findChild<QLabel*>("lblGamePresence4")->accessibleName(), "FreeDoom (freedoom.wad): missing");

    // Save keeps what was found; a file added later shows the next time the tab comes forward.
    t.ui().edtNick->setText("alice");
    t.ui().edtAltNick->setText("alice_");
    t.ui().btnSaveMainConfig->click();
    EXPECT_TRUE(t.dialogs.messages().isEmpty()) << t.dialogs.messages().join('|').toStdString();
    PrivateProfile ini(t.iniPath().toStdString());
    EXPECT_EQ(ini.readString("Paths", "ChocDoomPath"), ShortForm(games).toStdString());
    EXPECT_EQ(ini.readString("Paths", "IWADPath"), ShortForm(iwads).toStdString());
    WriteFile(machine.at("share/games/doom/doom2.wad"), "IWAD");
    t.ui().pcMain->setCurrentWidget(t.ui().tabChat);
    t.ui().pcMain->setCurrentWidget(t.ui().tabStart);
    EXPECT_EQ(Marks(w), (QStringList{"", kTick, "", "", "", kTick, kTick, ""}));
}

// What the page says of the game follows the folders once the user changes them, and stays so after
// Save: it never names a folder that is no longer the one set.
TEST(FirstStart, WhatIsFoundFollowsTheFoldersAsTheyAreChanged)
{
    Machine machine;
    TestWindow t;
    t.open({.gameSearch = machine.places()});
    const QString games = QString::fromStdString(machine.folder("games"));
    const QString mine = t.subfolder("mine");
    WriteFile(fs::path(mine.toStdString()) / "doom2.wad", "IWAD");
    t.ui().edtIWADPath->setText(mine);
    // The first start filled in the short form of the game's folder.
    EXPECT_EQ(t.ui().lblGameSearch->text(),
              "Chocolate Doom found in " + ShortForm(games) + ".\nIWADs found in " + mine + ": doom2.wad.");
    const QString empty = t.subfolder("empty");
    t.ui().edtIWADPath->setText(empty);
    t.ui().edtChocDoomPath->setText(empty);
#ifdef _WIN32
    const QString report = "Chocolate Doom is not in " + empty +
                           ": choose its folder above.\nNo IWAD of the Game list is in " + empty +
                           ": install Freedoom, or choose the folder of your IWADs above.";
#else
    const QString report =
        "Chocolate Doom is not in " + empty +
        ": install the chocolate-doom package, or choose its folder above.\nNo IWAD of the Game "
        "list is in " +
        empty + ": install the freedoom package, or choose the folder of your IWADs above.";
#endif
    EXPECT_EQ(t.ui().lblGameSearch->text(), report);
    t.ui().edtNick->setText("alice");
    t.ui().edtAltNick->setText("alice_");
    t.ui().btnSaveMainConfig->click(); // refused: no Chocolate Doom there; the report stands
    EXPECT_EQ(t.ui().lblGameSearch->text(), report);
    t.ui().edtChocDoomPath->setText(games);
    t.ui().edtIWADPath->setText(mine);
    t.ui().btnSaveMainConfig->click();
    EXPECT_TRUE(t.dialogs.messages().size() == 1) << t.dialogs.messages().join('|').toStdString();
    EXPECT_EQ(t.ui().lblGameSearch->text(),
              "Chocolate Doom found in " + games + ".\nIWADs found in " + mine + ": doom2.wad.");
}

TEST(FirstStart, NothingFoundLeavesTheProgramFolderAndSaysWhatToInstall)
{
    Machine machine;
    fs::remove(machine.at(kGame));
    fs::remove_all(machine.at("share"));
    TestWindow t;
    TfrmMain& w = t.open({.gameSearch = {{machine.folder("bin")}, {machine.folder("wads")}}});
    EXPECT_EQ(t.ui().edtChocDoomPath->text(), ShortForm(t.folder()));
    EXPECT_EQ(t.ui().edtIWADPath->text(), ShortForm(t.folder()));
    const QString text = t.ui().lblGameSearch->text();
    EXPECT_TRUE(text.contains("Chocolate Doom was not found")) << text.toStdString();
#ifdef _WIN32
    EXPECT_TRUE(text.contains("install Freedoom")) << text.toStdString();
#else
    EXPECT_TRUE(text.contains("install the freedoom package")) << text.toStdString();
#endif
    EXPECT_TRUE(text.contains(QString::fromStdString(machine.folder("wads")))) << text.toStdString();
    t.ui().pcMain->setCurrentWidget(t.ui().tabStart);
    EXPECT_EQ(Marks(w), QStringList(8, QString()));
}

TEST(FirstStart, StoredFoldersStayAndOnlyMissingOnesAreFilledIn)
{
    struct Case {
        const char* what;
        const char* paths;        // the [Paths] section as stored
        const char* chocDoomPath; // relative to the test's folders; "found:" a folder of the machine
        const char* iwadPath;
        bool reported;
    };
    const Case cases[] = {
        {"both stored", "ChocDoomPath={program}mine\nIWADPath={program}mine\n", "mine", "mine", false},
        {"a stored empty folder is a choice too", "ChocDoomPath=\nIWADPath={program}mine\n", "", "mine",
         false},
        {"only the IWAD folder stored", "IWADPath={program}mine\n", "found:games", "mine", true},
        {"a file of GetWAD's alone", "", "found:games", "found:share/games/doom", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine machine;
        TestWindow t;
        const QString mine = t.subfolder("mine");
        t.writeIni(QStringLiteral("[GetWAD]\nMax_Size_MB=10\n[Paths]\n") +
                   QString::fromUtf8(c.paths).replace("{program}", t.folder()));
        TfrmMain& w = t.open({.gameSearch = machine.places()});
        const auto expected = [&](const char* value) {
            const QString text = QString::fromUtf8(value);
            if (text.startsWith("found:"))
                return ShortForm(QString::fromStdString(machine.folder(value + 6)));
            return text.isEmpty() ? QString() : ShortForm(t.folder() + text);
        };
        EXPECT_EQ(t.ui().edtChocDoomPath->text(), expected(c.chocDoomPath));
        EXPECT_EQ(t.ui().edtIWADPath->text(), expected(c.iwadPath));
        EXPECT_EQ(QString::fromStdString(w.session().settings().ProgConfig.IWADPath), expected(c.iwadPath));
        EXPECT_EQ(!t.ui().lblGameSearch->isHidden(), c.reported);
        // The marks follow the folder the settings hold.
        t.ui().pcMain->setCurrentWidget(t.ui().tabStart);
        EXPECT_EQ(Marks(w).count(kTick), expected(c.iwadPath) == ShortForm(mine) ? 0 : 2);
    }
}

} // namespace

namespace {

// An installed program's folder is not where downloads go: the user's settings folder is.
// Downloads go to the user's data folder, never the configuration folder; with a settings file named on
// the command line beside it, so each set-up keeps its own. A folder stored in the settings stays.
TEST(FirstStart, DownloadsGoToTheUsersDataFolderOrBesideTheNamedSettingsFile)
{
    TestWindow t;
    const QString bin = t.subfolder("prefix/bin") + '/';
    ASSERT_TRUE(MakeInstalledProgramFolder(bin));
    const QString settings = t.subfolder("home/.config/Kestrune") + '/';
    const QString data = t.folder() + "home/.local/share/Kestrune/";
    t.open({.programFolder = bin, .settingsFolder = settings, .dataFolder = data});
    EXPECT_EQ(Entries(*t.ui().lstPWADSearch), QStringList{ShortForm(data + "wads/")});
    EXPECT_TRUE(QFileInfo(data + "wads").isDir()) << "made, so that it has a short form";
    EXPECT_EQ(t.ui().edtChocDoomPath->text(), ShortForm(bin)); // nothing found on this made-up machine

    // A stored file without a PWAD folder gets the same; one with a PWAD folder keeps it.
    WriteFile((settings + "Kestrune.ini").toStdString(), "[Player_Information]\nNickname=ann\n");
    TestWindow again;
    again.open({.programFolder = bin, .settingsFolder = settings, .dataFolder = data});
    EXPECT_EQ(Entries(*again.ui().lstPWADSearch), QStringList{ShortForm(data + "wads/")});
    WriteFile((settings + "Kestrune.ini").toStdString(),
              "[Paths]\nPWADPath=" + settings.toStdString() + "\n");
    TestWindow stored;
    stored.open({.programFolder = bin, .settingsFolder = settings, .dataFolder = data});
    EXPECT_EQ(Entries(*stored.ui().lstPWADSearch), QStringList{ShortForm(settings)});

    // Two set-ups named on the command line, from one portable copy: each its own folder beside its file.
    TestWindow portable;
    for (const char* setUp : {"lan", "second"}) {
        const QString file = portable.subfolder(setUp) + "/Kestrune.ini";
        TestWindow copy;
        copy.open({.programFolder = portable.folder(), .settingsFile = file, .dataFolder = data});
        EXPECT_EQ(Entries(*copy.ui().lstPWADSearch),
                  QStringList{ShortForm(portable.folder() + setUp + "/wads/")});
    }
}

} // namespace
