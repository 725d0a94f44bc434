/*
 * Checks the decision whether a game may be hosted and what follows from it. PlanHostGame takes a
 * HostSetup and a HostContext and returns a HostPlan, which holds either a refusal text or what is
 * needed to go on: notices for invited players, the advert of an open game and the program to run.
 * The context carries the checksum and file lookups as functions, so tests can feed it a table in
 * memory, while one test uses real files. Context and Multiplayer give a pair that is accepted and
 * that tests then alter. The last part checks CheckLimits by itself.
 */
#include "game/HostPlan.h"

#include "lobby/PeerMessages.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace {

std::string In(const std::string& dir, const std::string& name)
{
    return dir + PathDelim + name;
}

// Checksums by path, so a test sees which file each field came from; an unknown path cannot be read.
struct Sums {
    std::map<std::string, std::string> byPath;
    std::string operator()(const std::string& path) const
    {
        const auto it = byPath.find(path);
        // This throw is how an unreadable file is imitated: the planner has to catch it and answer
        // with its own "cannot be read" text, in which this message does not appear.
        if (it == byPath.end()) throw std::runtime_error("cannot open " + path);
        return it->second;
    }
};

// The accepted starting point. plutonia.wad is not in the table, so it counts as missing, while
// tnt.wad passes fileExists and fails in checksum; the two lead to different refusals.
HostContext Context()
{
    HostContext context;
    context.connected = true;
    context.myNick = "host";
    context.config.IWADPath = "/iwads";
    context.config.ChocDoomPath = "/games";
    context.config.ChocDoomExe = "chocolate-doom";
    const Sums sums{{{In("/iwads", "doom.wad"), "ISUM1"},
                     {In("/iwads", "doom2.wad"), "ISUM2"},
                     {In("/games", "chocolate-doom"), "ESUM"},
                     {"/w/av.wad", "PSUM"},
                     {"/w/b.wad", "BSUM"}}};
    // Both functions hold their own copy of sums, because they outlive this call; a reference
    // would dangle once Context returns.
    context.checksum = sums;
    // tnt.wad is there but cannot be read.
    context.fileExists = [sums](const std::string& path) {
        return sums.byPath.count(path) != 0 || path == In("/iwads", "tnt.wad");
    };
    return context;
}

// The entries in nicknames carry no @ or + here, so nobody is an operator or voiced and the
// moderator rule stays quiet. selectedClients names the invited players without the host.
HostSetup Multiplayer()
{
    HostSetup setup;
    setup.tab.gameMode = kMultiplayer;
    setup.tab.ipAddr = "10.0.0.5";
    setup.selectedClients = {"alice"};
    setup.nicknames = {"host", "alice", "bob", "carol"};
    return setup;
}

struct RefusalCase {
    const char* name;
    std::function<void(HostSetup&, HostContext&)> change;
    std::string refusal;
};

