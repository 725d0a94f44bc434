/*
 * Checks how a game invitation turns into one of three outcomes: a command line to launch, a
 * question about fetching a file with GetWAD, or a refusal with a text for the player and a kind
 * for the host. The fixture builds a small tree of WADs and a fake executable on disk, plus a
 * request whose checksums agree with it, so a test starts from a join that works and spoils one
 * thing. Refusal texts and argument lists are compared in full, order included. The plain tests at
 * the side cover the address and file name checks and the invitation's wording.
 */
#include "game/JoinDecision.h"
#include "lobby/Globals.h"
#include "lobby/TokenList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s)
{
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Holds both sides of a join: the request as the host sent it, and the setup of the player who
// received it. gtest makes a new fixture for each test, so changes to either do not reach the next
// test.
class JoinDecisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps test processes that run side by side from sharing a tree, where
        // one's TearDown would delete the other's files.
        root = fs::temp_directory_path() / ("kestrune-join-" + std::to_string(std::random_device{}()));
        // The folders come first: write() only opens a file, and a stream that fails to open
        // reports nothing by itself.
        for (const char* d : {"iwads", "pwads1", "pwads2", "game"})
            fs::create_directories(root / d);
        iwad = write("iwads/doom2.wad", "IWAD-content");
        exe = write("game/chocolate-doom", "#!/bin/sh\n");
        setup.Config.IWADPath = (root / "iwads").string();
        setup.Config.ChocDoomPath = (root / "game").string();
        setup.Config.ChocDoomExe = "chocolate-doom";
        setup.PWADDirs = {(root / "pwads1").string(), (root / "pwads2").string()};
        request.HostAddr = "127.0.0.1";
        request.HostPort = "2342";
        request.IWAD = "doom2.wad";
        // Computed from the files just written, so these lines must stay below the write() calls.
        // A test that wants a mismatch changes the request, not the file.
        request.IWADChecksum = FileChecksum(iwad);
        request.ExeChecksum = FileChecksum(exe);
        request.GameType = "Cooperative";
        request.Skill = 3;
        request.Warp = "01";
        // The value is two quote characters, not an empty string; the tests of a dedicated server
        // put their options between such quotes.
        request.CmdLine = "\"\"";
    }
    // gtest calls this after a failed ASSERT in the test body too, so a failing test leaves no
    // tree behind.
    void TearDown() override { fs::remove_all(root); }

    // Returns the full path with the platform's own separators, since tests compare it with paths
    // the tested code has put together. An existing file is overwritten; the folder must exist
    // already.
    std::string write(const std::string& relative, const std::string& content)
    {
        const fs::path path = root / fs::path(relative).make_preferred();
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // disk before a caller takes the checksum.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // Puts a PWAD into a directory and lists it in the request with its true checksum.
    std::string addPwad(const std::string& dir, const std::string& name)
    {
        // The content comes from the name alone: files of different names differ in checksum,
        // while the same name in two directories gives equal files.
        const std::string path = write(dir + "/" + name, "PWAD " + name);
        request.PWADs.push_back({name, FileChecksum(path)});
        return path;
    }
    // The part every accepted join to the default request begins with; tests append what they
    // expect after it. The IWAD goes in as a full path, though the request only names the file.
    std::vector<std::string> baseArgs() const { return {"-connect", "127.0.0.1", "-iwad", iwad}; }
    // Expects a launch and returns its command. The set holds positions in request.PWADs, counted
    // from 0, that GetWAD has reported as fetched.
    GameCommand launch(const std::set<std::size_t>& fetched = {}) const
    {
        const JoinDecision d = DecideJoin(request, setup, fetched);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. With any other
        // outcome the empty command returned below lets the caller's comparison fail as well,
        // where std::get would throw.
        EXPECT_TRUE(std::holds_alternative<GameCommand>(d));
        return std::holds_alternative<GameCommand>(d) ? std::get<GameCommand>(d) : GameCommand{};
    }
    // Counterpart of launch() for refusals, with nothing reported as fetched. An outcome of
    // another type yields an empty text.
    std::string refusal() const
    {
        const JoinDecision d = DecideJoin(request, setup);
        EXPECT_TRUE(std::holds_alternative<JoinRefusal>(d));
        return std::holds_alternative<JoinRefusal>(d) ? std::get<JoinRefusal>(d).text : std::string();
    }

    fs::path root;
    // Full paths of the two files SetUp writes, used as expected values.
    std::string iwad, exe;
    JoinSetup setup;
    TGameInfo request;
};

