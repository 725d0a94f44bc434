// Where the first start looks for Chocolate Doom and the IWADs, on made-up machines.
#include "platform/GameSearch.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// A machine described by its files: a path and whether it is a program.
class FakeFiles : public GameFileView {
public:
    // The pairs have the map's own element type, so a braced list in a case fills the map
    // directly. An empty list is a machine with nothing on it.
    FakeFiles(std::initializer_list<std::pair<const std::string, bool>> files) : files_(files) {}
    // Paths are compared byte for byte: a machine holding DOOM2.WAD has no doom2.wad, whatever the
    // real file system of the test's computer would say.
    bool isFile(const std::string& path) const override { return files_.count(path) != 0; }
    // Both a path that is not listed and one listed with false are no program; only the second is
    // still a file.
    bool isProgram(const std::string& path) const override
    {
        const auto it = files_.find(path);
        return it != files_.end() && it->second;
    }

private:
    std::map<std::string, bool> files_;
};

// IwadsPresent answers by position in this list, so its order matters to the tests: doom.wad is
// entry 0 and freedm.wad entry 7.
const std::vector<std::string_view> kIwads = {"doom.wad",     "doom2.wad",     "plutonia.wad",  "tnt.wad",
                                              "freedoom.wad", "freedoom1.wad", "freedoom2.wad", "freedm.wad"};

#ifndef _WIN32

using Folders = std::vector<std::string>;