// The cases also fix part of the order of the checks, by breaking two rules at once and expecting
// one text: a running game comes before the connection, the connection before the selection, and
// the moderator rule before the address.
TEST(PlanHostGame, Refusals)
{
    const RefusalCase cases[] = {
        {"not connected", [](HostSetup&, HostContext& c) { c.connected = false; }, kRefuseNotConnected},
        {"not connected comes first",
         [](HostSetup& s, HostContext& c) {
             c.connected = false;
             s.selectedClients.clear();
         },
         kRefuseNotConnected},
        {"nobody selected", [](HostSetup& s, HostContext&) { s.selectedClients.clear(); }, kRefuseNoPlayers},
        {"a voiced player, the host plain, the other player first",
         [](HostSetup& s, HostContext&) {
             // alice is plain and comes first, so a check that looked at the first selected player
             // alone would miss +bob.
             s.selectedClients = {"alice", "bob"};
             s.nicknames = {"host", "alice", "+bob"};
         },
         kRefuseModerators},
        {"an operator, in another letter case",
         [](HostSetup& s, HostContext&) {
             // The selection says alice and the nickname list @ALICE: the mark is set aside and
             // letter case ignored when the two are matched.
             s.nicknames = {"host", "@ALICE"};
         },
         kRefuseModerators},
        {"the rule comes before the address",
         [](HostSetup& s, HostContext&) {
             s.nicknames = {"host", "@alice"};
             s.tab.ipAddr.clear();
         },
         kRefuseModerators},
        {"no address", [](HostSetup& s, HostContext&) { s.tab.ipAddr.clear(); }, kRefuseNoAddress},
        {"no port", [](HostSetup& s, HostContext&) { s.tab.portNum.clear(); }, kRefuseNoAddress},
        {"no game selected", [](HostSetup& s, HostContext&) { s.tab.game = -1; }, kRefuseNoGame},
        {"a game index beyond the table", [](HostSetup& s, HostContext&) { s.tab.game = 8; }, kRefuseNoGame},
        {"single-player without a game",
         [](HostSetup& s, HostContext& c) {
             // The connection is cut as well, so the expected text shows that single-player skips
             // the connection check and still needs a game.
             s.tab.gameMode = 0;
             s.tab.game = -1;
             c.connected = false;
         },
         kRefuseNoGame},
        {"an unclosed quote in the extra parameters",
         [](HostSetup& s, HostContext&) { s.tab.commandLine = "-config \"my doom.cfg"; },
         kRefuseExtraParameters},
        {"the IWAD is missing", [](HostSetup& s, HostContext&) { s.tab.game = 2; },
         "You cannot play without plutonia.wad aborting."},
        {"single-player without the IWAD",
         [](HostSetup& s, HostContext& c) {
             s.tab.gameMode = 0;
             s.tab.game = 2;
             c.connected = false;
         },
         "You cannot play without plutonia.wad aborting."},
        {"the IWAD cannot be read", [](HostSetup& s, HostContext&) { s.tab.game = 3; },
         "File: " + In("/iwads", "tnt.wad") + " cannot be read, cannot continue."},
        {"our last game still runs, before anything else",
         [](HostSetup& s, HostContext& c) {
             c.gameRunning = true;
             c.connected = false;
             s.selectedClients.clear();
         },
         kRefuseGameRunning},
        {"our last game still runs, single-player too",
         [](HostSetup& s, HostContext& c) {
             c.gameRunning = true;
             s.tab.gameMode = 0;
         },
         kRefuseGameRunning},
        {"a limit Chocolate Doom would not take", [](HostSetup& s, HostContext&) { s.tab.fragLimit = "20"; },
         kRefuseFragLimit},
        {"the executable cannot be read", [](HostSetup&, HostContext& c) { c.config.ChocDoomExe = "other"; },
         "File: " + In("/games", "other") + " cannot be read, cannot continue."},
        {"a PWAD cannot be read",
         [](HostSetup& s, HostContext&) {
             // The first PWAD has a checksum and the second has none, so the planner must go
             // through the list and name the file that failed, by its full path.
             s.tab.pwads = {"/w/av.wad", "/w/gone.wad"};
         },
         "File: /w/gone.wad cannot be read, cannot continue."},
    };
    for (const auto& c : cases) {
        HostSetup setup = Multiplayer();
        HostContext context = Context();
        c.change(setup, context);
        const HostPlan plan = PlanHostGame(setup, context);
        // A plan without a refusal prints as "(started)", which no case expects, so a wrongly
        // accepted setup shows up as a readable difference.
        EXPECT_EQ(plan.refusal.value_or("(started)"), c.refusal) << c.name;
        // A refused plan must leave nothing to act on: neither a notice to send nor a program to
        // run.
        EXPECT_TRUE(plan.notices.empty()) << c.name;
        EXPECT_TRUE(plan.game.program.empty()) << c.name;
    }
}

