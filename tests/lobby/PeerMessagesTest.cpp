/*
 * Pins down the text of the messages that players' programs exchange: game requests, player
 * profiles and answers to a request. The encoders are compared with exact strings, and the
 * decoders run over tables of odd input, each starting from a default-constructed struct so that
 * untouched fields show. Values are separated by blanks and quoted as tokens, which explains the
 * doubled quotes and what happens to empty values. Input without the right marker in front must
 * leave the struct as it was.
 */
#include "lobby/PeerMessages.h"

#include <gtest/gtest.h>

namespace {

TGameInfo exampleGame()
{
    TGameInfo info;
    info.HostAddr = "10.0.0.5";
    info.HostPort = "2342";
    info.Players = "alice";
    info.GameType = "Deathmatch";
    info.IWAD = "doom2.wad";
    info.IWADChecksum = "ISUM";
    info.Skill = 4;
    info.Warp = "01";
    info.PWADs = {{"av.wad", "PSUM"}};
    info.ExeChecksum = "ESUM";
    info.CmdLine = " -extratic";
    return info;
}

// The command line is first put in quotes of its own and then quoted as a token, which doubles
// those inner quotes. So " -extratic" with its leading blank ends up between three quotes on each
// side.
const std::string kExampleText =
    "krGReq: -connect 10.0.0.5 2342 -iwad doom2.wad ISUM -file av.wad PSUM -players alice "
    "-zhash ESUM -type Deathmatch -skill 4 -warp 01 -cmdline \"\"\" -extratic\"\"\"";

TGameInfo decodeGame(const std::string& text)
{
    // Keys that the text lacks keep the defaults of this fresh struct, which is what the expected
    // values below rely on.
    TGameInfo info;
    DecodeGameRequest(text, info);
    return info;
}

TEST(GameRequest, ExampleIsWrittenLetterForLetter)
{
    EXPECT_EQ(EncodeGameRequest(exampleGame()), kExampleText);
}

TEST(GameRequest, ExampleDecodesWithCmdLineInItsQuotes)
{
    TGameInfo expected = exampleGame();
    // Decoding undoes only the token quoting. The inner pair of quotes stays, so CmdLine does not
    // come back as it went in.
    expected.CmdLine = "\" -extratic\"";
    EXPECT_EQ(decodeGame(kExampleText), expected);
}

TEST(GameRequest, WithoutPwadsThereIsNoFileKey)
{
    TGameInfo info = exampleGame();
    info.PWADs.clear();
    info.CmdLine.clear();
    const std::string text = EncodeGameRequest(info);
    EXPECT_EQ(text.find("-file"), std::string::npos) << text;
    // An empty command line becomes a pair of quotes; doubling them gives four, and the token's
    // own pair makes six. The key therefore always has a value, and decoding gives the two inner
    // quotes.
    EXPECT_TRUE(text.ends_with(" -cmdline \"\"\"\"\"\"")) << text;
    EXPECT_EQ(decodeGame(text).CmdLine, "\"\"");
    EXPECT_TRUE(decodeGame(text).PWADs.empty());
}

TEST(GameRequest, ValuesWithBlanksAndManyPwadsTravelWhole)
{
    TGameInfo info = exampleGame();
    info.Players = "alice bob carol";
    info.HostAddr = "my host";
    info.PWADs = {{"a.wad", "A1"}, {"b c.wad", "B2"}, {"d.wad", "D3"}};
    const std::string text = EncodeGameRequest(info);
    EXPECT_NE(text.find("-players \"alice bob carol\""), std::string::npos) << text;
    TGameInfo expected = info;
    // CmdLine is the one field that changes on the way; the others, blanks included, must come
    // back equal.
    expected.CmdLine = "\" -extratic\"";
    EXPECT_EQ(decodeGame(text), expected);
}

TEST(GameRequest, EmptyValueVanishesAndTheNextKeyBecomesTheValue)
{
    TGameInfo info = exampleGame();
    // An empty value leaves just two blanks in a row, which the decoder reads as one gap. The
    // token after "-warp" is then "-cmdline". That token still counts as a key as well, so CmdLine
    // is read correctly.
    info.Warp.clear();
    const std::string text = EncodeGameRequest(info);
    EXPECT_NE(text.find("-warp  -cmdline"), std::string::npos) << text;
    const TGameInfo decoded = decodeGame(text);
    EXPECT_EQ(decoded.Warp, "-cmdline");
    EXPECT_EQ(decoded.CmdLine, "\" -extratic\"");
}

struct DecodeCase {
    const char* text;
    TGameInfo expected;
};

// Lets a table entry name only the fields that differ from the defaults, within a single
// expression.
TGameInfo with(auto&& change)
{
    TGameInfo info;
    change(info);
    return info;
}

// The marker must be the first token and match in case. A skill that is no 32-bit number gives 1,
// while a missing "-skill", or one with nothing after it, leaves 0. Numbers are not limited to a
// range: -3 is kept.
const DecodeCase kDecoded[] = {
    {"", {}},
    {"KRGREQ: -players bob", {}},
    {"-players bob krGReq:", {}},
    {"krGReq:", {}},
    {"krGReq: -file a.wad -players bob", with([](TGameInfo& g) {
         // The token after a PWAD's name is taken as its checksum even if it looks like a key.
         // "-players" is still found as a key too, so both fields are set.
         g.PWADs = {{"a.wad", "-players"}};
         g.Players = "bob";
     })},
    {"krGReq: -file a.wad", with([](TGameInfo& g) {
         // A name at the end of the text is kept with an empty checksum.
         g.PWADs = {{"a.wad", ""}};
     })},
    {"krGReq: -file a.wad A -type Coop -file b.wad B", with([](TGameInfo& g) {
         // A second "-file" adds to the list and does not replace it.
         g.PWADs = {{"a.wad", "A"}, {"b.wad", "B"}};
         g.GameType = "Coop";
     })},
    // A "-connect" right after the PWAD pairs ends the scan and is not read as a key.
    {"krGReq: -file a.wad A -connect h 1", with([](TGameInfo& g) {
         g.PWADs = {{"a.wad", "A"}};
     })},
    {"krGReq: -file -players bob", with([](TGameInfo& g) { g.Players = "bob"; })},
    {"krGReq: -skill x", with([](TGameInfo& g) { g.Skill = 1; })},
    {"krGReq: -skill 5", with([](TGameInfo& g) { g.Skill = 5; })},
    {"krGReq: -skill -3", with([](TGameInfo& g) { g.Skill = -3; })},
    {"krGReq: -skill 99999999999", with([](TGameInfo& g) { g.Skill = 1; })},
    {"krGReq: -skill \"\"", with([](TGameInfo& g) { g.Skill = 1; })},
    {"krGReq: -players bob", with([](TGameInfo& g) { g.Players = "bob"; })}, // no "-skill": 0
    {"krGReq: -skill", {}},
    {"krGReq: -iwad doom.wad IS -connect", with([](TGameInfo& g) {
         // "-iwad" takes two tokens, name and checksum. The "-connect" at the end has no value and
         // sets nothing.
         g.IWAD = "doom.wad";
         g.IWADChecksum = "IS";
     })},
    {"krGReq: -connect host", with([](TGameInfo& g) { g.HostAddr = "host"; })},
    {"krGReq: -warp 01 -warp 02 -zhash E", with([](TGameInfo& g) {
         // Of a repeated key the last value wins; the player profile below keeps the first.
         g.Warp = "02";
         g.ExeChecksum = "E";
     })},
    {"krGReq: -Players bob -players  ann", with([](TGameInfo& g) { g.Players = "ann"; })},
};

TEST(GameRequest, DecodingFollowsThePassRules)
{
    for (const auto& c : kDecoded)
        EXPECT_EQ(decodeGame(c.text), c.expected) << c.text;
}

TPlayerInfo decodePlayer(const std::string& text)
{
    TPlayerInfo info;
    DecodePlayerInfo(text, info);
    return info;
}

TEST(PlayerInfo, OnlyANicknameGivesThreeTokens)
{
    TPlayerInfo info;
    info.Nickname = "bob";
    EXPECT_EQ(EncodePlayerInfo(info), "-p_info_lookup -p_nick bob");
    EXPECT_EQ(decodePlayer("-p_info_lookup -p_nick bob"), info);
    // The nickname key is written even without a name, and the text then ends in a blank. Reading
    // it back finds no token after the key, so the nickname stays empty.
    EXPECT_EQ(EncodePlayerInfo(TPlayerInfo{}), "-p_info_lookup -p_nick ");
    EXPECT_EQ(decodePlayer("-p_info_lookup -p_nick "), TPlayerInfo{});
}

TEST(PlayerInfo, FullProfileIsWrittenInOrderAndReadBack)
{
    // The fields stand in the struct's order, which differs from the order on the wire, where the
    // location comes right after the nickname.
    const TPlayerInfo info{"bob", "http://example.org/bob", "bob@example.org", "New York",
                           "Deathmatch, beer"};
    const std::string text = EncodePlayerInfo(info);
    EXPECT_EQ(text, "-p_info_lookup -p_nick bob -p_location \"New York\" -p_webaddr http://example.org/bob "
                    "-p_emailaddr bob@example.org -p_prefgtyp \"Deathmatch, beer\"");
    EXPECT_EQ(decodePlayer(text), info);
}

struct PlayerCase {
    const char* text;
    TPlayerInfo expected;
};

// Unlike in a game request, marker and keys match in any case and the first of a repeated key
// wins. The token after a key is its value even if it is a key itself, as "-p_nick" after
// "-p_emailaddr" shows.
const PlayerCase kPlayers[] = {
    {"", {}},
    {"-p_info_request -p_nick bob", {}},
    {"x -p_info_lookup -p_nick bob", {}},
    {"-P_INFO_LOOKUP -P_NICK Bob -p_Location Here", {"Bob", "", "", "Here", ""}},
    {"-p_info_lookup -p_nick a -p_nick b", {"a", "", "", "", ""}},
    {"-p_info_lookup -p_location", {}},
    {"-p_info_lookup -p_emailaddr -p_nick", {"", "", "-p_nick", "", ""}},
    {"-p_info_lookup -p_prefgtyp \"coop \"\"only\"\"\"", {"", "", "", "", "coop \"only\""}},
};

TEST(PlayerInfo, DecodingTakesTheTokenAfterEachKey)
{
    for (const auto& c : kPlayers)
        EXPECT_EQ(decodePlayer(c.text), c.expected) << c.text;
}

} // namespace

