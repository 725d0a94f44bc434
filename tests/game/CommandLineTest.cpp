/*
 * Checks how typed text becomes an argument list and back, how the launch command is assembled,
 * and where a demo file ends up. Most tests walk a table or a few literal calls and compare the
 * whole result, so a changed word, order or separator shows. The functions get all they need as
 * plain values, so the tests share no state and may run in any order.
 */
#include "game/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* text;
    // nullopt marks text whose quote is never closed, while an empty list is the valid result for
    // blank text.
    std::optional<ArgumentList> words;
};

TEST(SplitShellWords, SplitsLikeAShellWithoutExpanding)
{
    const SplitCase cases[] = {
        {"", ArgumentList{}},
        {"   \t ", ArgumentList{}},
        {"-fast", ArgumentList{"-fast"}},
        {"  -nodes 2   -nogui ", ArgumentList{"-nodes", "2", "-nogui"}},
        {"-config 'my doom.cfg'", ArgumentList{"-config", "my doom.cfg"}},
        {"-config \"my doom.cfg\"", ArgumentList{"-config", "my doom.cfg"}},
        {"a\"b c\"d", ArgumentList{"ab cd"}},
        {"\"\" x", ArgumentList{"", "x"}},
        {"'it''s'", ArgumentList{"its"}},
        {"\"say \\\"hi\\\" \\n\"", ArgumentList{"say \"hi\" \\n"}},
        {"a\\ b", ArgumentList{"a b"}},
        {"$HOME *.wad `id` ;rm", ArgumentList{"$HOME", "*.wad", "`id`", ";rm"}},
        {"'single \"inside\"'", ArgumentList{"single \"inside\""}},
        {"\"unclosed", std::nullopt},
        {"'unclosed", std::nullopt},
        {"ok \"still open\\\"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitShellWords(c.text, true), c.words) << c.text;
}

TEST(SplitShellWords, BackslashIsOrdinaryWhereItSeparatesPaths)
{
    // With false the backslash before the last quote is plain text, so the quote still closes the
    // word and the folder keeps its trailing backslash.
    EXPECT_EQ(SplitShellWords("-file C:\\wads\\av.wad \"C:\\my wads\\\"", false),
              (ArgumentList{"-file", "C:\\wads\\av.wad", "C:\\my wads\\"}));
}

TEST(SplitBlanks, CutsAtBlankCharactersOnly)
{
    EXPECT_EQ(SplitBlanks(""), ArgumentList{});
    EXPECT_EQ(SplitBlanks("07"), ArgumentList{"07"});
    EXPECT_EQ(SplitBlanks(" 1\t5 "), (ArgumentList{"1", "5"}));
    // Quote marks mean nothing here, so the blank inside them still cuts and both halves keep
    // their mark.
    EXPECT_EQ(SplitBlanks("\"a b\""), (ArgumentList{"\"a", "b\""}));
}

TEST(ChocDoomCommand, RunsTheExecutableInItsFolder)
{
    TprogConfig config;
    config.ChocDoomPath = "/usr/games";
    config.ChocDoomExe = "chocolate-doom";
    const GameCommand command = ChocDoomCommand(config, {"-iwad", "x"});
    EXPECT_EQ(command.program, std::string("/usr/games") + PathDelim + "chocolate-doom");
    EXPECT_EQ(command.workingDirectory, "/usr/games");
    EXPECT_EQ(command.arguments, (ArgumentList{"-iwad", "x"}));

    // Without a folder the program is the bare name, with no delimiter in front.
    config.ChocDoomPath.clear();
    EXPECT_EQ(ChocDoomCommand(config, {}).program, "chocolate-doom");
    EXPECT_EQ(ChocDoomCommand(config, {}).workingDirectory, "");
}

TEST(DemoFilePath, ARelativeNameLeavesAFolderTheGameCannotWrite)
{
    // Ends in a separator, because the expected paths are plain concatenation.
    const std::string own = "/home/p/.config/Kestrune/";
    struct Case {
        const char* name;
        bool writable;
        std::string expected;
    };
    const Case cases[] = {
        {"duel", true, "duel"},
        {"duel", false, own + "duel"},
        {"demos/duel.lmp", false, own + "demos/duel.lmp"},
        {"/tmp/duel", false, "/tmp/duel"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DemoFilePath(c.name, c.writable, own), c.expected) << c.name;
    // With no folder of our own to move to, the name stays as typed.
    EXPECT_EQ(DemoFilePath("duel", false, ""), "duel");
}

TEST(CommandLineText, QuotesWhatHoldsABlank)
{
    EXPECT_EQ(CommandLineText({}), "");
    EXPECT_EQ(CommandLineText({"-file", "/w/my wad.wad", "-fast"}), "-file \"/w/my wad.wad\" -fast");
}

} // namespace