// Missing PWAD directories matter only once the request names a PWAD: with none named the join
// goes ahead, while RefusalTexts has the same empty setup refused for x.wad.
TEST_F(JoinDecisionTest, NoPwadsAndNoPwadDirectoriesJoins)
{
    setup.PWADDirs.clear();
    const GameCommand l = launch();
    EXPECT_EQ(l.program, exe);
    EXPECT_EQ(l.workingDirectory, setup.Config.ChocDoomPath);
    EXPECT_EQ(l.arguments, baseArgs());
}

TEST_F(JoinDecisionTest, PwadFromSecondDirectoryGoesOnTheFileList)
{
    const std::string path = addPwad("pwads2", "av.wad");
    auto expected = baseArgs();
    expected.insert(expected.end(), {"-file", path});
    EXPECT_EQ(launch().arguments, expected);
}

TEST_F(JoinDecisionTest, TwoPwadsInRequestOrderAndFirstDirectoryWins)
{
    const std::string b = addPwad("pwads2", "b.wad");
    const std::string a = addPwad("pwads1", "a.wad");
    // The same bytes as the copy in pwads1, so the checksum fits either one and only the path
    // shows which directory was taken.
    write("pwads2/a.wad", "PWAD a.wad");
    auto expected = baseArgs();
    expected.insert(expected.end(), {"-file", b, a});
    EXPECT_EQ(launch().arguments, expected);
}

// A name that is no bare file name gets the same text as a file that is absent;
// RefusalsSayWhatTheHostIsTold tells the two apart by their kind.
TEST_F(JoinDecisionTest, RefusalTexts)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough since the lambdas capture nothing; they reach the
        // fixture's data through the two references.
        void (*change)(TGameInfo&, JoinSetup&);
        std::string text;
    };
    const std::string noDirs =
        "You cannot join this game because it requires PWAD files, and you have not set up "
        "your PWAD path on the config tab!";
    const Case cases[] = {
        {"iwad with directory", [](TGameInfo& r, JoinSetup&) { r.IWAD = "../doom2.wad"; },
         "You cannot play without ../doom2.wad aborting."},
        {"iwad with drive", [](TGameInfo& r, JoinSetup&) { r.IWAD = "C:doom2.wad"; },
         "You cannot play without C:doom2.wad aborting."},
        {"iwad like an option", [](TGameInfo& r, JoinSetup&) { r.IWAD = "-file"; },
         "You cannot play without -file aborting."},
        {"iwad missing", [](TGameInfo& r, JoinSetup&) { r.IWAD = "doom.wad"; },
         "You cannot play without doom.wad aborting."},
        {"iwad empty", [](TGameInfo& r, JoinSetup&) { r.IWAD.clear(); },
         "You cannot play without  aborting."},
        {"pwad with backslash",
         [](TGameInfo& r, JoinSetup&) {
             // The checksum "S" is never compared: the name is turned down first, and there is no
             // question about fetching it either.
             r.PWADs = {{"..\\x.wad", "S"}};
         },
         "You cannot play without ..\\x.wad aborting."},
        {"pwad response file",
         [](TGameInfo& r, JoinSetup&) {
             r.PWADs = {{"@args", "S"}};
         },
         "You cannot play without @args aborting."},
        {"pwads but no directories",
         [](TGameInfo& r, JoinSetup& s) {
             // With no directory there is nowhere to fetch x.wad to, so this is a refusal and not
             // a GetWAD question.
             r.PWADs = {{"x.wad", "S"}};
             s.PWADDirs.clear();
         },
         noDirs},
        {"address option", [](TGameInfo& r, JoinSetup&) { r.HostAddr = "-file"; },
         "The host address \"-file\" cannot be used to join a game, cannot continue."},
        {"address empty", [](TGameInfo& r, JoinSetup&) { r.HostAddr.clear(); },
         "The host address \"\" cannot be used to join a game, cannot continue."},
    };
    for (const Case& c : cases) {
        // Both are put back after each case. Otherwise the first bad IWAD name would stay and
        // decide the outcome of the cases after it.
        const TGameInfo before = request;
        const JoinSetup setupBefore = setup;
        c.change(request, setup);
        EXPECT_EQ(refusal(), c.text) << c.what;
        request = before;
        setup = setupBefore;
    }
}