namespace {

// Every byte value, NULs and 128-255 included, behind an opening quote that never closes.
std::string megabyteOfBytes()
{
    std::string bytes;
    bytes.reserve(1 << 20);
    for (std::size_t i = 0; bytes.size() < (1u << 20); ++i) {
        // 7 and 256 share no factor, so 256 steps in a row pass through every byte value once.
        const auto c = static_cast<char>(i * 7 % 256);
        // A quote inside would end the quoted value early, and the comparison with the whole text
        // would fail.
        if (c != '"') bytes += c;
    }
    return bytes;
}

TEST(PeerMessages, BadBytesNeverStopTheDecoders)
{
    const std::string bytes = megabyteOfBytes();
    TGameInfo game;
    DecodeGameRequest("krGReq: -players \"" + bytes, game);
    EXPECT_EQ(game.Players, bytes);
    TPlayerInfo player;
    DecodePlayerInfo("-p_info_lookup -p_nick \"" + bytes, player);
    EXPECT_EQ(player.Nickname, bytes);
    TGameInfo raw;
    // Without a marker the same bytes must leave the struct at its defaults.
    DecodeGameRequest(bytes, raw);
    EXPECT_EQ(raw, TGameInfo{});
}

} // namespace

namespace {

TEST(GameAnswer, EncodesAndDecodesEachKnownAnswer)
{
    struct Case {
        TGameAnswer answer;
        std::string text;
    };
    const Case cases[] = {
        {{TGameAnswerKind::Joined, ""}, "krGAck: joined"},
        {{TGameAnswerKind::Declined, ""}, "krGAck: declined"},
        {{TGameAnswerKind::Missing, "av.wad"}, "krGAck: missing av.wad"},
        {{TGameAnswerKind::Checksum, "my file.wad"}, "krGAck: checksum \"my file.wad\""},
        {{TGameAnswerKind::FetchFailed, "x.wad"}, "krGAck: fetchfailed x.wad"},
        {{TGameAnswerKind::Refused, ""}, "krGAck: refused"},
    };
    // Only a file name with a blank in it gets quotes, so both "av.wad" and "my file.wad" must
    // survive the trip.
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeGameAnswer(c.answer), c.text);
        EXPECT_EQ(DecodeGameAnswer(c.text), c.answer) << c.text;
    }
    // What this program does not know is no answer: a later program's new words, another marker's
    // case, a refusal without its file.
    for (const char* text :
         {"krGAck: watching", "KRGACK: joined", "krGAck:", "krGAck: missing", "joined", "krGReq: joined", ""})
        EXPECT_EQ(DecodeGameAnswer(text).Kind, TGameAnswerKind::Unknown) << text;
}

TEST(GameAnswer, TodaysDecodersLeaveAnAnswerAlone)
{
    // An older program sorts notices by their start; an answer matches none of its messages.
    for (const std::string text : {"krGAck: joined", "krGAck: checksum doom2.wad"}) {
        // These markers are compared as plain prefixes, so a new kind of message must not begin
        // with any of them.
        EXPECT_FALSE(text.starts_with(TokGameRequest));
        EXPECT_FALSE(text.starts_with(TokInfoLookup));
        EXPECT_FALSE(text.starts_with(TokInfoRequest));
        TGameInfo request;
        DecodeGameRequest(text, request);
        EXPECT_EQ(request, TGameInfo{});
        TPlayerInfo profile;
        DecodePlayerInfo(text, profile);
        EXPECT_EQ(profile, TPlayerInfo{});
    }
}

} // namespace
