// The GetWAD menu of the main window, with the recording stand-in for the library.
#include "support/TestWindow.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

const QString NoPwadFolder = "Please set ATLEAST 1 PWAD Path on the config page to save PWAD files to!";
const QString Commercial = "Downloading of commercial IWAD files is not allowed";
const QString Asked = "Download WAD file|Enter WAD name:";

// Every test starts with three PWAD folders and an empty record of boxes; tests that need other
// folders replace the list.
class GetWadMenuTest : public ::testing::Test, protected TestWindow {
protected:
    void SetUp() override
    {
        open();
        setPwadFolders({path("one"), path("two"), path("three")});
        // Boxes shown while the window opened must not count among those a test expects.
        dialogs.shown.clear();
    }
    QListWidget* list() const { return window->findChild<QListWidget*>("lstPWADSearch"); }
    QAction* action(const char* name) const { return window->findChild<QAction*>(name); }
    void setPwadFolders(const QStringList& folders)
    {
        list()->clear();
        list()->addItems(folders);
    }
    // The answer is queued before the trigger, because the question is asked while the action
    // runs. A cancelled box is nullopt, which differs from a box confirmed with an empty name.
    void download(const QString& name, bool cancel = false)
    {
        dialogs.inputs.push_back(cancel ? std::nullopt : std::optional(name));
        action("FetchWAD1")->trigger();
    }
};

// The match may sit anywhere in the name but must agree in case: mytnt.wad is refused for its
// "tnt", while Tnt_Remix.wad passes because of the capital T.
TEST_F(GetWadMenuTest, CommercialNamesAreRefusedByPlainCaseSensitiveSubstring)
{
    struct Case {
        const char* name;
        bool refused;
    };
    const Case cases[] = {
        {"doom2.wad", true},  {"mytnt.wad", true},      {"doomsday.wad", true}, {"myplutonia2.wad", true},
        {"hexdd.wad", true},  {"xstrife.wad", true},    {"heretic1.wad", true}, {"hexen.wad", true},
        {"DOOM2.WAD", false}, {"Tnt_Remix.wad", false}, {"scythe.wad", false},
    };
    for (const auto& c : cases) {
        // One window serves all the cases, so both records are emptied before each.
        dialogs.shown.clear();
        getWad.fetches.clear();
        download(QString::fromUtf8(c.name));
        if (c.refused) {
            EXPECT_EQ(dialogs.asked(), (QStringList{Asked, Commercial})) << c.name;
            EXPECT_TRUE(getWad.fetches.empty()) << c.name;
        } else {
            EXPECT_EQ(dialogs.asked(), QStringList{Asked}) << c.name;
            // Stops here when nothing was recorded, as the next line reads the first element.
            ASSERT_EQ(getWad.fetches.size(), 1u) << c.name;
            EXPECT_EQ(getWad.fetches[0].wadName, c.name);
        }
    }
}

TEST_F(GetWadMenuTest, CallGoesToTheFirstOfThreeFoldersWithTheSettingsFile)
{
    download(QStringLiteral("scythe.wad"));
    ASSERT_EQ(getWad.fetches.size(), 1u);
    const auto& call = getWad.fetches[0];
    EXPECT_EQ(call.parent, window.get());
    // The folder is handed over with its separator at the end, so a file name can be appended
    // directly.
    EXPECT_EQ(call.directory, (path("one") + QDir::separator()).toStdString());
    EXPECT_EQ(call.iniFile, "Kestrune.ini");
    EXPECT_EQ(call.section, "GetWAD");
    EXPECT_EQ(dialogs.asked(), QStringList{Asked}); // the library reports its own failure
}

TEST_F(GetWadMenuTest, ADownloadSaysWhereTheFileWasSaved)
{
    // Acts as a successful library: the file really appears in the folder, and 1 is returned.
    getWad.fetchResult = [](const ScriptedGetWad::Fetch& call) {
        WriteFile(call.directory + call.wadName, "PWAD");
        return 1;
    };
    setPwadFolders({path("one") + "/", path("two")}); // a folder typed with its separator, too
    download(QStringLiteral("scythe.wad"));
    // The folder was typed with a slash at its end, yet the path shown has a single one:
    // one/scythe.wad, not one//scythe.wad.
    EXPECT_EQ(dialogs.asked(), (QStringList{Asked, "scythe.wad was saved as " +
                                                       QDir::toNativeSeparators(path("one/scythe.wad"))}));
    EXPECT_EQ(dialogs.ofKind(ShownBox::Message).size(), 1u);
}

// Both ways out still ask the question, hence Asked twice, and neither adds an error box.
TEST_F(GetWadMenuTest, CancelOrEmptyNameCallsNothingAndShowsNothing)
{
    download(QStringLiteral("scythe.wad"), true);
    download(QString());
    EXPECT_TRUE(getWad.fetches.empty());
    EXPECT_EQ(dialogs.asked(), (QStringList{Asked, Asked}));
}

// The folder check precedes the question, so the queued name is never used.
TEST_F(GetWadMenuTest, NoPwadFolderIsAnErrorBeforeAnyQuestion)
{
    setPwadFolders({});
    download(QStringLiteral("scythe.wad"));
    EXPECT_EQ(dialogs.asked(), QStringList{NoPwadFolder});
    EXPECT_TRUE(getWad.fetches.empty());
}

// Setup needs no answer from the user first: one call to the library, no box from the window
// itself.
TEST_F(GetWadMenuTest, SetupOpensTheLibrarysDialogForItsSection)
{
    action("Setup1")->trigger();
    ASSERT_EQ(getWad.setups.size(), 1u);
    EXPECT_EQ(getWad.setups[0].iniFile, "Kestrune.ini");
    EXPECT_EQ(getWad.setups[0].section, "GetWAD");
    EXPECT_EQ(getWad.setups[0].parent, window.get());
    EXPECT_TRUE(getWad.fetches.empty());
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

} // namespace