// The refusal's first line is the one every copy of the program shows; then the local file's full
// path and what to do.
TEST_F(JoinDecisionTest, ChecksumsCompareWithLetterCaseTheRefusalSaysWhereAndWhatToDo)
{
    const std::string pwad = addPwad("pwads1", "a.wad");
    const std::string local = request.PWADs[0].Checksum;
    request.PWADs[0].Checksum = Lower(local);
    // Guards the test itself: a checksum without letters would be unchanged by Lower(), and there
    // would be no mismatch to refuse.
    ASSERT_NE(local, request.PWADs[0].Checksum);
    EXPECT_EQ(refusal(), "PWAD File: a.wad checksum: " + local +
                             " - does NOT match host PWAD File checksum of " + Lower(local) +
                             ", cannot continue.\r\rYour file: " + pwad +
                             "\rAsk the host for their copy of a.wad, or move yours out of the PWAD "
                             "directories and fetch the archive's with GetWAD > Download WAD.");

    // From here on one checksum at a time is wrong, so the texts do not depend on which file is
    // compared first.
    request.PWADs.clear();
    const std::string iwadSum = request.IWADChecksum;
    request.IWADChecksum = Lower(iwadSum);
    EXPECT_EQ(refusal(),
              "IWAD file: doom2.wad checksum: " + iwadSum + " - does NOT match host IWAD file checksum of " +
                  Lower(iwadSum) +
                  ", cannot continue.\r\rYour file: " + (root / "iwads" / "doom2.wad").string() +
                  "\rYour doom2.wad is another release than the host's: ask the host which one they "
                  "have; both need the same.");

    request.IWADChecksum = iwadSum;
    const std::string exeSum = request.ExeChecksum;
    request.ExeChecksum = Lower(exeSum);
    EXPECT_EQ(refusal(),
              "Chocolate-Doom exe: checksum: " + exeSum +
                  " - does NOT match host Chocolate-Doom exe checksum of " + Lower(exeSum) +
                  ", cannot continue.\r\rYour file: " + (root / "game" / "chocolate-doom").string() +
                  "\rYour Chocolate Doom is another version or build than the host's: ask the host "
                  "which one they run; both need the same.");
}

TEST_F(JoinDecisionTest, UnreadableExecutableIsNamed)
{
    // The executable's path is the configured folder joined with this name, and the refusal shows
    // that path in full.
    setup.Config.ChocDoomExe = "nothing-here";
    EXPECT_EQ(refusal(), "Cannot read " + (root / "game" / "nothing-here").string() + ", cannot continue.");
}

