/*
 * Checks the texts that announce an open game, end it, ask for a seat and refuse one, both as
 * exact words and by reading them back. Two example builders supply complete values, which the
 * tests then change field by field to reach the edge cases. Encoding an advert takes a size limit
 * and may give nothing, so its result is an optional, while the other texts are plain strings. The
 * last test runs the new texts through the decoders of the existing peer messages, which have to
 * ignore them.
 */
#include "lobby/OpenGameMessages.h"

#include "lobby/PeerMessages.h"

#include <gtest/gtest.h>

namespace {

const std::string kSum = "25E1459CA71D321525F84628F45CA8CD";

// State is left at its default, which is written as "open". PWADCount is set by hand beside the
// list because the two can differ: a shortened advert may carry the count without the names.
TGameAdvert ExampleAdvert()
{
    TGameAdvert a;
    a.Id = "7f3a9c";
    a.Joined = 2;
    a.Wanted = 4;
    a.IWAD = "doom2.wad";
    a.IWADChecksum = kSum;
    a.PWADs = {{"av.wad", "6A2A5F2E00000000000000000000AAAA"}};
    a.PWADCount = 1;
    a.GameType = "Deathmatch";
    a.Skill = 4;
    a.Warp = "07";
    a.ExeChecksum = "ESUM";
    a.Version = "Chocolate Doom 3.0.0";
    a.Players = "alice bob";
    a.HostAddr = "203.0.113.5";
    a.HostPort = "2342";
    a.Ttl = 660;
    return a;
}

TEST(GameAdvert, IsWrittenInTheInvitationsWordsAndReadBack)
{
    // A room of 1000 is far more than this text needs, so nothing is shortened. Values with a
    // blank in them are quoted, such as the version and the players, and single words stand bare.
    const std::string text = *EncodeGameAdvert(ExampleAdvert(), 1000);
    EXPECT_EQ(text, "krGAd: -id 7f3a9c -state open -seats 2 4 -iwad doom2.wad " + kSum +
                        " -file av.wad 6A2A5F2E00000000000000000000AAAA -type Deathmatch -skill 4 -warp 07"
                        " -zhash ESUM -ver \"Chocolate Doom 3.0.0\" -players \"alice bob\" -connect"
                        " 203.0.113.5 2342 -ttl 660");
    EXPECT_EQ(DecodeGameAdvert(text), ExampleAdvert());

    // Empty values and quotes survive: an empty map stays empty instead of swallowing the next key.
    TGameAdvert odd = ExampleAdvert();
    odd.State = TAdvertState::Full;
    odd.Warp = "";
    odd.GameType = "";
    // This value holds both a blank and quotes, so it has to be quoted and its inner quotes
    // escaped in some way the decoder undoes.
    odd.Players = "say \"hi\"";
    odd.PWADs = {{"one.wad", "S1"}, {"two.wad", "S2"}, {"three.wad", "S3"}};
    odd.PWADCount = 3;
    EXPECT_EQ(DecodeGameAdvert(*EncodeGameAdvert(odd, 1000)), odd);
}

TEST(GameAdvert, ALongListLosesChecksumsFirstThenNames)
{
    TGameAdvert a = ExampleAdvert();
    a.PWADs.clear();
    for (int i = 0; i < 8; ++i)
        a.PWADs.push_back({"pwad" + std::to_string(i) + ".wad", kSum});
    a.PWADCount = a.PWADs.size();
    // The room is generous here, so this is the exact length of the unshortened text and the base
    // for the limits below.
    const std::size_t full = EncodeGameAdvert(a, 100000)->size();

    // The expected results are made by hand from the same advert. In both of them PWADCount stays
    // 8, since the reader should still learn how many files the game uses.
    TGameAdvert namesOnly = a;
    for (TPWAD& p : namesOnly.PWADs)
        p.Checksum.clear();
    TGameAdvert countOnly = a;
    countOnly.PWADs.clear();

    // One byte less than a form needs forces the next shorter form, whose own length is then the
    // next limit. The sizes are measured this way, so the test holds when the wording of other
    // fields changes.
    const std::size_t namesOnlyRoom = EncodeGameAdvert(a, full - 1)->size();
    const std::size_t countOnlyRoom = EncodeGameAdvert(a, namesOnlyRoom - 1)->size();

    struct Case {
        std::size_t room;
        std::optional<TGameAdvert> read;
        const char* files; // how the list is written
    };
    // Each row sits right on a border: the full text fits in exactly its own length, and one byte
    // less costs all the checksums at once. The full form writes name and checksum pairs after
    // -file; the shortened ones use -files with the count first. With the names gone too, " -files
    // 8 -type " shows the next key straight after the count. Below that there is no text at all.
    const Case cases[] = {
        {full, a, " -file pwad0.wad "},
        {full - 1, namesOnly, " -files 8 pwad0.wad pwad1.wad "},
        {namesOnlyRoom - 1, countOnly, " -files 8 -type "},
        {countOnlyRoom - 1, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto text = EncodeGameAdvert(a, c.room);
        ASSERT_EQ(text.has_value(), c.read.has_value()) << c.room;
        // The assertion above has shown that both sides are empty here, so there is nothing to
        // read back.
        if (!text) continue;
        EXPECT_LE(text->size(), c.room);
        EXPECT_NE(text->find(c.files), std::string::npos) << *text;
        EXPECT_EQ(DecodeGameAdvert(*text), c.read) << *text;
        EXPECT_EQ(DecodeGameAdvert(*text)->PWADCount, 8u);
    }
}

TEST(GameAdvert, DecodingTakesWhatIsThereAndNoMore)
{
    // The defaults are the values expected when a row does not name them, so a row with just an id
    // also checks that the time to live falls back to its default.
    struct Case {
        std::string text;
        std::optional<std::string> id;
        std::int32_t ttl = kDefaultAdvertTtl;
        std::string addr = {};
        std::int32_t joined = 0, wanted = 0;
    };
    // An id is six hex digits and is read into lower case. Unknown keys are skipped together with
    // their values, so "-later x y" does not disturb the -connect after it. In "-seats 1 x" the
    // first number is kept and the second stays 0, and a -connect without values leaves the
    // address empty.
    const Case cases[] = {
        {"krGAd: -id 7F3A9C", "7f3a9c"},
        {"krGAd: -id 7f3a9 -connect h 1", std::nullopt}, // five digits
        {"krGAd: -id 7f3a9g", std::nullopt},             // no hex digit
        {"krGAd: -connect h 1", std::nullopt},           // no id at all
        {"KRGAD: -id 7f3a9c", std::nullopt},             // another marker's case
        {"krGAd:x -id 7f3a9c", std::nullopt},            // not the marker's word
        {"krGReq: -id 7f3a9c", std::nullopt},            // another text
        {"krGAd: -id 7f3a9c -ttl 0", "7f3a9c"},          // no time: the default
        {"krGAd: -id 7f3a9c -ttl 99999", "7f3a9c"},      // longer than a stranger may ask
        {"krGAd: -id 7f3a9c -ttl 30", "7f3a9c", 30},
        {"krGAd: -id 7f3a9c -later x y -connect h 1 -seats 1 x", "7f3a9c", kDefaultAdvertTtl, "h", 1, 0},
        {"krGAd: -id 7f3a9c -seats 2 3 -connect", "7f3a9c", kDefaultAdvertTtl, "", 2, 3}, // cut short
    };
    for (const Case& c : cases) {
        const auto a = DecodeGameAdvert(c.text);
        ASSERT_EQ(a.has_value(), c.id.has_value()) << c.text;
        if (!a) continue;
        EXPECT_EQ(a->Id, *c.id) << c.text;
        EXPECT_EQ(a->Ttl, c.ttl) << c.text;
        EXPECT_EQ(a->HostAddr, c.addr) << c.text;
        EXPECT_EQ(a->Joined, c.joined) << c.text;
        EXPECT_EQ(a->Wanted, c.wanted) << c.text;
    }
    // A PWAD whose checksum is missing keeps its name; the count follows the names given.
    const auto a = DecodeGameAdvert("krGAd: -id 000001 -file a.wad SA b.wad -type Cooperative");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->PWADs, (std::vector<TPWAD>{{"a.wad", "SA"}, {"b.wad", ""}}));
    EXPECT_EQ(a->PWADCount, 2u);
    EXPECT_EQ(a->GameType, "Cooperative");
}

TEST(OpenGameTexts, EachIsWrittenAndReadBack)
{
    EXPECT_EQ(EncodeGameEnd({"00ab12", TGameEndWhy::Started}), "krGEnd: -id 00ab12 -why started");
    EXPECT_EQ(EncodeGameWho(), "krGWho: -v 1");
    EXPECT_EQ(EncodeGameJoin("00ab12"), "krGJoin: -id 00ab12");
    EXPECT_EQ(EncodeGameNo({"00ab12", TSeatRefusal::UnknownGame}), "krGNo: -id 00ab12 -why unknown");

    for (const TGameEndWhy why : {TGameEndWhy::Started, TGameEndWhy::Cancelled, TGameEndWhy::Quit})
        EXPECT_EQ(DecodeGameEnd(EncodeGameEnd({"abcdef", why})), (TGameEnd{"abcdef", why}));
    for (const TSeatRefusal why :
         {TSeatRefusal::Full, TSeatRefusal::Started, TSeatRefusal::Closed, TSeatRefusal::UnknownGame})
        EXPECT_EQ(DecodeGameNo(EncodeGameNo({"abcdef", why})), (TGameNo{"abcdef", why}));
    EXPECT_EQ(DecodeGameJoin(EncodeGameJoin("abcdef")), "abcdef");
    EXPECT_TRUE(IsGameWho(EncodeGameWho()));

    // A later program's words are still the text, with a reason this one does not know.
    EXPECT_EQ(DecodeGameEnd("krGEnd: -id abcdef -why exploded")->Why, TGameEndWhy::Other);
    EXPECT_EQ(DecodeGameNo("krGNo: -id abcdef")->Why, TSeatRefusal::Other);
    // Neither a higher version number nor an unknown key stops the question from being recognised.
    EXPECT_TRUE(IsGameWho("krGWho: -v 2 -more"));
    // Without a usable id there is nothing to act on.
    for (const char* text : {"krGEnd: -why started", "krGEnd: -id abc -why quit", "krGNo: -id",
                             "krGJoin:", "krGJoin: -id xyz123", "krGJoin:-id abcdef"}) {
        // Each text goes through all three decoders: its own must refuse it for the id or the
        // marker, the other two because the marker is not theirs. "krGJoin:-id abcdef" has a good
        // id but no blank after the marker, so it fails as well.
        EXPECT_FALSE(DecodeGameEnd(text)) << text;
        EXPECT_FALSE(DecodeGameNo(text)) << text;
        EXPECT_FALSE(DecodeGameJoin(text)) << text;
    }
    EXPECT_FALSE(IsGameWho("krGWhom: -v 1"));
    EXPECT_FALSE(IsGameWho("krGAd: -v 1"));
}

TGameInfo ExampleRequest()
{
    TGameInfo info;
    info.HostAddr = "10.0.0.5";
    info.HostPort = "2342";
    info.Players = "alice";
    info.IWAD = "doom2.wad";
    info.IWADChecksum = "ISUM";
    info.PWADs = {{"av.wad", "PSUM"}};
    info.ExeChecksum = "ESUM";
    info.GameType = "Deathmatch";
    info.Skill = 4;
    info.Warp = "01";
    info.CmdLine = " -dedicated";
    return info;
}

TEST(OpenGameRequest, CarriesTheIdAfterTodaysRequest)
{
    const std::string text = EncodeGameRequest(ExampleRequest(), TOpenSeat{"c0ffee", 3});
    // The seat is appended behind an otherwise unchanged request, which is what lets a decoder
    // that knows nothing of it read the rest as before.
    EXPECT_EQ(text, EncodeGameRequest(ExampleRequest()) + " -id c0ffee -nodes 3");
    EXPECT_EQ(DecodeOpenSeat(text), (TOpenSeat{"c0ffee", 3}));
    // A node count of 0 is a value of its own and must not make the id disappear with it.
    EXPECT_EQ(DecodeOpenSeat(EncodeGameRequest(ExampleRequest(), TOpenSeat{"c0ffee", 0})),
              (TOpenSeat{"c0ffee", 0}));
    // An invitation to a closed game, and a value that only looks like the key, carry no seat.
    EXPECT_EQ(DecodeOpenSeat(EncodeGameRequest(ExampleRequest())), TOpenSeat{});
    TGameInfo tricky = ExampleRequest();
    // A plain search for "-id" would find this player name. The decoder has to tell keys from
    // values by their place in the text.
    tricky.Players = "-id";
    tricky.Warp = "c0ffee";
    EXPECT_EQ(DecodeOpenSeat(EncodeGameRequest(tricky)), TOpenSeat{});
    // An advert has an id too, but a seat is read from a game request alone.
    EXPECT_EQ(DecodeOpenSeat("krGAd: -id c0ffee"), TOpenSeat{});
}

// Older programs sort notices by how they start, and decode requests, profiles and answers: every
// new text must leave all of them alone, and an invitation with an id must read as it always did.
TEST(OpenGameTexts, TodaysDecodersReadThemAsBefore)
{
    const std::string texts[] = {
        *EncodeGameAdvert(ExampleAdvert(), 1000),
        EncodeGameEnd({"7f3a9c", TGameEndWhy::Quit}),
        EncodeGameWho(),
        EncodeGameJoin("7f3a9c"),
        EncodeGameNo({"7f3a9c", TSeatRefusal::Full}),
    };
    for (const std::string& text : texts) {
        // None of the new markers may begin with an existing one, or a program sorting by prefix
        // would take the text for the older kind.
        for (const std::string_view start : {TokGameRequest, TokInfoLookup, TokInfoRequest, TokGameAnswer})
            EXPECT_FALSE(text.starts_with(start)) << text;
        // The targets are made anew for each text, so one that still equals a default object shows
        // that the decoder stored nothing in it.
        TGameInfo request;
        DecodeGameRequest(text, request);
        EXPECT_EQ(request, TGameInfo{}) << text;
        TPlayerInfo profile;
        DecodePlayerInfo(text, profile);
        EXPECT_EQ(profile, TPlayerInfo{}) << text;
        EXPECT_EQ(DecodeGameAnswer(text).Kind, TGameAnswerKind::Unknown) << text;
        EXPECT_EQ(DecodeOpenSeat(text), TOpenSeat{}) << text;
    }
    TGameInfo withId, without;
    DecodeGameRequest(EncodeGameRequest(ExampleRequest(), TOpenSeat{"7f3a9c", 4}), withId);
    DecodeGameRequest(EncodeGameRequest(ExampleRequest()), without);
    EXPECT_EQ(withId, without);
    // Two requests that both failed to decode would also be equal, so this makes sure that
    // something was really read.
    EXPECT_EQ(withId.Players, "alice");
}

} // namespace
