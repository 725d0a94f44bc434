/*
 * Tests the rules of the settings text on strings alone, with no file involved. Finding, setting
 * and parsing are driven by tables, one row for each case. The functions take a text and return an
 * answer or a new text, so the rows do not depend on each other. Storable and Set belong together:
 * what the first accepts, the second must write so that Find gives it back unchanged.
 */
#include "platform/ProfileText.h"

#include <gtest/gtest.h>

namespace {

struct FindCase {
    const char* text;
    const char* section;
    const char* key;
    // No value means that the key was not found; an empty string means that it is there with
    // nothing after the equals sign.
    std::optional<std::string> value;
};

// One matching pair of quotes is taken off and the spaces inside it are kept, so "  padded " in
// quotes keeps its three spaces. A quote without its partner belongs to the value. Only the first
// equals sign divides key from value: "K=a=b" gives "a=b".
const FindCase kFinds[] = {
    {"[Player_Information]\nNickname=bob\n", "player_information", "NICKNAME", "bob"},
    {"[Main]\r\nA=1\r\nB=two\r\n", "Main", "B", "two"},
    {"[Main]\r\nA=1", "Main", "A", "1"},
    {"  [ Main ]  \n  A  =  x y  \n", "main", "a", "x y"},
    {"[S]\nK=a=b\n", "S", "K", "a=b"},
    {"[S]\nK=\n", "S", "K", ""},
    {"[S]\nK=\"  padded \"\n", "S", "K", "  padded "},
    {"[S]\nK='x'\n", "S", "K", "x"},
    {"[S]\nK=\"x\n", "S", "K", "\"x"},
    {"[S]\nK=\"\n", "S", "K", "\""},
    {"[S]\nA=1\n[T]\nB=2\n[s]\nB=3\nA=4\n", "S", "A", "1"}, // duplicate sections: first key wins
    {"[S]\nA=1\n[T]\nB=2\n[s]\nB=3\nA=4\n", "S", "B", "3"}, // ... and later ones are still read
    {"[S]\nA=1\nA=2\n", "S", "A", "1"},
    {"[S]\nnoequals\nA=1\n", "S", "noequals", std::nullopt},
    {"[S]\n;A=1\n", "S", ";A", std::nullopt},
    {"A=1\n[S]\n", "S", "A", std::nullopt}, // above every section
    {"[S]\nA=1\n", "T", "A", std::nullopt},
    {"[S\nA=1\n", "S", "A", "1"}, // a header without ']'
    {"[S]\nA=\xE9t\xE9\n", "S", "A", "\xE9t\xE9"},
    // An editor's byte-order mark before the first line.
    {"\xEF\xBB\xBF[Player_Information]\nNickname=bob\n", "Player_Information", "Nickname", "bob"},
    {"\xEF\xBB\xBF  [Main]\r\nA=1\r\n", "Main", "A", "1"},
    {"\xEF\xBB\xBF"
     "A=1\n[S]\n",
     "S", "A", std::nullopt},
    {"[S]\n\xEF\xBB\xBF"
     "A=1\n",
     "S", "A", std::nullopt}, // only at the very start
};

TEST(ProfileText, FindsKeysIgnoringCase)
{
    for (const auto& c : kFinds)
        EXPECT_EQ(ProfileText::Find(c.text, c.section, c.key), c.value) << c.text << " / " << c.key;
}

struct SetCase {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// A new key goes after the last line of its section that is not blank: B=2 lands under "; note"
// and above the empty line. New lines use the line end the text already has, and the "\n" passed
// in serves an empty text. A value with a leading space is quoted because reading would trim it,
// and one already in quotes gets a second pair because reading takes one off.
const SetCase kSets[] = {
    {"", "Main", "A", "1", "[Main]\nA=1\n"},
    {"[Main]\nA=1\n", "MAIN", "a", "2", "[Main]\nA=2\n"},
    {"[Main]\r\nA=1\r\n; note\r\n\r\n[GetWAD]\r\nx=y\r\n", "main", "B", "2",
     "[Main]\r\nA=1\r\n; note\r\nB=2\r\n\r\n[GetWAD]\r\nx=y\r\n"},
    {"[Main]\r\nA = 1 \r\nZ=9", "Main", "a", "x", "[Main]\r\nA=x\r\nZ=9"},
    {"[Main]\nA=1", "Main", "B", "2", "[Main]\nA=1\nB=2\n"},
    {"[Main]\nA=1\r", "Main", "B", "2", "[Main]\nA=1\r\nB=2\n"},
    {"[Main]\nA=1", "Other", "B", "2", "[Main]\nA=1\n[Other]\nB=2\n"},
    {"junk line\n", "S", "K", "v", "junk line\n[S]\nK=v\n"},
    {"[S]\nA=1\n[T]\n[s]\nB=3\n", "S", "B", "4", "[S]\nA=1\n[T]\n[s]\nB=4\n"},
    {"[S]\nA=1\n", "S", "A", " -extratic", "[S]\nA=\" -extratic\"\n"},
    {"[S]\nA=1\n", "S", "A", "\"q\"", "[S]\nA=\"\"q\"\"\n"},
    {"[S]\nA=1\n", "S", "A", "", "[S]\nA=\n"},
    {"\xEF\xBB\xBF[S]\nA=1\n", "S", "A", "2", "\xEF\xBB\xBF[S]\nA=2\n"},
    {"\xEF\xBB\xBF[S]\nA=1\n", "S", "B", "2", "\xEF\xBB\xBF[S]\nA=1\nB=2\n"},
};

TEST(ProfileText, SetChangesOnlyItsOwnLine)
{
    for (const auto& c : kSets)
        EXPECT_EQ(ProfileText::Set(c.before, c.section, c.key, c.value, "\n"), c.after) << c.before;
}

TEST(ProfileText, EveryStorableValueReadsBackUnchanged)
{
    // The 3000 characters must come back whole: the limit of 2047 is applied by PrivateProfile and
    // not at this level.
    const std::string values[] = {"",
                                  "plain",
                                  " lead",
                                  "trail\t",
                                  "\"both\"",
                                  "'single'",
                                  "\"",
                                  "'x\"",
                                  "a=b",
                                  "x;y",
                                  std::string(3000, 'v')};
    for (const auto& value : values) {
        ASSERT_TRUE(ProfileText::Storable("S", "K", value));
        // Written as "S" and "K" over "[s]" and "k", then looked up in small letters, so each
        // value also passes through the matching without case.
        const std::string text = ProfileText::Set("[s]\nk=old\n", "S", "K", value, "\n");
        EXPECT_EQ(ProfileText::Find(text, "s", "k"), value) << text;
    }
}

// Each refused text would be read back as something else. A line break starts a new line, "a=b"
// would become key "a", "[K" a header and ";K" a comment, "S]" would close its header early, and
// the space before " S" would be trimmed away.
TEST(ProfileText, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    EXPECT_FALSE(ProfileText::Storable("S", "K", "two\nlines"));
    EXPECT_FALSE(ProfileText::Storable("S", "K", "cr\r"));
    EXPECT_FALSE(ProfileText::Storable("S", "a=b", "v"));
    EXPECT_FALSE(ProfileText::Storable("S", "[K", "v"));
    EXPECT_FALSE(ProfileText::Storable("S", ";K", "v"));
    EXPECT_FALSE(ProfileText::Storable("S]", "K", "v"));
    EXPECT_FALSE(ProfileText::Storable(" S", "K", "v"));
    EXPECT_TRUE(ProfileText::Storable("Game Config", "Frag Limit", "0"));
}

TEST(ProfileText, ListsRemovesKeysAndSections)
{
    // [A] and [a] are one section in two parts, and K1 repeats k1. So listing names each once, in
    // its first spelling, while removing takes out every copy. The "x=0" above all sections is
    // never touched.
    const std::string text = "x=0\n[A]\nk1=1\nK1=dup\nk2=2\n[b]\nq=1\n[a]\nk3=3\n";
    EXPECT_EQ(ProfileText::Sections(text), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(ProfileText::Keys(text, "a"), (std::vector<std::string>{"k1", "k2", "k3"}));
    EXPECT_EQ(ProfileText::RemoveKey(text, "a", "K1"), "x=0\n[A]\nk2=2\n[b]\nq=1\n[a]\nk3=3\n");
    EXPECT_EQ(ProfileText::RemoveSection(text, "A"), "x=0\n[b]\nq=1\n");
}

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// Hexadecimal may fill all 32 bits and is then read as a signed number, so $FFFFFFFF is -1.
// Decimal has to fit the signed range: 2147483648 is one too many and gives no value. Signs or
// prefixes without digits, and anything left over after the digits, are refused too.
const IntegerCase kIntegers[] = {
    {"0", 0},
    {"12", 12},
    {"-5", -5},
    {"+7", 7},
    {"0x1F", 31},
    {"0X10", 16},
    {"$ff", 255},
    {"$FFFFFFFF", -1},
    {"-16777211", -16777211},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"2147483648", std::nullopt},
    {"0x100000000", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {"0x", std::nullopt},
    {"$", std::nullopt},
    {"12abc", std::nullopt},
    {"1 2", std::nullopt},
    {"0x1G", std::nullopt},
    {"yes", std::nullopt},
    {"1.5", std::nullopt},
};

TEST(ProfileText, IntegersInDecimalOrHex)
{
    for (const auto& c : kIntegers)
        EXPECT_EQ(ProfileText::ParseInteger(c.text), c.value) << c.text;
}

} // namespace
