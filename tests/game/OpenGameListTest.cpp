// The list of open games as a store, and what each row says about joining it from here.
#include "game/OpenGameList.h"
#include "game/OpenGameStatus.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace std::chrono_literals;
using Clock = OpenGameList::Clock;
// Times are handed to the list as offsets from this fixed point, so expiry can be checked to the
// second without any waiting.
const Clock::time_point t0 = Clock::time_point{} + 1000h;

// The baseline game: one of three seats taken, with IWAD name, checksums and version equal to what
// Local reports below. A row built on it therefore comes out Open, and a case needs to change just
// the one thing it is about. Changing a value here without its counterpart in Local turns
// unrelated cases Incompatible or OtherVersion. The ttl counts in seconds.
TGameAdvert Advert(const std::string& id, int ttl = 660)
{
    TGameAdvert a;
    a.Id = id;
    a.Joined = 1;
    a.Wanted = 3;
    a.IWAD = "freedoom2.wad";
    a.IWADChecksum = "ISUM";
    a.ExeChecksum = "ESUM";
    a.Version = "Chocolate Doom 3.0.0";
    a.HostAddr = "192.0.2.7";
    a.HostPort = "2342";
    a.Ttl = ttl;
    return a;
}

std::vector<std::string> Hosts(const OpenGameList& list)
{
    std::vector<std::string> out;
    for (const OpenGame& g : list.games())
        out.push_back(g.lan() ? g.key() : g.host + "/" + g.advert.Id);
    return out;
}

TEST(OpenGameList, RowsFollowTheLobby)
{
    OpenGameList list;
    EXPECT_TRUE(list.advertised("alice", Advert("00000a"), t0));
    EXPECT_TRUE(list.advertised("bob", Advert("00000b", 60), t0));
    EXPECT_TRUE(list.advertised("carol", Advert("00000c"), t0));
    // An advert without a nickname is refused and leaves no row, as the first expected rows below
    // confirm.
    EXPECT_FALSE(list.advertised("", Advert("00000d"), t0));

    // One action, the value it must return, and the complete list afterwards. A false return goes
    // with unchanged rows.
    struct Step {
        std::function<bool(OpenGameList&)> act;
        bool changes;
        std::vector<std::string> rows;
    };
    // The steps share one list and build on each other, so their order matters. Nicknames match
    // whatever their case, yet the row takes the spelling of the latest advert: ALICE replaces
    // alice in place, and Alice can still end it.
    const Step steps[] = {
        // Another id from the same host replaces its game; a withdrawal of an old id does nothing.
        {[](OpenGameList& l) { return l.advertised("ALICE", Advert("0000aa"), t0 + 1s); },
         true,
         {"ALICE/0000aa", "bob/00000b", "carol/00000c"}},
        {[](OpenGameList& l) { return l.ended("alice", "00000a"); },
         false,
         {"ALICE/0000aa", "bob/00000b", "carol/00000c"}},
        {[](OpenGameList& l) { return l.ended("Alice", "0000aa"); }, true, {"bob/00000b", "carol/00000c"}},
        // A nickname change moves the row; one onto a nickname that advertised takes that one's place.
        {[](OpenGameList& l) { return l.renamed("carol", "dave"); }, true, {"bob/00000b", "dave/00000c"}},
        {[](OpenGameList& l) { return l.renamed("dave", "bob"); }, true, {"bob/00000c"}},
        {[](OpenGameList& l) { return l.renamed("nobody", "x"); }, false, {"bob/00000c"}},
        {[](OpenGameList& l) { return l.hostLeft("BOB"); }, true, {}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.act(list), s.changes);
        EXPECT_EQ(Hosts(list), s.rows);
    }
}

TEST(OpenGameList, AdvertsExpireAfterTheirTimeToLive)
{
    OpenGameList list;
    list.advertised("alice", Advert("00000a", 30), t0);
    list.advertised("bob", Advert("00000b", 600), t0);
    // The earliest expiry over all rows: alice is due at 30 s, bob at 600 s.
    EXPECT_EQ(list.nextExpiry(), t0 + 30s);
    EXPECT_FALSE(list.expire(t0 + 29s));
    // A fresh advert starts its time again.
    list.advertised("alice", Advert("00000a", 30), t0 + 20s);
    // The refresh at 20 s moved alice's end to 20 + 30 = 50 s. At 49 s she stays, and at exactly
    // 50 s she goes, so the moment of expiry itself already counts as expired.
    EXPECT_FALSE(list.expire(t0 + 49s));
    EXPECT_TRUE(list.expire(t0 + 50s));
    EXPECT_EQ(Hosts(list), std::vector<std::string>{"bob/00000b"});
    EXPECT_EQ(list.nextExpiry(), t0 + 600s);

    // However many nicknames advertise, the list stays bounded.
    for (std::size_t i = 0; i < OpenGameList::kMaxRows + 20; ++i)
        list.advertised("n" + std::to_string(i), Advert("00000c"), t0);
    // Twenty more nicknames than the limit advertise while bob still holds a row, and the size
    // ends exactly at the limit. Which rows give way is left open here.
    EXPECT_EQ(list.games().size(), OpenGameList::kMaxRows);
}

