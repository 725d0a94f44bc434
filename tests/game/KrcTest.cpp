/*
 * Tests how the values of the host tab are saved and loaded: SaveKrc writes a HostTabValues
 * through a PrivateProfile into an INI-style file, and LoadKrc builds one from such a file. The
 * fixture gives each test an empty directory and deletes it afterwards. Tests either save values
 * and look at the result, or put hand-made text in place with write() and check what loading makes
 * of it. Between them they fix the exact text, the defaults, the index limits and the rules for
 * the PWAD list.
 */
#include "game/Krc.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

class KrcFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name make the directory unique, so tests running at the same
        // time in separate processes do not share a game.krc.
        dir_ = std::filesystem::temp_directory_path() /
               ("kestrune-krc-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was killed before TearDown may have left a
        // directory of this name; its old file would otherwise be loaded as if it were missing
        // keys' neighbour.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const char* name = "game.krc") const { return (dir_ / name).string(); }
    std::string write(const std::string& text, const char* name = "game.krc") const
    {
        // The stream is a temporary, so the text is flushed and the file closed at the end of this
        // statement, before the caller gets the path. Earlier content is truncated, which lets the
        // table tests call this once per case.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return path(name);
    }
    // Gives the bytes unchanged, carriage returns included; a file that cannot be opened gives an
    // empty string.
    std::string read(const char* name = "game.krc") const
    {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
};

// Each field differs from the default that MissingKeysGiveTheirDefaults expects, so a key lost in
// saving or loading breaks the comparison. The numbers must also stay inside the limits LoadKrc
// clamps to, or the round trip would change them. A new field needs a value here that meets both
// rules.
HostTabValues EveryControlChanged()
{
    HostTabValues v;
    v.ipAddr = "10.0.0.5";
    v.portNum = "2400";
    v.mapName = "E1M5";
    v.fragLimit = "20";
    v.timeLimit = "15";
    v.gameMode = 1;
    v.gameType = 1;
    v.skill = 3;
    v.game = 4;
    v.dupAmount = 8;
    v.noMonsters = true;
    v.itemRespawn = true;
    v.extraTic = true;
    v.dedicated = true;
    v.oldsync = true;
    v.commandLine = "-fast -config \"my doom.cfg\"";
    v.openGame = true;
    v.playersWanted = 3;
    // Deliberately not in alphabetical order and with a space in one name: vectors compare in
    // order, so sorting or splitting the entries would fail the test.
    v.pwads = {"/w/c.wad", "/w/a.wad", "/w/b b.wad"};
    return v;
}

TEST_F(KrcFile, RoundTripRestoresEveryControl)
{
    PrivateProfile file(path());
    SaveKrc(file, EveryControlChanged());
    // A second PrivateProfile does the loading, so the values have to come from the file and not
    // from the object that saved them.
    EXPECT_EQ(LoadKrc(PrivateProfile(path())), EveryControlChanged());

    HostTabValues cleared; // built-in values, booleans off, empty texts
    cleared.ipAddr = "";
    cleared.commandLine = "";
    // Saves over the full file from above, so a text, a flag or one of the three PWAD entries that
    // stayed behind would show up in the next comparison.
    SaveKrc(file, cleared);
    EXPECT_EQ(LoadKrc(file), cleared);
}

TEST_F(KrcFile, KeysAreWrittenInTheirOrder)
{
    PrivateProfile file(path());
    HostTabValues v = EveryControlChanged();
    v.pwads = {"/w/a.wad", "/w/b.wad", "/w/c.wad"};
    SaveKrc(file, v);
    std::string text = read();
    // Makes the comparison independent of the line ending the profile writes.
    std::erase(text, '\r');
    // The port is expected in both sections. The whole text is compared, so adding, renaming or
    // moving a key means changing this string too.
    EXPECT_EQ(text, "[Base Config]\n"
                    "IP Address=10.0.0.5\n"
                    "Port Number=2400\n"
                    "[Game Config]\n"
                    "Map Number=E1M5\n"
                    "Frag Limit=20\n"
                    "Time Limit=15\n"
                    "Game Mode=1\n"
                    "Game Type=1\n"
                    "Skill Level=3\n"
                    "Game=4\n"
                    "Dup Amount=8\n"
                    "Port Number=2400\n"
                    "Nomonsters=1\n"
                    "Item Respawn=1\n"
                    "ExtraTic=1\n"
                    "Dedicated=1\n"
                    "Oldsync=1\n"
                    "Additional_Commandline_Params=-fast -config \"my doom.cfg\"\n"
                    "Open Game=1\n"
                    "Players Wanted=3\n"
                    "PWAD Count=3\n"
                    "PWAD=/w/a.wad\n"
                    "PWAD2=/w/b.wad\n"
                    "PWAD3=/w/c.wad\n");
}

TEST_F(KrcFile, SavingOverAFileKeepsOtherContentAndDropsLeftoverEntries)
{
    write("; mine\n[Notes]\nwho=me\n[Game Config]\nComment=keep\nPWAD Count=4\nPWAD=/old/1.wad\n"
          "PWAD2=/old/2.wad\nPWAD3=/old/3.wad\nPWAD4=/old/4.wad\n");
    PrivateProfile file(path());
    HostTabValues v;
    v.pwads = {"/w/new.wad"};
    SaveKrc(file, v);
    const std::string text = read();
    EXPECT_NE(text.find("; mine"), std::string::npos);
    EXPECT_EQ(file.readString("Notes", "who"), "me");
    EXPECT_EQ(file.readString("Game Config", "Comment"), "keep");
    // Loading alone would not reveal leftovers: with a count of 1, LoadKrc ignores PWAD2 and
    // above, so the keys are looked up directly.
    EXPECT_FALSE(file.valueExists("Game Config", "PWAD2"));
    EXPECT_FALSE(file.valueExists("Game Config", "PWAD4"));
    EXPECT_EQ(LoadKrc(file).pwads, std::vector<std::string>{"/w/new.wad"});

    SaveKrc(file, HostTabValues{});
    // The first entry must go as well, because LoadKrc takes PWAD even when the count is 0 and a
    // leftover would return as a chosen file.
    EXPECT_FALSE(file.valueExists("Game Config", "PWAD"));
    EXPECT_TRUE(LoadKrc(file).pwads.empty());
}

TEST_F(KrcFile, MissingKeysGiveTheirDefaults)
{
    const HostTabValues v = LoadKrc(PrivateProfile(write("[Game Config]\nPort Number=7777\n")));
    EXPECT_EQ(v.ipAddr, "");
    EXPECT_EQ(v.portNum, "5029"); // the Game Config copy is not read
    EXPECT_EQ(v.mapName, "01");
    EXPECT_EQ(v.fragLimit, "0");
    EXPECT_EQ(v.timeLimit, "0");
    EXPECT_EQ(v.gameMode, 0);
    EXPECT_EQ(v.gameType, 0);
    EXPECT_EQ(v.skill, 0);
    EXPECT_EQ(v.game, 0);
    EXPECT_EQ(v.dupAmount, 0);
    EXPECT_FALSE(v.noMonsters || v.itemRespawn || v.extraTic || v.dedicated || v.oldsync);
    EXPECT_EQ(v.commandLine, "");
    EXPECT_FALSE(v.openGame);
    EXPECT_EQ(v.playersWanted, 4);
    EXPECT_TRUE(v.pwads.empty());
}

// The pointer to member lets one loop check different fields, read as v.*c.field.
struct IndexCase {
    const char* key;
    const char* value;
    std::int32_t HostTabValues::*field;
    std::int32_t expected;
};

TEST_F(KrcFile, GroupIndexesAreClamped)
{
    // Values outside a range move to its nearest end: Game=-3 gives -1, Players Wanted=1 gives 2
    // and 9 gives 4. Text that is no number, as in Dup Amount=abc, gives 0.
    const IndexCase cases[] = {
        // The Freedoom games came after FreeDoom (freedoom.wad): 7 is FreeDM now, and beyond it the
        // last item, still FreeDM; the indexes a file of an older copy holds keep their games.
        {"Game", "4", &HostTabValues::game, 4},
        {"Game", "6", &HostTabValues::game, 6},
        {"Game", "7", &HostTabValues::game, 7},
        {"Game", "8", &HostTabValues::game, 7},
        {"Game", "-3", &HostTabValues::game, -1},
        {"Game", "-1", &HostTabValues::game, -1},
        {"Game", "2", &HostTabValues::game, 2},
        {"Game Mode", "5", &HostTabValues::gameMode, 1},
        {"Game Type", "-9", &HostTabValues::gameType, -1},
        {"Skill Level", "99", &HostTabValues::skill, 4},
        {"Dup Amount", "12", &HostTabValues::dupAmount, 8},
        {"Dup Amount", "abc", &HostTabValues::dupAmount, 0},
        {"Players Wanted", "1", &HostTabValues::playersWanted, 2},
        {"Players Wanted", "9", &HostTabValues::playersWanted, 4},
        {"Players Wanted", "3", &HostTabValues::playersWanted, 3},
    };
    for (const auto& c : cases) {
        const HostTabValues v =
            LoadKrc(PrivateProfile(write(std::string("[Game Config]\n") + c.key + "=" + c.value + "\n")));
        EXPECT_EQ(v.*c.field, c.expected) << c.key << "=" << c.value;
    }
}

struct PwadCase {
    const char* name;
    const char* entries;
    std::vector<std::string> expected;
};

TEST_F(KrcFile, PwadEntries)
{
    // PWAD is read whatever the count says, while numbered entries are read only up to the count.
    // An empty entry does not end the list, duplicates are found without regard to letter case and
    // keep the first spelling, and a count far beyond the entries adds nothing.
    const PwadCase cases[] = {
        {"one PWAD, no count", "PWAD=/w/a.wad\n", {"/w/a.wad"}},
        {"one PWAD, count 0", "PWAD Count=0\nPWAD=/w/a.wad\n", {"/w/a.wad"}},
        {"one PWAD, count 5", "PWAD Count=5\nPWAD=/w/a.wad\n", {"/w/a.wad"}},
        {"count beyond the entries",
         "PWAD Count=3\nPWAD=/w/a.wad\nPWAD2=/w/b.wad\n",
         {"/w/a.wad", "/w/b.wad"}},
        {"count below the entries", "PWAD Count=1\nPWAD=/w/a.wad\nPWAD2=/w/b.wad\n", {"/w/a.wad"}},
        {"the same file twice in other letter case",
         "PWAD Count=3\nPWAD=/w/A.wad\nPWAD2=/w/a.WAD\nPWAD3=/w/c.wad\n",
         {"/w/A.wad", "/w/c.wad"}},
        {"an empty entry is skipped",
         "PWAD Count=3\nPWAD=/w/a.wad\nPWAD2=\nPWAD3=/w/c.wad\n",
         {"/w/a.wad", "/w/c.wad"}},
        {"a huge count", "PWAD Count=2000000000\nPWAD=/w/a.wad\n", {"/w/a.wad"}},
        {"no entries", "PWAD Count=2\n", {}},
    };
    for (const auto& c : cases) {
        const HostTabValues v = LoadKrc(PrivateProfile(write(std::string("[Game Config]\n") + c.entries)));
        EXPECT_EQ(v.pwads, c.expected) << c.name;
    }
}

// The index counts from zero but the key from one, so index 9 gives PWAD10, and index 0 has no
// number at all.
TEST(KrcPwadKey, FirstIsPlainThenNumbered)
{
    EXPECT_EQ(KrcPwadKey(0), "PWAD");
    EXPECT_EQ(KrcPwadKey(1), "PWAD2");
    EXPECT_EQ(KrcPwadKey(9), "PWAD10");
}

} // namespace