// The games appended after FreeDoom (freedoom.wad) go out by their file names, which is all a peer,
// an older one too, looks at; the earlier indexes keep their files.
TEST(PlanHostGame, EachGameSendsAndStartsItsOwnIwad)
{
    const std::pair<std::int32_t, const char*> games[] = {
        {0, "doom.wad"},     {1, "doom2.wad"},     {2, "plutonia.wad"},  {3, "tnt.wad"},
        {4, "freedoom.wad"}, {5, "freedoom1.wad"}, {6, "freedoom2.wad"}, {7, "freedm.wad"},
    };
    for (const auto& [index, file] : games) {
        HostSetup setup = Multiplayer();
        setup.tab.game = index;
        HostContext context = Context();
        // Just this game's IWAD and the program are known, so a wrong row in the game table ends
        // in a refusal instead of passing with another file.
        const Sums sums{
            {{In("/iwads", file), std::string("SUM-") + file}, {In("/games", "chocolate-doom"), "ESUM"}}};
        context.checksum = sums;
        context.fileExists = [sums](const std::string& path) { return sums.byPath.count(path) != 0; };
        const HostPlan plan = PlanHostGame(setup, context);
        ASSERT_FALSE(plan.refusal) << file << ": " << *plan.refusal;
        ASSERT_EQ(plan.notices.size(), 1u);
        TGameInfo decoded;
        DecodeGameRequest(plan.notices[0].text, decoded);
        EXPECT_EQ(decoded.IWAD, file);
        EXPECT_EQ(decoded.IWADChecksum, std::string("SUM-") + file);
        ASSERT_GE(plan.game.arguments.size(), 2u);
        EXPECT_EQ(plan.game.arguments[0], "-iwad");
        EXPECT_EQ(plan.game.arguments[1], In("/iwads", file));
    }
}

TEST(PlanHostGame, ModeratorsNeedAModeratorOrVoicedHost)
{
    // Either mark on the host lifts the rule, and the host's own entry is matched without regard
    // to case: +HOST stands for myNick "host".
    for (const char* hostEntry : {"@host", "+HOST"}) {
        HostSetup setup = Multiplayer();
        setup.nicknames = {hostEntry, "@alice"};
        const HostPlan plan = PlanHostGame(setup, Context());
        EXPECT_FALSE(plan.refusal) << hostEntry << ": " << plan.refusal.value_or("");
        ASSERT_EQ(plan.notices.size(), 1u);
        EXPECT_EQ(plan.notices[0].to, "alice");
    }
}