// Follows one missing file through the calls the program makes: first a question, then a second
// decision with the file's position in the fetched set, which ends either in a refusal or in a
// launch.
TEST_F(JoinDecisionTest, MissingPwadAsksGetWadThenLooksInTheFirstDirectoryOnly)
{
    const std::string a = addPwad("pwads2", "a.wad");
    // This entry has position 1, after a.wad at 0. "SUM" can stand as its checksum while no file
    // is there to compare.
    request.PWADs.push_back({"new.wad", "SUM"});
    const JoinDecision ask = DecideJoin(request, setup);
    ASSERT_TRUE(std::holds_alternative<JoinAskGetWad>(ask));
    // The question carries the position, the name and the target folder, which is the first PWAD
    // directory with a separator at its end.
    EXPECT_EQ(std::get<JoinAskGetWad>(ask), (JoinAskGetWad{1, "new.wad", setup.PWADDirs[0] + PathDelim}));

    // Fetched, but where the library was not told to put it.
    const std::string misplaced = write("pwads2/new.wad", "fetched");
    // Position 1 now counts as fetched, so the file is sought in the first directory only and the
    // copy in pwads2 does not help. The answer is a refusal, not the same question over again.
    const JoinDecision stillMissing = DecideJoin(request, setup, {1});
    ASSERT_TRUE(std::holds_alternative<JoinRefusal>(stillMissing));
    EXPECT_EQ(std::get<JoinRefusal>(stillMissing).text,
              "GETWAD reported new.wad as fetched, but it is not in the PWAD directory, cannot continue.");

    fs::remove(misplaced);
    const std::string fetched = write("pwads1/new.wad", "fetched");
    request.PWADs[1].Checksum = FileChecksum(fetched);
    auto expected = baseArgs();
    expected.insert(expected.end(), {"-file", a, fetched});
    // a.wad is still taken from the second directory: the narrower search applies to the fetched
    // position, not to the whole list.
    EXPECT_EQ(launch({1}).arguments, expected);
}

TEST_F(JoinDecisionTest, EmptyPwadDirectoryEntriesNameNoFolder)
{
    const std::string first = setup.PWADDirs[0];
    request.PWADs.push_back({"new.wad", "SUM"});
    // Joined with a separator, the empty entry would name the root folder. The download must go to
    // the first entry that has text, here the second.
    setup.PWADDirs = {"", first};
    EXPECT_EQ(DecideJoin(request, setup), JoinDecision(JoinAskGetWad{0, "new.wad", first + PathDelim}));
    const std::string fetched = write("pwads1/new.wad", "fetched");
    request.PWADs[0].Checksum = FileChecksum(fetched);
    auto expected = baseArgs();
    expected.insert(expected.end(), {"-file", fetched});
    EXPECT_EQ(launch({0}).arguments, expected);

    // A list of nothing but empty entries counts as no directories at all.
    setup.PWADDirs = {"", ""};
    EXPECT_EQ(refusal(), "You cannot join this game because it requires PWAD files, and you have not set up "
                         "your PWAD path on the config tab!");
}

// PWADs are judged in request order. The mismatch at position 0 must win over the missing file at
// position 1, or the player would download a file for a game that cannot be joined anyway.
TEST_F(JoinDecisionTest, EarlierPwadMismatchEndsTheJoinBeforeAnyDownloadQuestion)
{
    addPwad("pwads1", "a.wad");
    request.PWADs[0].Checksum = "00000000000000000000000000000000";
    request.PWADs.push_back({"missing.wad", "SUM"});
    EXPECT_NE(refusal().find("PWAD File: a.wad checksum:"), std::string::npos);
}

