#include "lobby/ChocolateQuery.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// The answer of Debian 12's chocolate-doom in its waiting screen with one player on freedoom2.wad,
// given -servername "Kestrune test game", byte for byte as it came off the wire.
const std::string kSeen =
    Bytes({0x00, 0x0e, 'C', 'h', 'o', 'c', 'o', 'l', 'a', 't', 'e', ' ', 'D', 'o', 'o', 'm', ' ',
           '3',  '.',  '0', '.', '0', 0,   0,   1,   4,   2,   1,   'K', 'e', 's', 't', 'r', 'u',
           'n',  'e',  ' ', 't', 'e', 's', 't', ' ', 'g', 'a', 'm', 'e', 0,   1,   'C', 'H', 'O',
           'C',  'O',  'L', 'A', 'T', 'E', '_', 'D', 'O', 'O', 'M', '_', '0', 0});

const TQueryReply kSeenReply{
    "Chocolate Doom 3.0.0", 0, 1, 4, kModeCommercial, kMissionDoom2, "Kestrune test game",
    {"CHOCOLATE_DOOM_0"}};

TEST(ChocolateQuery, TheQuestionIsTwoBytes)
{
    EXPECT_EQ(EncodeQueryRequest(), Bytes({0x00, 0x0d}));
}

TEST(ChocolateQuery, ASeenAnswerReadsAndWritesByteForByte)
{
    ASSERT_EQ(kSeen.size(), 65u);
    EXPECT_EQ(DecodeQueryReply(kSeen), kSeenReply);
    EXPECT_EQ(EncodeQueryReply(kSeenReply), kSeen);
    EXPECT_TRUE(SpeaksChocolateProtocol(kSeenReply));
}

TEST(ChocolateQuery, IncompleteOrForeignDatagramsAreNoAnswer)
{
    const std::string withoutProtocols = kSeen.substr(0, 47); // up to the description's NUL
    const std::string cases[] = {
        "",
        Bytes({0x00}),
        Bytes({0x00, 0x0d}),                                             // a question, not an answer
        Bytes({0x80, 0x0e}) + kSeen.substr(2),                           // reliable bit set: another packet
        kSeen.substr(0, 21),                                             // the version without its NUL
        kSeen.substr(0, 27),                                             // the numbers cut short
        kSeen.substr(0, 46),                                             // the description without its NUL
        withoutProtocols + Bytes({2}) + "CHOCOLATE_DOOM_0" + Bytes({0}), // a second protocol missing
        kSeen.substr(0, kSeen.size() - 1),                               // the last protocol without its NUL
    };
    for (const std::string& c : cases)
        EXPECT_FALSE(DecodeQueryReply(c)) << c.size();

    // A server older than 3.0 stops after its description: readable, but not ours to join.
    const auto old = DecodeQueryReply(withoutProtocols);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Description, "Kestrune test game");
    EXPECT_FALSE(SpeaksChocolateProtocol(*old));
}

TEST(ChocolateQuery, StringsKeepOnlyWhatTheGameShows)
{
    TQueryReply reply = kSeenReply;
    reply.Description = std::string("a\x01\x1b[31mb\nc\xff", 11);
    const auto read = DecodeQueryReply(EncodeQueryReply(reply));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Description, "a[31mb\nc");
}

TEST(ChocolateQuery, AnAnswerFitsTheIwadsOfItsGame)
{
    const auto reply = [](std::uint8_t mode, std::uint8_t mission) {
        TQueryReply r = kSeenReply;
        r.Mode = mode;
        r.Mission = mission;
        return r;
    };
    struct Case {
        TQueryReply reply;
        const char* iwad;
        bool fits;
    };
    const Case cases[] = {
        {reply(kModeCommercial, kMissionDoom2), "doom2.wad", true},
        {reply(kModeCommercial, kMissionDoom2), "FREEDOOM2.WAD", true},
        {reply(kModeCommercial, kMissionDoom2), "freedoom.wad", true},
        {reply(kModeCommercial, kMissionDoom2), "plutonia.wad", false},
        {reply(kModeCommercial, kMissionTnt), "tnt.wad", true},
        {reply(kModeRetail, kMissionDoom), "doom.wad", true},
        {reply(kModeRegistered, kMissionDoom), "doom.wad", true},
        {reply(kModeRetail, kMissionDoom), "freedoom1.wad", true},
        {reply(kModeRetail, kMissionDoom), "doom2.wad", false},
        {reply(kModeShareware, kMissionDoom), "doom.wad", false},
        {reply(kModeUnknown, 0), "doom2.wad", true}, // nobody joined yet: nothing to tell
        {reply(kModeRetail, kMissionDoom), "mystery.wad", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyFitsIwad(c.reply, c.iwad), c.fits) << c.iwad << " " << int(c.reply.Mode);
}

} // namespace