TEST(PlanHostGame, ThreePlayersGetOneTextInListOrder)
{
    HostSetup setup = Multiplayer();
    // This order differs from that of nicknames, so the expected "carol alice bob" can come from
    // the selection alone.
    setup.selectedClients = {"carol", "alice", "bob"};
    setup.tab.game = 1;
    setup.tab.skill = 3;
    setup.tab.gameType = kDeathmatch;
    setup.tab.mapName = "07";
    setup.tab.timeLimit = "20";
    setup.tab.extraTic = true;
    setup.tab.portNum = "5029";
    setup.tab.pwads = {"/w/av.wad", "/w/b.wad"};
    setup.tab.commandLine = "-fast";
    const HostPlan plan = PlanHostGame(setup, Context());
    ASSERT_FALSE(plan.refusal) << *plan.refusal;
    ASSERT_EQ(plan.notices.size(), 3u);
    EXPECT_EQ(plan.notices[0].to, "carol");
    EXPECT_EQ(plan.notices[1].to, "alice");
    EXPECT_EQ(plan.notices[2].to, "bob");
    // The invitation names the whole group and not its receiver, so one text serves everybody.
    EXPECT_EQ(plan.notices[1].text, plan.notices[0].text);
    EXPECT_EQ(plan.notices[2].text, plan.notices[0].text);

    TGameInfo decoded;
    DecodeGameRequest(plan.notices[0].text, decoded);
    EXPECT_EQ(decoded.Players, "carol alice bob");
    EXPECT_EQ(decoded.HostAddr, "10.0.0.5");
    EXPECT_EQ(decoded.HostPort, "5029");
    EXPECT_EQ(decoded.IWAD, "doom2.wad");
    EXPECT_EQ(decoded.IWADChecksum, "ISUM2");
    EXPECT_EQ(decoded.ExeChecksum, "ESUM");
    // Peers get the bare file names with checksums, while the arguments below keep the host's full
    // paths, which mean nothing on another machine.
    EXPECT_EQ(decoded.PWADs, (std::vector<TPWAD>{{"av.wad", "PSUM"}, {"b.wad", "BSUM"}}));
    EXPECT_EQ(decoded.GameType, "Deathmatch");
    EXPECT_EQ(decoded.Skill, 4);
    EXPECT_EQ(decoded.Warp, "07");
    // Peers see the lobby's spelling; the extra parameters stay with the host.
    EXPECT_EQ(decoded.CmdLine, "\" -extratic -timelimit 20\"");

    EXPECT_EQ(plan.game.program, In("/games", "chocolate-doom"));
    EXPECT_EQ(plan.game.workingDirectory, "/games");
    // -nodes is the three invited plus the host. The 20 minutes that travel as -timelimit reach
    // the game as -timer, and skill index 3 is 4 in both places.
    EXPECT_EQ(plan.game.arguments, (ArgumentList{"-iwad",    In("/iwads", "doom2.wad"),
                                                 "-skill",   "4",
                                                 "-dup",     "1",
                                                 "-server",  "-port",
                                                 "2342",     "-nodes",
                                                 "4",        "-extratics",
                                                 "1",        "-privateserver",
                                                 "-file",    "/w/av.wad",
                                                 "/w/b.wad", "-warp",
                                                 "07",       "-timer",
                                                 "20",       "-deathmatch",
                                                 "-fast"}));
}

TEST(PlanHostGame, AnOpenGameNeedsNobodyInvitedAndIsAdvertised)
{
    HostSetup setup = Multiplayer();
    setup.selectedClients.clear();
    setup.tab.openGame = true;
    // For an open game this number becomes -nodes, although nobody is selected and counting the
    // invited plus the host would give 1.
    setup.tab.playersWanted = 3;
    setup.tab.portNum = "5029"; // a loaded file's old port: the server listens on 2342 all the same
    setup.tab.pwads = {"/w/av.wad"};
    HostContext context = Context();
    // The id ties the pieces together: it comes back in the advert, the seat, the server name and
    // the invitations further down.
    context.openGameId = "c0ffee";
    HostPlan plan = PlanHostGame(setup, context);
    ASSERT_FALSE(plan.refusal) << *plan.refusal;
    EXPECT_TRUE(plan.notices.empty());
    ASSERT_TRUE(plan.advert);
    EXPECT_EQ(plan.advert->Id, "c0ffee");
    EXPECT_EQ(plan.advert->Wanted, 3);
    EXPECT_EQ(plan.advert->IWAD, "doom.wad");
    EXPECT_EQ(plan.advert->IWADChecksum, "ISUM1");
    EXPECT_EQ(plan.advert->PWADs, (std::vector<TPWAD>{{"av.wad", "PSUM"}}));
    EXPECT_EQ(plan.advert->ExeChecksum, "ESUM");
    EXPECT_EQ(plan.advert->HostAddr, "10.0.0.5");
    EXPECT_EQ(plan.advert->HostPort, "2342");
    EXPECT_EQ(plan.seat, (TOpenSeat{"c0ffee", 3}));
    EXPECT_EQ(plan.game.arguments,
              (ArgumentList{"-iwad", In("/iwads", "doom.wad"), "-skill", "1", "-dup", "1", "-server", "-port",
                            "2342", "-nodes", "3", "-privateserver", "-servername", "Kestrune game c0ffee",
                            "-file", "/w/av.wad", "-warp", "1", "1"}));

    // Invited players mix in: their invitation names the game.
    setup.selectedClients = {"alice", "bob"};
    // Two invited plus the host make exactly the 3 wanted, the largest selection that still fits.
    plan = PlanHostGame(setup, context);
    ASSERT_FALSE(plan.refusal) << *plan.refusal;
    ASSERT_EQ(plan.notices.size(), 2u);
    EXPECT_EQ(DecodeOpenSeat(plan.notices[0].text), (TOpenSeat{"c0ffee", 3}));

    // More invited than wanted; a dedicated host takes no seat of its own.
    setup.selectedClients = {"alice", "bob", "carol"};
    // Three invited plus the host are 4, one over, and the text gives both numbers. With dedicated
    // set below, the host drops out of the sum, 3 against 3, and the same selection passes.
    EXPECT_EQ(PlanHostGame(setup, context).refusal,
              "Players wanted is 3, but you and the players you selected are 4 already, cannot continue.");
    setup.tab.dedicated = true;
    plan = PlanHostGame(setup, context);
    ASSERT_FALSE(plan.refusal) << *plan.refusal;
    EXPECT_EQ(plan.game.arguments, (ArgumentList{"-dedicated", "-port", "2342", "-privateserver",
                                                 "-servername", "Kestrune game c0ffee"}));
}

