/*
 * Checks the argument list that starts Chocolate Doom and the option text that a game request
 * carries to other players. A table of cases changes a default HostSetup, hands it to
 * HostCommandLine with a fixed Config, a multiplayer flag and the extra parameters, and compares
 * the whole list, so order counts as much as content. Two smaller tests follow: one for the -nodes
 * count, one for HostRequestCmdLine, which writes some of the same tab values with different
 * option names.
 */
#include "game/HostCommandLine.h"

#include <algorithm>

#include <functional>
#include <gtest/gtest.h>

namespace {

TprogConfig Config()
{
    TprogConfig config;
    config.IWADPath = "/iwads";
    config.ChocDoomPath = "/games";
    config.ChocDoomExe = "chocolate-doom";
    return config;
}

std::string Iwad(const char* name)
{
    return std::string("/iwads") + PathDelim + name;
}

struct LineCase {
    const char* name;
    std::function<void(HostSetup&)> change;
    // Passed to HostCommandLine as its own argument; the cases leave setup.tab.gameMode alone, so
    // that field does not choose between the two forms here.
    bool multiplayer;
    ArgumentList extra;
    ArgumentList expected;
};

TEST(HostCommandLine, BuildsTheArgumentList)
{
    // The default map can be read from the cases: "server line" leaves mapName alone and expects
    // -warp 01 for doom2.wad, and the first case turns that same text into -warp 1 1 for doom.wad,
    // which numbers its maps by episode.
    const LineCase cases[] = {
        {"single-player, built-in values",
         [](HostSetup&) {},
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "1"}},
        {"limits of 0 and an empty map give none",
         [](HostSetup& s) { s.tab.mapName = ""; },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1"}},
        {"map 0",
         [](HostSetup& s) { s.tab.mapName = "0"; },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1"}},
        {"map 07, frag limit 20",
         [](HostSetup& s) {
             // HostCommandLine does not judge the values: a frag limit of 20, which CheckLimits
             // turns down, still becomes -fraglimit 20 here. The refusing is done by PlanHostGame.
             s.tab.mapName = "07";
             s.tab.fragLimit = "20";
         },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "07", "-fraglimit", "20"}},
        {"time limit becomes -timer",
         [](HostSetup& s) { s.tab.timeLimit = "10"; },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "1", "-timer", "10"}},
        {"limit fields of blanks only give no option",
         [](HostSetup& s) {
             // Blanks and tabs count as no value; otherwise the game would get an option followed
             // by a blank word. noMonsters is set so the case also shows a later option closing up
             // directly behind -skill.
             s.tab.mapName = " ";
             s.tab.fragLimit = "\t";
             s.tab.timeLimit = "  ";
             s.tab.noMonsters = true;
         },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-nomonsters"}},
        {"episode and map",
         [](HostSetup& s) { s.tab.mapName = "1 5"; },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "5"}},
        // The game reads one character of each word: "01" alone starts episode 4, and a lone episode
        // takes the next option for its map. A game of episodes always gets both.
        {"FreeDoom: Phase 1 plays by episode",
         [](HostSetup& s) {
             s.tab.game = 5;
             s.tab.timeLimit = "10";
             s.tab.gameType = kDeathmatch;
         },
         false,
         {},
         {"-iwad", Iwad("freedoom1.wad"), "-skill", "1", "-warp", "1", "1", "-timer", "10", "-deathmatch"}},
        {"FreeDoom: Phase 2 by map",
         [](HostSetup& s) {
             s.tab.game = 6;
             s.tab.mapName = "07";
         },
         false,
         {},
         {"-iwad", Iwad("freedoom2.wad"), "-skill", "1", "-warp", "07"}},
        {"server line",
         [](HostSetup& s) {
             // skill and dupAmount are indexes counted from 0, so 3 gives -skill 4 and 2 gives
             // -dup 3. portNum does not reach the command line: the server port stays 2342
             // although the tab says 5029. With nobody selected, -nodes counts the host alone.
             s.tab.game = 1;
             s.tab.skill = 3;
             s.tab.dupAmount = 2;
             s.tab.portNum = "5029";
         },
         true,
         {},
         {"-iwad", Iwad("doom2.wad"), "-skill", "4", "-dup", "3", "-server", "-port", "2342", "-nodes", "1",
          "-privateserver", "-warp", "01"}},
        {"extratic and old sync",
         [](HostSetup& s) {
             s.tab.extraTic = true;
             s.tab.oldsync = true;
         },
         true,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-dup", "1", "-server", "-port", "2342", "-nodes", "1",
          "-extratics", "1", "-oldsync", "-privateserver", "-warp", "1", "1"}},
        {"single-player ignores the network boxes",
         [](HostSetup& s) {
             s.tab.extraTic = true;
             s.tab.oldsync = true;
             s.tab.dedicated = true;
         },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "1"}},
        {"dedicated takes no game options",
         [](HostSetup& s) {
             // A dedicated server gets neither -iwad nor -skill, and the PWAD, game type, demo and
             // extratic set here must leave no trace. The extra parameters are still appended.
             s.tab.dedicated = true;
             s.tab.extraTic = true;
             s.tab.pwads = {"/w/a.wad"};
             s.tab.gameType = kDeathmatch;
             s.recordDemo = true;
             s.demoFileName = "d";
         },
         true,
         {"-nogui"},
         {"-dedicated", "-port", "2342", "-privateserver", "-nogui"}},
        {"deathmatch",
         [](HostSetup& s) { s.tab.gameType = kDeathmatch; },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "1", "-deathmatch"}},
        {"demo in 1.91 format",
         [](HostSetup& s) {
             // The name holds a blank and still has to stay one list element, without added
             // quotes. doom191Demo puts -longtics after the name, and has no effect while
             // recordDemo is off, as a later case shows.
             s.recordDemo = true;
             s.demoFileName = "my demo";
             s.doom191Demo = true;
         },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "1", "-record", "my demo", "-longtics"}},
        {"demo",
         [](HostSetup& s) {
             s.recordDemo = true;
             s.demoFileName = "run";
         },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "1", "-record", "run"}},
        {"1.91 format without a demo",
         [](HostSetup& s) { s.doom191Demo = true; },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "1"}},
        {"item respawn and no monsters",
         [](HostSetup& s) {
             s.tab.itemRespawn = true;
             s.tab.noMonsters = true;
         },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "1", "-altdeath", "-nomonsters"}},
        {"a PWAD path with a blank is one argument",
         [](HostSetup& s) {
             // -file appears once and takes the paths behind it up to the next option, which is
             // why the paths must stay together and in their order.
             s.tab.pwads = {"/w/my wad.wad", "/w/b.wad"};
         },
         false,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-file", "/w/my wad.wad", "/w/b.wad", "-warp", "1", "1"}},
        {"extra parameters come last",
         [](HostSetup& s) { s.tab.noMonsters = true; },
         false,
         {"-fast"},
         {"-iwad", Iwad("doom.wad"), "-skill", "1", "-warp", "1", "1", "-nomonsters", "-fast"}},
        {"no selection gives skill 0, dup 0 and no game type",
         [](HostSetup& s) {
             // An index of -1 stands for no selection. Skill and dup are still written as index
             // plus one, which gives 0 here, while a missing game type adds no option.
             s.tab.skill = -1;
             s.tab.dupAmount = -1;
             s.tab.gameType = -1;
         },
         true,
         {},
         {"-iwad", Iwad("doom.wad"), "-skill", "0", "-dup", "0", "-server", "-port", "2342", "-nodes", "1",
          "-privateserver", "-warp", "1", "1"}},
        {"everything, in order",
         [](HostSetup& s) {
             // Switches many options on together to pin their relative order. The -nodes 2 from
             // the extra parameters is copied behind the generated -nodes 1 as it stands: extra
             // parameters are not merged with the options before them.
             s.tab.game = 4;
             s.tab.pwads = {"/w/a.wad"};
             s.tab.mapName = "07";
             s.tab.fragLimit = "20";
             s.tab.timeLimit = "5";
             s.tab.gameType = kDeathmatch;
             s.recordDemo = true;
             s.demoFileName = "d";
             s.doom191Demo = true;
             s.tab.itemRespawn = true;
             s.tab.noMonsters = true;
             s.tab.extraTic = true;
             s.tab.oldsync = true;
         },
         true,
         {"-fast", "-nodes", "2"},
         {"-iwad",
          Iwad("freedoom.wad"),
          "-skill",
          "1",
          "-dup",
          "1",
          "-server",
          "-port",
          "2342",
          "-nodes",
          "1",
          "-extratics",
          "1",
          "-oldsync",
          "-privateserver",
          "-file",
          "/w/a.wad",
          "-warp",
          "07",
          "-fraglimit",
          "20",
          "-timer",
          "5",
          "-deathmatch",
          "-record",
          "d",
          "-longtics",
          "-altdeath",
          "-nomonsters",
          "-fast",
          "-nodes",
          "2"}},
    };
    for (const auto& c : cases) {
        HostSetup setup;
        c.change(setup);
        EXPECT_EQ(HostCommandLine(setup, Config(), c.multiplayer, c.extra), c.expected) << c.name;
    }
}