// Only a host line with the whole word -dedicated makes the client add options; "-dedicatedx" adds
// none. A skill outside 1 to 5 is left out, as with 0 and 9, and so is a warp that is no map of
// Doom II, each without affecting the other.
TEST_F(JoinDecisionTest, DedicatedServerGetsTheGameOptionsFromTheClient)
{
    struct Case {
        std::string cmdLine, gameType, warp;
        int skill;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {"\" -dedicated -extratic\"", "Deathmatch", "07", 4, {"-skill", "4", "-warp", "07", "-deathmatch"}},
        {"\" -dedicated\"", "Cooperative", "1 3", 2, {"-skill", "2"}}, // no map of Doom II
        {"\" -dedicated\"", "Cooperative", "0", 5, {"-skill", "5"}},
        {"\" -dedicated\"", "Cooperative", "", 1, {"-skill", "1"}},
        {"\" -dedicated\"", "Cooperative", "-file", 3, {"-skill", "3"}},
        {"\" -dedicated\"", "Cooperative", "@x", 3, {"-skill", "3"}},
        {"\" -dedicated\"", "Cooperative", "01", 0, {"-warp", "01"}},
        {"\" -dedicated\"", "Cooperative", "01", 9, {"-warp", "01"}},
        {"\" -extratic -oldsync\"", "Deathmatch", "07", 4, {}},
        {"\" -dedicatedx\"", "Deathmatch", "07", 4, {}},
        {"\"\"", "Deathmatch", "07", 4, {}},
    };
    for (const Case& c : cases) {
        // Each case sets all four fields, so nothing needs restoring between them.
        request.CmdLine = c.cmdLine;
        request.GameType = c.gameType;
        request.Warp = c.warp;
        request.Skill = c.skill;
        auto expected = baseArgs();
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(launch().arguments, expected) << c.cmdLine << " " << c.warp << " " << c.skill;
    }

    // A game of episodes gets both words, as its host's own line has them: "01" would be episode 4.
    const std::string phase1 = write("iwads/freedoom1.wad", "the first phase");
    request.IWAD = "freedoom1.wad";
    request.IWADChecksum = FileChecksum(phase1);
    request.CmdLine = "\" -dedicated\"";
    // Skill 0 leaves -skill out, so the lists below show the warp alone.
    request.Skill = 0;
    // The last case above left this at Deathmatch, which would add -deathmatch to every list.
    request.GameType = "Cooperative";
    const std::pair<const char*, std::vector<std::string>> episodic[] = {
        {"01", {"-warp", "1", "1"}}, {"2 3", {"-warp", "2", "3"}}, {"05", {}}, {"32", {}}};
    // "01" turns into the two words 1 and 1, and "2 3" is split at the space. "05" and "32" give
    // no -warp, yet the join still goes ahead.
    for (const auto& [warp, added] : episodic) {
        request.Warp = warp;
        // baseArgs() cannot serve here, as it names doom2.wad.
        std::vector<std::string> expected = {"-connect", "127.0.0.1", "-iwad", phase1};
        expected.insert(expected.end(), added.begin(), added.end());
        EXPECT_EQ(launch().arguments, expected) << warp;
    }
}

// The number is a count of the names in Players, where extra spaces make no extra names: "  a b  c
// d " gives 4. For no names, or five, the option is left out.
TEST_F(JoinDecisionTest, ADedicatedServersFirstClientStartsTheGameWhenAllAreIn)
{
    // The real chocolate-doom: a dedicated server ignores its own -nodes; the first client's starts
    // the game once that many have joined.
    struct Case {
        std::string players;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {"alice", {"-nodes", "1"}},
        {"alice bob", {"-nodes", "2"}},
        {"  a b  c d ", {"-nodes", "4"}},
        {"a b c d e", {}}, // more than Doom has room for: started with Space
        {"", {}},
    };
    request.CmdLine = "\" -dedicated\"";
    // A warp of "0" is dropped, so between the base arguments and -nodes only the fixture's skill
    // of 3 remains.
    request.Warp = "0";
    for (const Case& c : cases) {
        request.Players = c.players;
        auto expected = baseArgs();
        expected.insert(expected.end(), {"-skill", "3"});
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(launch().arguments, expected) << c.players;
    }
    // A server that plays along counts on its own.
    request.CmdLine = "\"\"";
    request.Players = "alice bob";
    EXPECT_EQ(launch().arguments, baseArgs());
}