TEST(PlanHostGame, LimitsOfZeroStayOutButWarpTravelsAsTyped)
{
    // Both texts mean no map: -warp is left out of the arguments, yet the request repeats the text
    // as it was typed.
    for (const char* map : {"0", ""}) {
        HostSetup setup = Multiplayer();
        setup.tab.mapName = map;
        const HostPlan plan = PlanHostGame(setup, Context());
        ASSERT_FALSE(plan.refusal);
        EXPECT_EQ(plan.request.Warp, map);
        EXPECT_EQ(plan.request.CmdLine, "");
        EXPECT_EQ(plan.request.GameType, "Cooperative");
        EXPECT_EQ(plan.game.arguments,
                  (ArgumentList{"-iwad", In("/iwads", "doom.wad"), "-skill", "1", "-dup", "1", "-server",
                                "-port", "2342", "-nodes", "2", "-privateserver"}));
    }
}

TEST(PlanHostGame, SinglePlayerNeedsNoConnectionAndSendsNothing)
{
    HostSetup setup;
    setup.tab.gameMode = 0;
    setup.tab.commandLine = "-fast";
    HostContext context = Context();
    context.connected = false;
    // Throws whenever it is called, so a checksum taken on the single-player path could not go
    // unnoticed. There is no invitation to put one in.
    context.checksum = [](const std::string&) -> std::string { throw std::runtime_error("no file is read"); };
    const HostPlan plan = PlanHostGame(setup, context);
    ASSERT_FALSE(plan.refusal) << *plan.refusal;
    EXPECT_TRUE(plan.notices.empty());
    EXPECT_EQ(plan.game.arguments,
              (ArgumentList{"-iwad", In("/iwads", "doom.wad"), "-skill", "1", "-warp", "1", "1", "-fast"}));

    setup.tab.gameMode = -1; // no selection takes the single-player path as well
    EXPECT_FALSE(PlanHostGame(setup, context).refusal);
}