TEST(OpenGameList, NetworkRowsLiveUntilTwoSearchesMissThem)
{
    OpenGameList list;
    const TQueryReply reply{"Chocolate Doom 3.0.0", 0, 1, 4, 2, 1, "LAN party", {"CHOCOLATE_DOOM_0"}};
    EXPECT_TRUE(list.lanAnswered("10.0.0.2", 2342, reply, 300us, t0));
    EXPECT_TRUE(list.lanAnswered("10.0.0.3", 2399, reply, 300us, t0));
    // Port 0 is turned down and adds no row, so the count below is two network rows plus alice.
    EXPECT_FALSE(list.lanAnswered("10.0.0.4", 0, reply, 300us, t0));
    list.advertised("alice", Advert("00000a"), t0);
    list.lanSearchEnded({"10.0.0.2:2342"});
    EXPECT_EQ(list.games().size(), 3u);
    list.lanSearchEnded({"10.0.0.2:2342"});
    EXPECT_EQ(Hosts(list), (std::vector<std::string>{"10.0.0.2:2342", "alice/00000a"}));
    // Leaving the lobby's rows behind must not cost the network ones, which come from another
    // source.
    list.clearLobby();
    EXPECT_EQ(Hosts(list), std::vector<std::string>{"10.0.0.2:2342"});
}

// The player's own side of the comparison: which IWADs and PWADs are here, by name and checksum.
// By default it has the one IWAD that Advert names and no PWADs.
struct Local {
    std::map<std::string, std::string> iwads{{"freedoom2.wad", "ISUM"}};
    std::map<std::string, std::string> pwads;
    // The lambdas hold a pointer to this object and read its maps when called, so the Local must
    // outlive the returned value. A temporary, as in Local{}.files(), is good just until the end
    // of the full expression it stands in.
    LocalGameFiles files() const
    {
        LocalGameFiles f;
        // An unknown name gives nullopt rather than an empty checksum, which keeps a missing file
        // apart from a differing one: IwadMissing in one case, Incompatible in the other.
        f.iwadChecksum = [this](const std::string& n) -> std::optional<std::string> {
            const auto it = iwads.find(n);
            return it == iwads.end() ? std::nullopt : std::optional(it->second);
        };
        f.pwadChecksum = [this](const std::string& n) -> std::optional<std::string> {
            const auto it = pwads.find(n);
            return it == pwads.end() ? std::nullopt : std::optional(it->second);
        };
        // A server's answer gives mode and mission but no file name, so the IWAD is looked up from
        // those two. Just the Doom 2 pair finds one here, and only while that file is in the map.
        f.iwadFor = [this](const TQueryReply& r) -> std::optional<std::string> {
            if (r.Mode == kModeCommercial && r.Mission == kMissionDoom2 && iwads.contains("freedoom2.wad"))
                return "freedoom2.wad";
            return std::nullopt;
        };
        f.exeChecksum = "ESUM";
        f.version = "Chocolate Doom 3.0.0";
        return f;
    }
};