// Besides the text for the player, a refusal carries a kind and a file name for the host. The file
// is empty where the name or address itself was unacceptable, so that such a string is not
// repeated as a file.
TEST_F(JoinDecisionTest, RefusalsSayWhatTheHostIsTold)
{
    const std::string pwad = addPwad("pwads1", "a.wad");
    struct Case {
        const char* what;
        void (*change)(TGameInfo&, JoinSetup&);
        TGameAnswerKind kind;
        std::string file;
    };
    const Case cases[] = {
        {"iwad missing", [](TGameInfo& r, JoinSetup&) { r.IWAD = "doom.wad"; }, TGameAnswerKind::Missing,
         "doom.wad"},
        {"iwad with a directory", [](TGameInfo& r, JoinSetup&) { r.IWAD = "../doom2.wad"; },
         TGameAnswerKind::Refused, ""},
        {"iwad checksum", [](TGameInfo& r, JoinSetup&) { r.IWADChecksum = "X"; }, TGameAnswerKind::Checksum,
         "doom2.wad"},
        {"pwad checksum", [](TGameInfo& r, JoinSetup&) { r.PWADs[0].Checksum = "X"; },
         TGameAnswerKind::Checksum, "a.wad"},
        {"executable checksum", [](TGameInfo& r, JoinSetup&) { r.ExeChecksum = "X"; },
         TGameAnswerKind::Checksum, "chocolate-doom"},
        {"address", [](TGameInfo& r, JoinSetup&) { r.HostAddr = "-x"; }, TGameAnswerKind::Refused, ""},
    };
    for (const Case& c : cases) {
        const TGameInfo before = request;
        // The changes here touch the request alone, so only that is saved and put back.
        c.change(request, setup);
        const JoinDecision d = DecideJoin(request, setup);
        // ASSERT, because std::get on another outcome would throw and hide which case failed.
        ASSERT_TRUE(std::holds_alternative<JoinRefusal>(d)) << c.what;
        EXPECT_EQ(std::get<JoinRefusal>(d).kind, c.kind) << c.what;
        EXPECT_EQ(std::get<JoinRefusal>(d).file, c.file) << c.what;
        request = before;
    }
    // Reported as fetched, yet not there.
    fs::remove(pwad);
    // Position 0 is a.wad, deleted just above. Without it in the set the outcome would be a GetWAD
    // question, as for other missing files.
    const JoinDecision d = DecideJoin(request, setup, {0});
    ASSERT_TRUE(std::holds_alternative<JoinRefusal>(d));
    EXPECT_EQ(std::get<JoinRefusal>(d).kind, TGameAnswerKind::FetchFailed);
    EXPECT_EQ(std::get<JoinRefusal>(d).file, "a.wad");
}

// Recording needs both the switch and a name. -longtics depends on recording too: with the switch
// off or the name empty, it is left out even when asked for.
TEST_F(JoinDecisionTest, ClientDemoOptions)
{
    struct Case {
        bool record;
        std::string name;
        bool longtics;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {true, "mydemo", false, {"-record", "mydemo"}},
        {true, "mydemo", true, {"-record", "mydemo", "-longtics"}},
        {false, "mydemo", true, {}},
        {true, "", true, {}},
    };
    // A PWAD is in the request to pin the order: the demo options come after the whole file list.
    addPwad("pwads1", "a.wad");
    for (const Case& c : cases) {
        setup.RecordDemo = c.record;
        setup.DemoFileName = c.name;
        setup.Doom191Demo = c.longtics;
        auto expected = baseArgs();
        expected.insert(expected.end(), {"-file", (root / "pwads1" / "a.wad").string()});
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(launch().arguments, expected) << c.name << c.record << c.longtics;
    }
}