TEST(PlanHostGame, ChecksumsComeFromTheRealFiles)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("kestrune-hostplan-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto write = [&dir](const char* name, const char* content) {
        // The temporary stream is destroyed at the end of this statement, so the content is
        // written and the file closed before the path is handed out.
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    };
    write("doom.wad", "");
    write("chocolate-doom", "abc");
    const std::string pwad = write("av.wad", "message digest");
    HostSetup setup = Multiplayer();
    setup.tab.pwads = {pwad};
    HostContext context = Context();
    context.config.IWADPath = context.config.ChocDoomPath = dir.string();
    context.checksum = FileChecksum;
    context.fileExists = IsExistingFile;
    HostPlan plan = PlanHostGame(setup, context);
    ASSERT_FALSE(plan.refusal) << *plan.refusal;
    // These are MD5 digests in upper-case hex. "abc" and "message digest" are sample inputs of the
    // MD5 standard, so the expected values do not depend on FileChecksum.
    EXPECT_EQ(plan.request.IWADChecksum, "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(plan.request.ExeChecksum, "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(plan.request.PWADs, (std::vector<TPWAD>{{"av.wad", "F96B697D7CB7938D525A2F31AAF161D0"}}));

    std::filesystem::remove(dir / "av.wad");
    plan = PlanHostGame(setup, context);
    EXPECT_EQ(plan.refusal.value_or(""), "File: " + pwad + " cannot be read, cannot continue.");
    EXPECT_TRUE(plan.notices.empty());
    // av.wad is still gone at this point, so the refusal shows that the IWAD is looked for before
    // the PWADs are read.
    std::filesystem::remove(dir / "doom.wad");
    plan = PlanHostGame(setup, context);
    EXPECT_EQ(plan.refusal.value_or(""), "You cannot play without doom.wad aborting.");
    std::filesystem::remove_all(dir);
}

// The relayed line, written out the way the server writes it.
std::size_t Relayed(const std::string& prefix, const std::string& to, const std::string& text)
{
    return (":" + prefix + " NOTICE " + to + " :" + text + "\r\n").size();
}

TEST(PlanHostGame, RefusesAnInvitationTheServerWouldCut)
{
    const std::string prefix = "host!~host@127.0.0.1";
    // With a prefix of 20 bytes, a nickname of 5 and a text of 9, the fixed parts add 13, the line
    // end included, which makes 47 bytes.
    EXPECT_EQ(RelayedNoticeLength(prefix.size(), "alice", "krGReq: x"),
              Relayed(prefix, "alice", "krGReq: x"));

    HostSetup setup = Multiplayer();
    // The longer nickname comes second, so measuring with the first one would miss that the other
    // player's line is 16 bytes longer.
    setup.selectedClients = {"al", "a_much_longer_nick"};
    HostContext context = Context();
    Sums sums;
    sums.byPath = {{In("/iwads", "doom.wad"), std::string(32, 'I')},
                   {In("/games", "chocolate-doom"), std::string(32, 'E')}};
    for (int i = 0; i < 20; ++i) {
        const std::string path = "/w/pwad" + std::to_string(i) + ".wad";
        setup.tab.pwads.push_back(path);
        sums.byPath[path] = std::string(32, 'P');
    }
    // fileExists keeps its copy of the old table, which lacks these PWADs. They are accepted all
    // the same, so fileExists is not what decides about a PWAD.
    context.checksum = sums;

    for (const bool known : {true, false}) {
        // An empty ownPrefix stands for a prefix that is not known; the planner then reckons with
        // kUnknownPrefixLength.
        context.ownPrefix = known ? prefix : "";
        const std::size_t prefixLength = known ? prefix.size() : kUnknownPrefixLength;
        // How many fit, found the slow way: grow the list until the longest nick's line is too long.
        HostSetup trial = setup;
        std::size_t fit = 0;
        // PWADs are added one by one from the front, and fit keeps the last count that was
        // accepted, so the expected number does not come from PwadsThatFit.
        for (std::size_t k = 1; k <= setup.tab.pwads.size(); ++k) {
            trial.tab.pwads.assign(setup.tab.pwads.begin(), setup.tab.pwads.begin() + static_cast<long>(k));
            const HostPlan p = PlanHostGame(trial, context);
            if (p.refusal) break;
            // notices.at(1) belongs to the longer nickname. The prefix is filled with the letter p
            // because its length is what counts.
            EXPECT_LE(Relayed(std::string(prefixLength, 'p'), "a_much_longer_nick", p.notices.at(1).text),
                      512u);
            fit = k;
        }
        // These two bounds keep the rest meaningful: at least one PWAD fits, and fit + 1 below
        // stays within the list.
        ASSERT_GT(fit, 0u);
        ASSERT_LT(fit, setup.tab.pwads.size());
        const HostPlan plan = PlanHostGame(setup, context);
        EXPECT_EQ(plan.refusal.value_or(""), "The invitation is too long: an IRC server passes on at most "
                                             "512 bytes of a line and would cut it "
                                             "short. Only " +
                                                 std::to_string(fit) +
                                                 " of the 20 PWADs fit, cannot continue.")
            << known;
        EXPECT_TRUE(plan.notices.empty());
        // One PWAD more than fits is over the limit for the longest nickname.
        trial.tab.pwads.assign(setup.tab.pwads.begin(), setup.tab.pwads.begin() + static_cast<long>(fit + 1));
        // A plan refused for its length still carries the request, which is what lets the test
        // encode the text that was held back.
        TGameInfo request = PlanHostGame(trial, context).request;
        EXPECT_GT(Relayed(std::string(prefixLength, 'p'), "a_much_longer_nick", EncodeGameRequest(request)),
                  512u);
    }

    // The estimate for an unknown prefix is the cautious one: fewer PWADs fit than with ours.
    const TGameInfo full = PlanHostGame(setup, context).request;
    ASSERT_EQ(full.PWADs.size(), 20u);
    EXPECT_LT(PwadsThatFit(full, setup.selectedClients, kUnknownPrefixLength),
              PwadsThatFit(full, setup.selectedClients, prefix.size()));
}