TEST(OpenGameStatus, EachRowSaysWhetherItCanBeJoinedFromHere)
{
    // The answer of a server that really runs the advertised game: still waiting (State 0), and
    // with the advert's id in its description. The case that replaces the description is taken for
    // another game and ends up Unreachable.
    const TQueryReply waiting{
        "Chocolate Doom 3.0.0", 0, 2, 4, kModeCommercial, kMissionDoom2, "Kestrune game 00000a",
        {"CHOCOLATE_DOOM_0"}};
    // Builds the row by hand instead of through OpenGameList. The change runs last, so it can
    // override any field or attach a probe.
    const auto lobby = [&](std::function<void(OpenGame&)> change) {
        OpenGame g;
        g.host = "alice";
        g.advert = Advert("00000a");
        g.address = "192.0.2.7";
        g.port = 2342;
        change(g);
        return g;
    };
    // Turns a change to the answer into a change to the row, for use inside lobby(). The inner
    // lambda captures by copy because it outlives the parameter, and each call starts from a fresh
    // copy of the waiting answer, so cases cannot affect each other.
    const auto answered = [&](std::function<void(TQueryReply&)> change) {
        return [=](OpenGame& g) {
            TQueryReply r = waiting;
            change(r);
            g.probe = OpenGameProbe{r, 40ms, t0};
        };
    };
    // Generic, so it serves both as a change to a row and as a change to an answer.
    const auto none = [](auto&) {};
    // Status and playable are checked separately because neither follows from the other: Full is
    // playable in one case and not in another.
    struct Case {
        const char* what;
        OpenGame game;
        Local local;
        bool pinging;
        OpenGameStatus status;
        bool playable;
    };
    Local noIwad;
    noIwad.iwads.clear();
    Local otherIwad;
    otherIwad.iwads["freedoom2.wad"] = "OTHER";
    Local withPwad;
    withPwad.pwads["av.wad"] = "PSUM";
    // The sum is what the advert claims for av.wad; withPwad has it as PSUM. Equal gives Open,
    // XSUM gives Incompatible, and an empty sum means there is nothing to compare, so the name
    // alone is enough.
    const auto withAv = [](std::string sum) {
        return [=](OpenGame& g) {
            g.advert.PWADs = {{"av.wad", sum}};
            g.advert.PWADCount = 1;
        };
    };
    const Case cases[] = {
        {"advert only", lobby(none), {}, false, OpenGameStatus::Open, true},
        {"answering", lobby(answered(none)), {}, true, OpenGameStatus::Open, true},
        {"advert says full",
         lobby([](OpenGame& g) { g.advert.State = TAdvertState::Full; }),
         {},
         false,
         OpenGameStatus::Full,
         true},
        {"server counts the seats taken",
         lobby(answered([](TQueryReply& r) { r.Players = 3; })),
         {},
         true,
         OpenGameStatus::Full,
         true},
        {"launched",
         lobby(answered([](TQueryReply& r) { r.State = 1; })),
         {},
         true,
         OpenGameStatus::Started,
         true},
        {"no answer",
         lobby([](OpenGame& g) {
             // A probe with neither reply nor ping records a query that went unanswered. That
             // differs from a row with no probe at all, which is still Open in the first case.
             g.probe = OpenGameProbe{std::nullopt, std::nullopt, t0};
         }),
         {},
         true,
         OpenGameStatus::Unreachable,
         false},
        {"no answer, not pinging",
         lobby([](OpenGame& g) {
             // The same failed probe, but with pinging off it is not held against the game.
             g.probe = OpenGameProbe{std::nullopt, std::nullopt, t0};
         }),
         {},
         false,
         OpenGameStatus::Open,
         true},
        {"another game at the address",
         lobby(answered([](TQueryReply& r) { r.Description = "Unnamed server"; })),
         {},
         true,
         OpenGameStatus::Unreachable,
         false},
        {"old protocol",
         lobby(answered([](TQueryReply& r) { r.Protocols.clear(); })),
         {},
         true,
         OpenGameStatus::Incompatible,
         false},
        {"plays another IWAD",
         lobby(answered([](TQueryReply& r) {
             r.Mode = kModeRetail;
             r.Mission = 0;
         })),
         {},
         true,
         OpenGameStatus::Incompatible,
         false},
        {"another executable",
         lobby([](OpenGame& g) { g.advert.ExeChecksum = "OTHER"; }),
         {},
         false,
         OpenGameStatus::Incompatible,
         false},
        {"IWAD differs", lobby(none), otherIwad, false, OpenGameStatus::Incompatible, false},
        {"IWAD missing", lobby(none), noIwad, false, OpenGameStatus::IwadMissing, false},
        {"a path for an IWAD",
         lobby([](OpenGame& g) { g.advert.IWAD = "../../etc/passwd"; }),
         {},
         false,
         OpenGameStatus::Incompatible,
         false},
        {"PWAD missing", lobby(withAv("PSUM")), {}, false, OpenGameStatus::NeedsDownload, true},
        {"PWAD here", lobby(withAv("PSUM")), withPwad, false, OpenGameStatus::Open, true},
        {"PWAD differs", lobby(withAv("XSUM")), withPwad, false, OpenGameStatus::Incompatible, false},
        {"PWAD named without checksum", lobby(withAv("")), withPwad, false, OpenGameStatus::Open, true},
        {"other version",
         lobby(answered([](TQueryReply& r) { r.Version = "Chocolate Doom 3.1.1"; })),
         {},
         true,
         OpenGameStatus::OtherVersion,
         true},
        {"full and incompatible",
         lobby([](OpenGame& g) {
             // Full is the status shown, but the executable mismatch still makes the row
             // unplayable. Code that decides on joining must ask playable() and not the status.
             g.advert.State = TAdvertState::Full;
             g.advert.ExeChecksum = "OTHER";
         }),
         {},
         false,
         OpenGameStatus::Full,
         false},
    };
    for (const Case& c : cases) {
        const OpenGameAssessment a = AssessOpenGame(c.game, c.local.files(), c.pinging);
        // Compared as texts so that a failure prints readable words.
        EXPECT_EQ(StatusText(a.status), StatusText(c.status)) << c.what;
        EXPECT_EQ(a.playable(), c.playable) << c.what;
        // A row that cannot simply be joined says why.
        const bool plain = a.status == OpenGameStatus::Open || a.status == OpenGameStatus::Full ||
                           a.status == OpenGameStatus::Started;
        EXPECT_TRUE(plain || !a.notes.empty()) << c.what;
    }
}

