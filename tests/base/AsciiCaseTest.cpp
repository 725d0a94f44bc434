#include "base/AsciiCase.h"

#include <gtest/gtest.h>

namespace {

// The lobby channel and our own nickname are compared this way.
TEST(SameText, FoldsOnlyAToZ)
{
    EXPECT_TRUE(SameText("ALICE", "alice"));
    EXPECT_TRUE(SameText("#kestrune", "#Kestrune"));
    EXPECT_FALSE(SameText("[a]", "{a}"));
    EXPECT_FALSE(SameText("\xC3\x89", "\xC3\xA9"));
    EXPECT_FALSE(SameText("alice", "alic"));
}

TEST(AsciiCase, OtherBytesStayAsTheyAre)
{
    EXPECT_EQ(LowerCase("DOOM2.WAD [Ä]\x80@Z"), "doom2.wad [\xC3\x84]\x80@z");
    EXPECT_EQ(UpperCase("doom2.wad {\xC3\xA4}`z"), "DOOM2.WAD {\xC3\xA4}`Z");
}

} // namespace