TEST(PlanHostGame, TooLongEvenWithoutPwads)
{
    HostSetup setup = Multiplayer();
    setup.selectedClients.clear();
    // The names alone take 10 x 7 + 30 x 8 = 310 bytes, and 39 blanks between them make 349. No
    // PWAD is set, so the refusal cannot offer a smaller count and uses its own text.
    for (int i = 0; i < 40; ++i)
        setup.selectedClients.push_back("player" + std::to_string(i));
    const HostPlan plan = PlanHostGame(setup, Context());
    EXPECT_EQ(plan.refusal.value_or(""), kRefuseTooLongAlways);
    EXPECT_TRUE(plan.notices.empty());
}

} // namespace

namespace {

struct LimitCase {
    std::int32_t game; // index of IWADFiles
    std::int32_t gameType;
    const char* map;
    const char* frag;
    const char* time;
    std::optional<std::string> refusal;
};

// What the real chocolate-doom 3.0 does, tried: in DooM II and its kin "-warp N" takes MAP01 to MAP32
// and stops with "W_GetNumForName: MAP33 not found!" beyond; in Ultimate Doom it takes one character
// of each of two words ("-warp 1 5": E1M5; "-warp 15" is E1M1; "-warp 5 1": E5M1 not found). It has
// no frag limit, and keeps "-timer" in Deathmatch only.
TEST(CheckLimits, AcceptsWhatTheGameTakes)
{
    // The message quotes the field as typed, so the expected text is built from the same input as
    // the row. The game name has to be given for rows other than DooM II.
    auto map2 = [&](const std::string& text, const std::string& game = "DooM II") {
        std::string out = "Map # \"" + text + "\" is not a map of " + game +
                          ": give a number from 1 to 32, as in 07 (0 for none), cannot continue.";
        return out;
    };
    auto map1 = [](const std::string& text, const std::string& game = "Ultimate DooM") {
        return "Map # \"" + text + "\" is not a map of " + game +
               ": give the episode (1 to 4) and the map (1 to 9) as two numbers, as in \"1 5\" (0 for none), "
               "cannot continue.";
    };
    const auto timeText = [](const std::string& text) {
        return "Time Limit \"" + text +
               "\" is not a number of minutes from 1 to 99999 (0 for none), cannot "
               "continue.";
    };
    // Rows sit on both sides of a limit: map 32 and 33, minutes 99999 and 100000. A limit of "00"
    // counts as 0, even in the cooperative row, so the number matters and not its spelling. For
    // episodes "01" and "1" alone are accepted but "2" is not, and "01 05" fails although its
    // numbers are in range, because the game reads one character of a word. Each refused row has
    // one bad field, so the order of the checks is left open.
    const LimitCase cases[] = {
        {1, 0, "01", "0", "0", std::nullopt},
        {1, 0, "32", "0", "0", std::nullopt},
        {1, 0, "7", "", "", std::nullopt},
        {1, 0, "0", "0", "0", std::nullopt},
        {1, 0, "", "0", "0", std::nullopt},
        {1, 0, "   ", "0", "0", std::nullopt},
        {1, 0, "33", "0", "0", map2("33")},
        {1, 0, "E1M9", "0", "0", map2("E1M9")},
        {1, 0, "E1M9 -NOMONSTERS", "0", "0", map2("E1M9 -NOMONSTERS")},
        {1, 0, "1 5", "0", "0", map2("1 5")},
        {1, 0, "7X", "0", "0", map2("7X")},
        {2, 0, "40", "0", "0", map2("40", "Final DooM: Plutonia")},
        {4, 0, "32", "0", "0", std::nullopt},
        {0, 0, "1 5", "0", "0", std::nullopt},
        {0, 0, "4 9", "0", "0", std::nullopt},
        {0, 0, "01", "0", "0", std::nullopt},
        {0, 0, "1", "0", "0", std::nullopt},
        {0, 0, "15", "0", "0", map1("15")},
        {0, 0, "5 1", "0", "0", map1("5 1")},
        {0, 0, "1 0", "0", "0", map1("1 0")},
        {0, 0, "01 05", "0", "0", map1("01 05")},
        {0, 0, "E1M5", "0", "0", map1("E1M5")},
        {0, 0, "2", "0", "0", map1("2")},
        // Each game as its table row numbers its maps: Freedoom's first phase by episode, its second
        // and FreeDM by map.
        {5, 0, "1 5", "0", "0", std::nullopt},
        {5, 0, "01", "0", "0", std::nullopt},
        {5, 0, "5", "0", "0", map1("5", "FreeDoom: Phase 1")},
        {5, 0, "12", "0", "0", map1("12", "FreeDoom: Phase 1")},
        {6, 0, "12", "0", "0", std::nullopt},
        {6, 0, "1 5", "0", "0", map2("1 5", "FreeDoom: Phase 2")},
        {7, 0, "32", "0", "0", std::nullopt},
        {3, 0, "33", "0", "0", map2("33", "Final DooM: TNT")},
        {1, 1, "01", "20", "0", kRefuseFragLimit},
        {1, 1, "01", "abc", "0", kRefuseFragLimit},
        {1, 1, "01", "00", "0", std::nullopt},
        {1, 1, "01", "0", "10", std::nullopt},
        {1, 1, "01", "0", "99999", std::nullopt},
        {1, 1, "01", "0", "100000", timeText("100000")},
        {1, 1, "01", "0", "abc", timeText("abc")},
        {1, 1, "01", "0", "-5", timeText("-5")},
        {1, 1, "01", "0", "5 -warp", timeText("5 -warp")},
        {1, 0, "01", "0", "10", kRefuseTimeLimitCoop},
        {1, 0, "01", "0", "00", std::nullopt},
    };
    for (const LimitCase& c : cases) {
        HostTabValues tab;
        tab.game = c.game;
        tab.gameType = c.gameType;
        tab.mapName = c.map;
        tab.fragLimit = c.frag;
        tab.timeLimit = c.time;
        // The brackets make an empty or blank field visible in the failure text.
        EXPECT_EQ(CheckLimits(tab), c.refusal)
            << c.game << " [" << c.map << "] [" << c.frag << "] [" << c.time << "]";
    }
}

} // namespace