// The seats and the state come from whichever told last: an advert after a query, or a query after
// an advert.
TEST(OpenGameStatus, TheNewerOfAdvertAndAnswerTellsTheSeats)
{
    OpenGameList list;
    const TQueryReply two{
        "Chocolate Doom 3.0.0", 0, 2, 4, kModeCommercial, kMissionDoom2, "Kestrune game 00000a",
        {"CHOCOLATE_DOOM_0"}};
    TGameAdvert advert = Advert("00000a");
    list.advertised("alice", advert, t0);
    list.probed("alice", OpenGameProbe{two, 1ms, t0 + 1s});
    // Two players come from the newer answer, but the three seats stay the advert's wanted number,
    // not the server's limit of four.
    EXPECT_EQ(SeatsOf(list.games()[0]), (std::pair{2, 3}));
    advert.Joined = 3;
    list.advertised("alice", advert, t0 + 2s);
    // The advert is now one second newer than the answer, so its three joined players win over the
    // server's two.
    EXPECT_EQ(SeatsOf(list.games()[0]), (std::pair{3, 3}));
    TQueryReply started = two;
    // State 1 counted as launched in the table above; 2 does as well.
    started.State = 2;
    list.probed("alice", OpenGameProbe{started, 1ms, t0 + 3s});
    EXPECT_EQ(AssessOpenGame(list.games()[0], Local{}.files(), true).status, OpenGameStatus::Started);
}

TEST(OpenGameStatus, NetworkRowsAreJoinedWithAnIwadThatFitsTheirGame)
{
    OpenGameList list;
    TQueryReply reply{"Chocolate Doom 3.0.0", 0, 1, 4, kModeCommercial, kMissionDoom2, "LAN",
                      {"CHOCOLATE_DOOM_0"}};
    list.lanAnswered("10.0.0.2", 2342, reply, 500us, t0);
    OpenGameAssessment a = AssessOpenGame(list.games()[0], Local{}.files(), true);
    EXPECT_EQ(a.status, OpenGameStatus::Open);
    // A network row has no advert to name its IWAD, so the assessment hands back the one found
    // through iwadFor. Its seats, 1 of 4, likewise come straight from the answer.
    EXPECT_EQ(a.iwad, "freedoom2.wad");
    EXPECT_TRUE(a.approximatePing);
    EXPECT_EQ(SeatsOf(list.games()[0]), (std::pair{1, 4}));

    reply.Mode = kModeRetail;
    reply.Mission = kMissionDoom;
    // Same address and port, hence the same key: the new answer takes the place of the old one,
    // and the first row is still the one to assess.
    list.lanAnswered("10.0.0.2", 2342, reply, 500us, t0);
    a = AssessOpenGame(list.games()[0], Local{}.files(), true);
    EXPECT_EQ(a.status, OpenGameStatus::IwadMissing);
    EXPECT_FALSE(a.iwad);

    // Nobody has joined it yet: Doom's four seats, not the eight the empty server names.
    reply = {"Chocolate Doom 3.0.0", 0, 0, 8, kModeUnknown, 0, "Unnamed server", {"CHOCOLATE_DOOM_0"}};
    list.lanAnswered("10.0.0.2", 2342, reply, 500us, t0);
    EXPECT_EQ(SeatsOf(list.games()[0]), (std::pair{0, 4}));
}

} // namespace
