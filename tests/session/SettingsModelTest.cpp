// The settings model's rows against INI text, with no window: what a load makes of each key, what Save
// writes after each of its checks, and where the window locks put the window.
#include "session/SettingsModel.h"
#include "platform/GameSearch.h"
#include "platform/ProfileText.h"
#include "platform/ShortPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// Folders that exist, each in its short form (which the model holds, and which is its own short form).
struct Folders {
    // The folder carries the running test's name, so tests with different names do not share one.
    // It can be built just while a test runs, since current_test_info() is null outside of one.
    fs::path root =
        fs::temp_directory_path() /
        ("kestrune-settings-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    Folders() { fs::create_directories(root); }
    ~Folders() { fs::remove_all(root); }
    // May be called again with the same name: an existing folder is kept and the same short path
    // comes back. The tests use this to name a folder a second time in an expectation.
    std::string make(const std::string& name) const
    {
        fs::create_directories(root / name);
        return ShortPath((root / name).string());
    }
};

// The folders a load falls back on, with a counter for how often the game search was asked. The
// callback holds this object's address and returns a reference to found, so a Places must stay
// where it was made and outlive the load; a copy's callback would still count in the first object.
struct Places {
    FoundGame found;
    int searches = 0;
    TSettingsPlaces places;
    explicit Places(const std::string& program)
    {
        // program must end in a slash, since "downloads" is put straight behind it: "/x/program/"
        // gives "/x/program/downloads". That folder is not created here.
        places = {.programFolder = program,
                  .downloadFolder = program + "downloads",
                  .foundGame = [this]() -> const FoundGame& {
                      ++searches;
                      return found;
                  }};
    }
};

// Builds the file text a Save would leave, by setting the writes one after another into text. The
// stretch starts after the check named by before and includes the one named by passed, so the
// default arguments give a complete Save.
std::string Written(const TSettings& s, TSaveCheck before = TSaveCheck::None,
                    TSaveCheck passed = TSaveCheck::Done, std::string text = {})
{
    for (const TProfileWrite& w : SettingsWrites(s, before, passed))
        text = ProfileText::Set(text, w.section, w.key, w.value, "\n");
    return text;
}

TEST(SettingsModel, EveryStoredRowComesBackThroughTheText)
{
    Folders folders;
    Places p(folders.make("program") + "/");
    TSettings s;
    // The semicolon and quotes in OtherInfo, the quoted name in IgnoredUsers and the two folders
    // in PWADPath are there to show that such characters survive the way through the text.
    s.ProgConfig = {.Nickname = "alice",
                    .AltNick = "alice_",
                    .Location = "Leeds",
                    .Email = "a@example.org",
                    .WebURL = "example.org",
                    .OtherInfo = "coop; \"nightmare\"",
                    .ServerIndex = 2,
                    .ChocDoomExe = "doom",
                    .ChocDoomPath = folders.make("choc"),
                    .IWADPath = folders.make("iwads"),
                    .PWADPath = folders.make("wads") + ";" + folders.make("more"),
                    .IgnoredUsers = "bob \"carol smith\""};
    s.SelectedServer = 2;
    s.ServerList = {"a.example.net", "b.example.net:6697", "localhost"};
    s.QuitMessage = "see you";
    s.Connection = {.AccountName = "alice", .TlsCaFile = "/etc/ca.pem"};
    s.LockWindowSize = s.LockWindowPosition = s.FlashOnGame = s.BeepOnGame = s.MinToTray = s.UseDoom191Demo =
        s.ChatLog = true;
    // These three load as true when their key is missing, so false is the value that proves they
    // were really stored and read.
    s.MapGamePort = s.AlertOnHighlight = s.PingListedGames = false;
    s.ChatLines = 2500;
    s.Window = {.Top = 100, .Left = 200, .Width = 900, .Height = 700};
    const auto looks = [](std::int32_t background, const char* face, std::int32_t size, std::int32_t colour) {
        TLooks l;
        l.Background = background;
        l.FontName = face;
        l.FontSize = size;
        l.FontColour = colour;
        return l;
    };
    // The three looks mix system colours with plain ones, and the last has an empty font name,
    // which must come back empty and not as the default face.
    s.Display = looks(255, "Courier", 12, clWindowText);
    s.Nicknames = looks(clWindow, "Helvetica", 9, 0x808080);
    s.Input = looks(0, "", 14, 16777215);

    const TSettings loaded = LoadSettings(Written(s), TSettings{}, p.places);
    // The search is asked for on demand; a load that finds its folders in the text must not start
    // it.
    EXPECT_EQ(p.searches, 0) << "every folder was stored";
    // The values of the run stay as the built-in ones; the live PWAD list is filled by the page.
    TSettings expected = s;
    expected.ClientDemo = expected.HostDemo = {};
    EXPECT_EQ(loaded, expected);
}

TEST(SettingsModel, MissingAndUnreadableKeysTakeTheirDefaults)
{
    Folders folders;
    const std::string program = folders.make("program") + "/";
    // These values differ from the plain defaults, so a check can tell whether a missing key fell
    // back to what the caller passed in or to a fixed value of the model.
    TSettings builtIn;
    builtIn.QuitMessage = "the field's own";
    builtIn.ChatLines = 777;
    builtIn.Display.FontSize = 11;
    struct Case {
        const char* text;
        void (*expect)(const TSettings&, const std::string& program);
    };
    const Case cases[] = {
        {"",
         [](const TSettings& s, const std::string& program) {
             EXPECT_EQ(s.ProgConfig.Nickname, "");
             EXPECT_EQ(s.ProgConfig.ServerIndex, 0);
             EXPECT_EQ(s.ProgConfig.ChocDoomExe, DefaultChocDoomExe);
             EXPECT_EQ(s.ProgConfig.ChocDoomPath, ShortPath(program)); // nothing found: the program folder
             EXPECT_EQ(s.ProgConfig.PWADPath, "");                     // the download folder does not exist
             EXPECT_EQ(s.QuitMessage, "the field's own");
             EXPECT_EQ(s.ChatLines, 777);
             EXPECT_FALSE(s.LockWindowSize);
             EXPECT_TRUE(s.MapGamePort);
             EXPECT_TRUE(s.AlertOnHighlight);
             EXPECT_TRUE(s.PingListedGames);
             EXPECT_EQ(s.Window, TWindowBounds{});
             // White and black, not the system colours a first start keeps.
             EXPECT_EQ(s.Display.Background, 16777215);
             EXPECT_EQ(s.Display.FontColour, 0);
             EXPECT_EQ(s.Display.FontName, "MS Sans Serif");
             // The passed-in size is 11, yet a missing key gives 8. The 11 is used when the key is
             // there but holds zero, as the next case shows.
             EXPECT_EQ(s.Display.FontSize, 8);
         }},
        {"[Main]\nChat_Lines=abc\nDisp_Font_Size=0\nWindow_PosX=top\nFlash_On_Game=yes\nMap_Game_Port=0\n"
         "Server=0x10\nServer_List=a;\"b c\"\nLock_Window_Size=$1\n",
         [](const TSettings& s, const std::string&) {
             // A key that is there but is no number falls back like a missing one: "abc" leaves
             // the passed-in 777.
             EXPECT_EQ(s.ChatLines, 777);
             EXPECT_EQ(s.Display.FontSize, 11); // zero or less keeps the form's
             EXPECT_EQ(s.Window.Top, std::nullopt);
             // A flag is read as a number, so "yes" does not switch it on.
             EXPECT_FALSE(s.FlashOnGame);
             EXPECT_FALSE(s.MapGamePort);
             // Numbers may be written in hexadecimal: 0x10 is 16, and the $1 of Lock_Window_Size
             // is 1, which counts as true. The index is taken as it stands, though the list below
             // holds two entries.
             EXPECT_EQ(s.ProgConfig.ServerIndex, 16);
             EXPECT_EQ(s.SelectedServer, 16);
             // The list is split at semicolons, and quotes hold an entry with a blank together:
             // a;"b c" gives "a" and "b c".
             EXPECT_EQ(s.ServerList, (TStringList{"a", "b c"}));
             EXPECT_TRUE(s.LockWindowSize);
         }},
        {"[Paths]\nChocDoomPath=/no/such/folder\n[Player_Information]\nQuit_Message=\n",
         [](const TSettings& s, const std::string&) {
             EXPECT_EQ(s.ProgConfig.ChocDoomPath, ""); // a folder that is gone has no short form
             EXPECT_EQ(s.QuitMessage, "");             // an empty value is a value
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh Places for each case, with nothing in found, so a missing folder can end just at
        // the program folder.
        Places p(program);
        c.expect(LoadSettings(c.text, builtIn, p.places), program);
    }
}

TEST(SettingsModel, AFolderNeverStoredIsWhatTheGameSearchFound)
{
    Folders folders;
    Places p(folders.make("program") + "/");
    // Setting found after the constructor works because the callback reads it when the load asks.
    p.found = {.programFolder = folders.make("games"), .iwadFolder = folders.make("doom"), .iwadFiles = {}};
    const TSettings none = LoadSettings("", TSettings{}, p.places);
    EXPECT_EQ(none.ProgConfig.ChocDoomPath, p.found.programFolder);
    EXPECT_EQ(none.ProgConfig.IWADPath, p.found.iwadFolder);
    // How many times a load asks is left open; it matters just that it did.
    EXPECT_GT(p.searches, 0);

    // A stored folder, even an empty one, is the user's choice.
    p.searches = 0;
    const TSettings stored = LoadSettings("[Paths]\nChocDoomPath=\nIWADPath=" + folders.make("mine") + "\n",
                                          TSettings{}, p.places);
    EXPECT_EQ(stored.ProgConfig.ChocDoomPath, "");
    EXPECT_EQ(stored.ProgConfig.IWADPath, folders.make("mine"));
    // The empty ChocDoomPath counts as stored: the key being there is enough to keep the search
    // from running.
    EXPECT_EQ(p.searches, 0);
}

// A Save that a check stops leaves on disk the keys of the checks passed before it, and nothing of a
// value the file does not keep.
TEST(SettingsModel, EachCheckWritesItsOwnKeysInTheOrderOfAFileSaveMade)
{
    // Lists the keys written between two checks, in their order. The values do not matter here, so
    // built-in settings do.
    const auto keys = [](TSaveCheck before, TSaveCheck passed) {
        std::vector<std::string> out;
        for (const TProfileWrite& w : SettingsWrites(TSettings{}, before, passed))
            out.emplace_back(w.key);
        return out;
    };
    using K = std::vector<std::string>;
    EXPECT_EQ(keys(TSaveCheck::None, TSaveCheck::Nickname), K{"Nickname"});
    // ChocDoomExe is absent although its folder is written: it belongs to the next stretch, as the
    // line for IWADPath below shows. A Save stopped there has not touched it.
    EXPECT_EQ(keys(TSaveCheck::None, TSaveCheck::ChocDoomPath), (K{"Nickname", "Alt_Nick", "ChocDoomPath"}));
    // The certificate check adds no key of its own. TLS_CA_File is written with the rest after
    // IWADPath, so a refused file leaves the key as it was.
    EXPECT_EQ(keys(TSaveCheck::AltNick, TSaveCheck::TlsCaFile), K{});
    EXPECT_EQ(keys(TSaveCheck::ChocDoomPath, TSaveCheck::IWADPath), (K{"ChocDoomExe", "IWADPath"}));
    const K rest = keys(TSaveCheck::IWADPath, TSaveCheck::Done);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front(), "Ignored_Users");
    EXPECT_EQ(rest.back(), "Input_Font_Colour");

    const K all = keys(TSaveCheck::None, TSaveCheck::Done);
    // The set drops repeats, so equal sizes mean that no key occurs twice.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << "a key written twice";
    std::size_t stored = 0;
    // A row without a section is not kept in the file. The rows that have one must match the
    // writes in number, so a new stored row that no stretch of Save covers fails here.
    for (const TSettingRow& row : SettingRows())
        stored += row.Section.empty() ? 0 : 1;
    EXPECT_EQ(all.size(), stored);
    // Window_PosX is the top edge.
    TSettings placed;
    placed.Window = {.Top = 100, .Left = 200, .Width = 1, .Height = 2};
    const std::string text = Written(placed);
    EXPECT_EQ(ProfileText::Find(text, "Main", "Window_PosX"), "100");
    EXPECT_EQ(ProfileText::Find(text, "Main", "Window_PosY"), "200");
}

TEST(SettingsModel, TheLocksHaveDefaultsOfTheirOwnAtStartAndOnResize)
{
    using Pair = std::pair<std::int32_t, std::int32_t>;
    struct Case {
        TWindowBounds stored;
        TLockMoment moment;
        // Pairs are left before top and width before height, while the bounds name Top first: Top
        // 100 and Left 200 are expected as {200, 100}.
        Pair leftTop, size;
    };
    // Without stored bounds the two moments give different places and sizes; with stored ones the
    // moment makes no difference.
    const Case cases[] = {
        {{}, TLockMoment::AtStart, {328, 137}, {734, 712}},
        {{}, TLockMoment::OnResize, {295, 161}, {1000, 752}},
        {{.Top = 100, .Left = 200, .Width = 800, .Height = 600},
         TLockMoment::AtStart,
         {200, 100},
         {800, 600}},
        {{.Top = 100, .Left = 200, .Width = 800, .Height = 600},
         TLockMoment::OnResize,
         {200, 100},
         {800, 600}},
    };
    for (const Case& c : cases) {
        TSettings s;
        s.Window = c.stored;
        // Checked before the locks are set: stored bounds alone must not move or resize the
        // window.
        EXPECT_FALSE(LockedBounds(s, c.moment).leftTop.has_value());
        EXPECT_FALSE(LockedBounds(s, c.moment).size.has_value());
        s.LockWindowPosition = s.LockWindowSize = true;
        const TLockedBounds locked = LockedBounds(s, c.moment);
        EXPECT_EQ(locked.leftTop, c.leftTop);
        EXPECT_EQ(locked.size, c.size);
    }
}

} // namespace