// The address becomes an argument of the game, so a leading "-" or "@" would be read as an option
// or a response file. An IPv6 address needs its brackets, since in a bare "::1" a port could not
// be told from the address. Ports 0 and 65536 lie just outside the valid range.
TEST(HostAddress, OnlyHostNamesAndAddressesWithOptionalPort)
{
    struct Case {
        const char* address;
        bool usable;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"localhost", true},
        {"game-1.example.org", true},
        {"127.0.0.1:2342", true},
        {"[::1]", true},
        {"[2001:db8::1]:2342", true},
        {"[::ffff:127.0.0.1]", true},
        {"", false},
        {"-iwad", false},
        {"@args", false},
        {"-host.example.org", false},
        {"host name", false},
        {"a\"b", false},
        {"::1", false},
        {"[::1", false},
        {"[::1]x", false},
        {"[::1]:", false},
        {"[]", false},
        {"[g::1]", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:23a", false},
        {"host:-1", false},
        {"a..b", false},
        {".a", false},
        {"a.", false},
        {"ex_ample.org", false},
        {"a;b", false},
        {"$(id)", false},
        {"a\tb", false},
        {"host\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUsableHostAddress(c.address), c.usable) << '"' << c.address << '"';
}

TEST(BareFileName, RefusesPathsOptionsAndControlCharacters)
{
    struct Case {
        // A std::string, not a char pointer, so that the case with an embedded NUL keeps its full
        // length of 3 and does not end after the "a".
        std::string name;
        bool bare;
    };
    const Case cases[] = {
        {"doom2.wad", true},  {"my wad.wad", true}, {"a-b.wad", true},
        {"x@y.wad", true},    {"", false},          {".", false},
        {"..", false},        {"a/b.wad", false},   {"a\\b.wad", false},
        {"c:x.wad", false},   {"-file", false},     {"@resp", false},
        {"a\x01.wad", false}, {"a\x7f", false},     {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name;
}

// FindPWAD takes the directories as one text, in the form ListToText writes. A folder whose name
// holds the delimiter and a space must come back as one entry.
TEST_F(JoinDecisionTest, FindPwadReadsTheListRulesAndSkipsEmptyEntries)
{
    fs::create_directories(root / "odd;dir name");
    const std::string odd = write("odd;dir name/x.wad", "x");
    const std::string list = ListToText({"", setup.PWADDirs[0], (root / "odd;dir name").string()}, ';');
    EXPECT_EQ(FindPWAD("x.wad", list), odd);
    EXPECT_EQ(FindPWAD("y.wad", list), "");
    // A directory of that name is no file.
    fs::create_directories(root / "pwads1" / "sub.wad");
    // The search goes by regular files: a folder called sub.wad exists in pwads1 and is still not
    // found.
    EXPECT_EQ(FindPWAD("sub.wad", list), "");
}

// Each PWAD name is followed by a space, the last one too, hence the space before the carriage
// return. The checksums "P" and "Q" do not appear in the question.
TEST(JoinQuestion, TwelveLinesSeparatedByCarriageReturns)
{
    TGameInfo r;
    r.HostAddr = "10.0.0.5";
    r.HostPort = "2342";
    r.Players = "alice bob";
    r.IWAD = "doom2.wad";
    r.PWADs = {{"av.wad", "P"}, {"b.wad", "Q"}};
    r.GameType = "Deathmatch";
    r.Skill = 4;
    r.Warp = "01";
    r.CmdLine = "\" -extratic\"";
    EXPECT_EQ(JoinQuestionText("carol", r),
              "Game invite from: carol\r\rAddress: 10.0.0.5:2342\r"
              "Other players: alice bob\rIWAD: doom2.wad\rPWADs: av.wad b.wad \r"
              "Game Type: Deathmatch\rGame Skill: 4\rMap: 01\r"
              "Other settings: \" -extratic\"\r\rJoin the game?");
    // A request with nothing filled in keeps all its labels and lines; the address shrinks to the
    // colon between host and port.
    EXPECT_EQ(JoinQuestionText("x", TGameInfo{}),
              "Game invite from: x\r\rAddress: :\rOther players: \rIWAD: \rPWADs: \rGame Type: \r"
              "Game Skill: 0\rMap: \rOther settings: \r\rJoin the game?");
}

} // namespace