// The values in each environment stand in the order PATH, DOOMWADDIR, DOOMWADPATH, XDG_DATA_HOME,
// HOME. Folders keep the place of their first mention and later repeats are dropped. With /wads
// and "/more:/wads:relative:/usr/share/games/doom:/last", the second /wads and the relative entry
// go, /usr/share/games/doom stays ahead of /last, and only /usr/local/share/games/doom is left to
// add at the end.
TEST(GamePlaces, EnvironmentThenTheUsersThenTheSystemsFolders)
{
    struct Case {
        const char* what;
        GameEnvironment environment;
        Folders programs;
        Folders iwads;
    };
    // These end every IWAD list unless a variable has already named one of them, which then keeps
    // its earlier place.
    const Folders system = {"/usr/local/share/games/doom", "/usr/share/games/doom"};
    const Case cases[] = {
        {"nothing set", {}, {"/usr/games"}, system},
        {"Debian root shell",
         {"/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "", "", "", "/root"},
         {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/games"},
         {"/root/.local/share/games/doom", "/usr/local/share/games/doom", "/usr/share/games/doom"}},
        {"a user's PATH holds /usr/games already, with a trailing slash",
         {"/usr/bin:/usr/games/", "", "", "", "/home/ann"},
         {"/usr/bin", "/usr/games"},
         {"/home/ann/.local/share/games/doom", "/usr/local/share/games/doom", "/usr/share/games/doom"}},
        {"empty and relative PATH entries are nobody's choice",
         {":bin:/opt/doom/bin::.", "", "", "", ""},
         {"/opt/doom/bin", "/usr/games"},
         system},
        {"DOOMWADDIR, then each folder of DOOMWADPATH, repeats once",
         {"", "/wads", "/more:/wads:relative:/usr/share/games/doom:/last", "", ""},
         {"/usr/games"},
         {"/wads", "/more", "/usr/share/games/doom", "/last", "/usr/local/share/games/doom"}},
        {"XDG_DATA_HOME before HOME",
         {"", "", "", "/data/", "/home/ann"},
         {"/usr/games"},
         {"/data/games/doom", "/usr/local/share/games/doom", "/usr/share/games/doom"}},
        {"a relative XDG_DATA_HOME is ignored",
         {"", "", "", "data", "/home/ann"},
         {"/usr/games"},
         {"/home/ann/.local/share/games/doom", "/usr/local/share/games/doom", "/usr/share/games/doom"}},
    };
    for (const Case& c : cases) {
        const GameSearchPlaces places = PlacesFrom(c.environment);
        EXPECT_EQ(places.programFolders, c.programs) << c.what;
        EXPECT_EQ(places.iwadFolders, c.iwads) << c.what;
    }
}

// Program and IWADs are chosen independently: either can be found without the other, and the part
// not found stays empty. For the program the first folder holding a runnable file wins; for the
// IWADs it is the number of listed names present, and order only breaks ties.
TEST(FindGame, FirstProgramOnThePathAndTheFolderWithMostIwads)
{
    struct Case {
        const char* what;
        FakeFiles files;
        FoundGame found;
    };
    // The order is part of the test. With one IWAD in /home/ann/wads and two in
    // /usr/share/games/doom the later folder wins, 2 to 1; with one in each, the earlier folder
    // does.
    const GameSearchPlaces places{{"/usr/local/bin", "/usr/bin", "/usr/games"},
                                  {"/home/ann/wads", "/usr/local/share/games/doom", "/usr/share/games/doom"}};
    const Case cases[] = {
        {"nothing installed", {}, {}},
        {"Debian's chocolate-doom and freedoom",
         {{"/usr/games/chocolate-doom", true},
          {"/usr/share/games/doom/freedoom1.wad", false},
          {"/usr/share/games/doom/freedoom2.wad", false}},
         {"/usr/games", "/usr/share/games/doom", {"freedoom1.wad", "freedoom2.wad"}}},
        {"a build of one's own earlier on the PATH wins",
         {{"/usr/local/bin/chocolate-doom", true}, {"/usr/games/chocolate-doom", true}},
         {"/usr/local/bin", "", {}}},
        {"a file that may not be run is no program",
         {{"/usr/local/bin/chocolate-doom", false}, {"/usr/bin/chocolate-doom", true}},
         {"/usr/bin", "", {}}},
        {"the folder with more of the games, though searched later",
         {{"/home/ann/wads/doom2.wad", false},
          {"/usr/share/games/doom/freedoom1.wad", false},
          {"/usr/share/games/doom/freedoom2.wad", false}},
         {"", "/usr/share/games/doom", {"freedoom1.wad", "freedoom2.wad"}}},
        {"on a tie the user's own folder",
         {{"/home/ann/wads/doom2.wad", false}, {"/usr/share/games/doom/freedoom2.wad", false}},
         {"", "/home/ann/wads", {"doom2.wad"}}},
        {"names are matched exactly: the game is started with the name of the list",
         {{"/home/ann/wads/DOOM2.WAD", false}, {"/usr/local/share/games/doom/tnt.wad", false}},
         {"", "/usr/local/share/games/doom", {"tnt.wad"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindGame(places, "chocolate-doom", kIwads, c.files), c.found) << c.what;
    }
}

TEST(FindGame, IwadsPresentFollowsTheListsOrder)
{
    const FakeFiles files{{"/w/freedm.wad", false}, {"/w/doom.wad", false}};
    // Entries 0 and 7 are the two files present. The answer has one flag for each listed name,
    // found or not, so that it can be read side by side with the list.
    const std::vector<bool> expected = {true, false, false, false, false, false, false, true};
    EXPECT_EQ(IwadsPresent("/w", kIwads, files), expected);
    EXPECT_EQ(IwadsPresent("/w/", kIwads, files), expected);
    // No folder at all still gives a full-length answer of false, so a caller may index it without
    // a check for the empty name.
    EXPECT_EQ(IwadsPresent("", kIwads, files), std::vector<bool>(kIwads.size(), false));
}

#endif

// The other tests use made-up files; this one puts the real file view in front of a real folder,
// with a plain file, a runnable one, a subfolder and a missing name.
TEST(FindGame, LocalFilesTellProgramsFromOtherFiles)
{
    // The clock count gives each run a folder name of its own, so files left by an interrupted run
    // do not get mixed in.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("kestrune-gamesearch-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // A folder with an IWAD's name, to show that the name alone does not make it a file. Creating
    // it also creates the parent folder that the next lines write into.
    std::filesystem::create_directories(dir / "folder.wad");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is looked at.
    std::ofstream(dir / "doom2.wad") << "IWAD";
    std::ofstream(dir / "game") << "#!/bin/sh\n";
    // A newly written file has no execute bit on POSIX systems, so without this the game would not
    // count as a program there.
    std::filesystem::permissions(dir / "game", std::filesystem::perms::owner_all);
    const std::string base = dir.string();
    const GameFileView& files = LocalFiles();
    EXPECT_TRUE(files.isFile(InFolder(base, "doom2.wad")));
    EXPECT_FALSE(files.isFile(InFolder(base, "folder.wad")));
    EXPECT_FALSE(files.isFile(InFolder(base, "missing.wad")));
    EXPECT_TRUE(files.isProgram(InFolder(base, "game")));
#ifndef _WIN32
    EXPECT_FALSE(files.isProgram(InFolder(base, "doom2.wad"))); // no execute bit
#endif
    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this line and the
    // folder is removed.
    std::filesystem::remove_all(dir);
}

// A separator is added only where the folder does not end in one. The root folder is the case to
// watch: "/" and "x" must give "/x", not "//x".
TEST(FindGame, InFolderAddsOneSeparator)
{
#ifdef _WIN32
    EXPECT_EQ(InFolder("C:\\Games", "doom.wad"), "C:\\Games\\doom.wad");
    EXPECT_EQ(InFolder("C:\\Games\\", "doom.wad"), "C:\\Games\\doom.wad");
#else
    EXPECT_EQ(InFolder("/usr/games", "chocolate-doom"), "/usr/games/chocolate-doom");
    EXPECT_EQ(InFolder("/usr/games/", "chocolate-doom"), "/usr/games/chocolate-doom");
    EXPECT_EQ(InFolder("/", "x"), "/x");
#endif
}

#ifdef _WIN32
// Relative and empty entries are dropped here too. "D:/bin" keeps its forward slash as written,
// while the trailing backslash of "C:\WADs\" is cut, which is why the "C:\WADs" in the second
// variable counts as a repeat.
TEST(GamePlaces, WindowsHasNoSystemFoldersAndJoinsWithSemicolons)
{
    GameEnvironment environment;
    environment.path = "C:\\Games\\Chocolate Doom;relative;;D:/bin";
    environment.doomWadDir = "C:\\WADs\\";
    environment.doomWadPath = "D:\\more;C:\\WADs";
    const GameSearchPlaces places = PlacesFrom(environment);
    EXPECT_EQ(places.programFolders, (std::vector<std::string>{"C:\\Games\\Chocolate Doom", "D:/bin"}));
    EXPECT_EQ(places.iwadFolders, (std::vector<std::string>{"C:\\WADs", "D:\\more"}));
}

// The folder where the game was found joins the IWAD search behind the configured ones. One IWAD
// in each is a tie, which D:\WADs wins by coming first. C:\Tools holds an IWAD but no game, so it
// is not searched and nothing is found.
TEST(FindGame, OnWindowsTheIwadsBesideTheGameCountToo)
{
    struct Case {
        const char* what;
        FakeFiles files;
        FoundGame found;
    };
    const GameSearchPlaces places{{"C:\\Tools", "C:\\Games\\Chocolate Doom"}, {"D:\\WADs"}};
    const Case cases[] = {
        {"the unpacked game with its IWAD",
         {{"C:\\Games\\Chocolate Doom\\chocolate-doom.exe", true},
          {"C:\\Games\\Chocolate Doom\\doom2.wad", false}},
         {"C:\\Games\\Chocolate Doom", "C:\\Games\\Chocolate Doom", {"doom2.wad"}}},
        {"DOOMWADDIR's folder first on a tie",
         {{"C:\\Games\\Chocolate Doom\\chocolate-doom.exe", true},
          {"C:\\Games\\Chocolate Doom\\doom2.wad", false},
          {"D:\\WADs\\tnt.wad", false}},
         {"C:\\Games\\Chocolate Doom", "D:\\WADs", {"tnt.wad"}}},
        {"IWADs beside a folder without the game are not looked for", {{"C:\\Tools\\doom2.wad", false}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindGame(places, "chocolate-doom.exe", kIwads, c.files), c.found) << c.what;
    }
}
#endif

} // namespace
