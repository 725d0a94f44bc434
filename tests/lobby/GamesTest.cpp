// The table of games every part of the program asks.
#include "lobby/Games.h"
#include "lobby/Globals.h"

#include <gtest/gtest.h>

namespace {

// Stored .krc files name a game by its index, invitations by its file name: neither may move.
TEST(Games, IndexesAndFileNamesStayPut)
{
    const std::string_view files[] = {"doom.wad",     "doom2.wad",     "plutonia.wad",  "tnt.wad",
                                      "freedoom.wad", "freedoom1.wad", "freedoom2.wad", "freedm.wad"};
    ASSERT_EQ(IWADFiles.size(), std::size(files));
    for (std::size_t i = 0; i < std::size(files); ++i) {
        EXPECT_EQ(IWADFiles[i], files[i]);
        EXPECT_EQ(GameAt(static_cast<std::int32_t>(i)), &Games[i]);
        EXPECT_EQ(GameOfIwad(files[i]), &Games[i]);
    }
    EXPECT_EQ(GameAt(-1), nullptr);
    EXPECT_EQ(GameAt(8), nullptr);
    EXPECT_EQ(GameOfIwad("FreeDoom1.WAD"), &Games[5]);
    EXPECT_EQ(GameOfIwad("heretic.wad"), nullptr);
}

TEST(Games, EachNumbersItsMapsAsChocolateDoomDoes)
{
    struct Case {
        std::size_t game;
        const char* text;
        std::optional<std::array<int, 2>> map;
    };
    using M = std::array<int, 2>;
    const Case cases[] = {
        {1, "07", M{0, 7}},        {1, " 32 ", M{0, 32}},
        {1, "33", std::nullopt},   {1, "1 5", std::nullopt},
        {6, "12", M{0, 12}},       {7, "01", M{0, 1}},
        {0, "1 5", M{1, 5}},       {0, "4\t9", M{4, 9}},
        {0, "01", M{1, 1}},                             // the field's built-in value: the first map
        {0, "1", M{1, 1}},         {5, "2 3", M{2, 3}}, // Freedoom's first phase is played by episode
        {5, "5", std::nullopt},                         // episode or map? neither is guessed
        {5, "12", std::nullopt},   {5, "5 1", std::nullopt},
        {5, "1 0", std::nullopt},  {5, "01 05", std::nullopt}, // one character of each word: episode 0
        {5, "E1M1", std::nullopt}, {5, "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapOf(Games[c.game], c.text), c.map) << Games[c.game].IWAD << " [" << c.text << "]";
    }
    EXPECT_TRUE(HasEpisodes(Games[5]));
    EXPECT_EQ(EpisodeCount(Games[5]), 4);
    EXPECT_FALSE(HasEpisodes(Games[4])) << "the Freedoom of old replaced Doom II";
}

} // namespace