TEST(HostCommandLine, NodesCountTheHostAndTheInvitedUpToFour)
{
    struct Case {
        std::size_t invited;
        const char* nodes;
    };
    // The count is the invited plus the host, cut off at 4: 1 invited gives 2, 3 give 4, and 6
    // would give 7 but stay at 4.
    for (const Case c : {Case{1, "2"}, Case{2, "3"}, Case{3, "4"}, Case{6, "4"}}) {
        HostSetup setup;
        setup.selectedClients.assign(c.invited, "player");
        const ArgumentList args = HostCommandLine(setup, Config(), true, {});
        const auto at = std::find(args.begin(), args.end(), "-nodes");
        ASSERT_NE(at, args.end()) << c.invited;
        ASSERT_NE(at + 1, args.end());
        EXPECT_EQ(*(at + 1), c.nodes) << c.invited;
    }
    // A dedicated server does nothing with it: its first client starts the game.
    HostSetup dedicated;
    dedicated.tab.dedicated = true;
    dedicated.selectedClients = {"a", "b"};
    const ArgumentList args = HostCommandLine(dedicated, Config(), true, {});
    EXPECT_EQ(std::find(args.begin(), args.end(), "-nodes"), args.end());
}

TEST(HostRequestCmdLine, KeepsTheLobbySpelling)
{
    HostTabValues tab;
    // Each option brings its own leading blank, so a tab without options yields an empty text and
    // the pieces join without a separator.
    EXPECT_EQ(HostRequestCmdLine(tab), "");
    tab.timeLimit = "10";
    EXPECT_EQ(HostRequestCmdLine(tab), " -timelimit 10");
    tab.dedicated = tab.extraTic = tab.oldsync = true;
    tab.fragLimit = "20";
    EXPECT_EQ(HostRequestCmdLine(tab), " -dedicated -extratic -oldsync -fraglimit 20 -timelimit 10");
    tab.fragLimit = tab.timeLimit = "0";
    tab.dedicated = false;
    EXPECT_EQ(HostRequestCmdLine(tab), " -extratic -oldsync");
}

} // namespace
