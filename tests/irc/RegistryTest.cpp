// The channel registry, alone and as the server lines feed it.
#include "EventLog.h"
#include "support/TestLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {
using Users = std::vector<TUser>;

// An engine past registration with bob on #room, for tests that feed server lines and look at the
// registry. The link comes first because the engine holds a reference to it.
struct Registered {
    TestLink link;
    TVortex irc{link};
    Registered()
    {
        link.completeRegistration(irc, "bob");
        // The own join creates the channel entry but puts nobody in its user list. Names arrive
        // with a 353 line, so tests that need bob as a user have to list him.
        feed(":bob!~b@h JOIN :#room");
    }
    void feed(const std::string& line) { link.receive(line + "\r\n"); }
    // Valid while #room is registered, because the result of Find is dereferenced unchecked. Tests
    // that remove the channel look at Count afterwards. It looks the channel up on each call, so a
    // rejoin leaves no stale reference.
    TChannels& room() { return *irc.Channels.Find("#room"); }
};

TEST(Registry, NamesAreOrderedByRankThenNickIgnoringCase)
{
    TChannels c;
    c.AddNames("plain @op +voice Abe,@Zed");
    // Ops come first, then voiced users, then the rest. Within a rank case is ignored, so "op"
    // stands before "Zed" although a capital Z has the lower character code.
    EXPECT_EQ(c.Users,
              (Users{{"op", true, false}, {"Zed", true, false}, {"voice", false, true}, {"Abe"}, {"plain"}}));
    // "+Abe" changes the rank of the record already there, which moves it from the plain users to
    // the voiced ones, ahead of "voice".
    c.AddNames("plain +Abe");
    EXPECT_EQ(c.Users, (Users{{"op", true, false},
                              {"Zed", true, false},
                              {"Abe", false, true},
                              {"voice", false, true},
                              {"plain"}}))
        << "a repeated name takes its new marks instead of a second record";
    c.RemoveUser("@plain");
    EXPECT_EQ(c.Users.size(), 4u) << "that nick goes, its mark dropped first";
    c.AddUser("");
    EXPECT_EQ(c.Users.size(), 4u);
}

TEST(Registry, RenameAndModeDoNotResortButTheNextAdditionDoes)
{
    TChannels c;
    c.AddNames("a b c");
    // The list now reads z, b, c. Leaving it unsorted keeps positions stable until something is
    // added.
    c.RenameUser("a", "z");
    EXPECT_EQ(c.Users.front().Nick, "z");
    c.SetUserMode("C", 'o', true);
    EXPECT_TRUE(c.Users.back().IsOp) << "mode letters match the nick ignoring case";
    // Only o and v change a user's marks, so any other letter leaves the record as it was.
    c.SetUserMode("b", 'k', true);
    EXPECT_EQ(c.Users[1], (TUser{"b"}));
    // The addition sorts the whole list and not just the new name: c leads as op, and z finally
    // moves to the end.
    c.AddUser("d");
    EXPECT_EQ(c.Users, (Users{{"c", true, false}, {"b"}, {"d"}, {"z"}}));
    c.RenameUser("b", "y");
    // The rename had left c, y, d, z. No name is added here, and still the list comes out in
    // order.
    c.AddNames(" , ");
    EXPECT_EQ(c.Users, (Users{{"c", true, false}, {"d"}, {"y"}, {"z"}})) << "a list of no names sorts too";
    c.RenameUser("d", "x");
    c.AddUser("");
    EXPECT_EQ(c.Users, (Users{{"c", true, false}, {"x"}, {"y"}, {"z"}})) << "so does an empty name";
    // Unlike SetUserMode, which found c under "C", this lookup compares the nickname letter by
    // letter.
    EXPECT_FALSE(c.HasUser("B")) << "HasUser is exact";
}

// The registry's rules written the slow, obvious way: append (unless present), stable sort after each
// addition, scan.
struct PlainUserList {
    Users users;
    // The lower number sorts first. Someone with both marks counts as op.
    static int rank(const TUser& u) { return u.IsOp ? 1 : (u.IsVoice ? 2 : 3); }
    static std::string upper(std::string s)
    {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
    // The mark is taken off before the nickname is compared, so "@a" and "a" are the same user. If
    // that user is present the old marks stay, whereas AddNames would replace them. The nickname
    // must not be empty, because this model would store it.
    void add(std::string name)
    {
        TUser u;
        if (!name.empty() && (name[0] == '@' || name[0] == '+')) {
            (name[0] == '@' ? u.IsOp : u.IsVoice) = true;
            name.erase(0, 1);
        }
        u.Nick = name;
        // A join of someone already there adds nobody; the list is put in order all the same.
        if (!has(name)) users.push_back(u);
        // The sort has to be stable. "a" and "A" compare as equal, and the one that came first
        // must stay first to match the registry.
        std::stable_sort(users.begin(), users.end(), [](const TUser& a, const TUser& b) {
            return rank(a) != rank(b) ? rank(a) < rank(b) : upper(a.Nick) < upper(b.Nick);
        });
    }
    bool has(const std::string& nick) const
    {
        return std::any_of(users.begin(), users.end(), [&](const TUser& u) { return u.Nick == nick; });
    }
    void remove(std::string nick)
    {
        if (!nick.empty() && (nick[0] == '@' || nick[0] == '+')) nick.erase(0, 1);
        // Removes each record with that exact nickname. There can be two, since renaming b to a
        // does not check whether a is already present.
        std::erase_if(users, [&](const TUser& u) { return u.Nick == nick; });
    }
    // Changes the first exact match and leaves it in place, so the list may be out of order until
    // the next addition.
    void rename(const std::string& from, const std::string& to)
    {
        for (auto& u : users)
            if (u.Nick == from) {
                u.Nick = to;
                return;
            }
    }
    // The first match ignoring case takes the mode. With "a" and "A" both present and equal in
    // rank, a mode for "A" may therefore land on "a".
    void mode(const std::string& nick, char letter, bool on)
    {
        if (letter != 'o' && letter != 'v') return;
        for (auto& u : users)
            if (upper(u.Nick) == upper(nick)) {
                (letter == 'o' ? u.IsOp : u.IsVoice) = on;
                return;
            }
    }
};

TEST(Registry, AgreesWithAPlainSortedListOverRandomOperations)
{
    // Few nicknames that differ in case or repeat, so ties, duplicates and moves back and forth happen.
    const std::vector<std::string> nicks = {"a", "A", "b", "B", "ab", "aB", "zed", "Zed", "q", "q_"};
    // The empty mark is listed twice, so half of the names come without one.
    const std::string marks[] = {"", "", "@", "+"};
    // A fixed seed repeats the same operations on each run with the same standard library, so a
    // reported round and step can be reached again.
    std::mt19937 rng(20261222);
    // Gives 0 to n - 1, as the distribution includes both ends. n must be at least 1, because 0 -
    // 1 would wrap round to a huge bound.
    const auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int round = 0; round < 40; ++round) {
        TChannels c;
        PlainUserList plain;
        for (int step = 0; step < 300; ++step) {
            const std::string nick = nicks[pick(nicks.size())];
            // Of six equally likely numbers, two add, one removes, one renames and the remaining
            // two set a mode.
            switch (pick(6)) {
            case 0:
            case 1: {
                const std::string name = marks[pick(4)] + nick;
                c.AddUser(name);
                plain.add(name);
                break;
            }
            case 2: {
                const std::string name = marks[pick(4)] + nick;
                c.RemoveUser(name);
                plain.remove(name);
                break;
            }
            case 3: {
                const std::string to = nicks[pick(nicks.size())];
                c.RenameUser(nick, to);
                plain.rename(nick, to);
                break;
            }
            default: {
                // The k is there to check that a letter without meaning for users changes nothing.
                const char letter = "ovk"[pick(3)];
                const bool on = pick(2) == 0;
                c.SetUserMode(nick, letter, on);
                plain.mode(nick, letter, on);
                break;
            }
            }
            // Comparing after each step names the first operation that differs. The test stops
            // there, because later differences would merely follow from it.
            ASSERT_EQ(c.Users, plain.users) << "round " << round << " step " << step;
            ASSERT_EQ(c.HasUser(nick), plain.has(nick)) << "round " << round << " step " << step;
        }
    }
}

TEST(Registry, ListLooksUpIgnoringCaseAndNumbersEntries)
{
    TChannelList list;
    list.Add("#One");
    list.Add("#two");
    EXPECT_EQ(list.IndexOf("#ONE"), 0);
    // Index counts from 1 while positions count from 0, so the entry at position 1 carries 2.
    EXPECT_EQ(list.Objects(1).Index, 2);
    EXPECT_EQ(list.Find("#nope"), nullptr);
    list.Delete(0);
    EXPECT_EQ(list.Strings(0), "#two");
    // A position outside the list is ignored, so the remaining entry survives.
    list.Delete(-1);
    EXPECT_EQ(list.Count(), 1);
}

TEST(Registry, HighestMarkOnlyKeepsTheFirstMarkOfEachName)
{
    const struct {
        const char* names;
        const char* shown;
    } cases[] = {
        {"@+op +voice plain", "@op +voice plain"},
        {"~&@%+all", "~all"},
        {"@+a,+@b,c", "@a,+b,c"}, // commas separate as spaces do
        {"a@b c+d", "a@b c+d"},   // a mark inside a name is part of it
        {"@+", "@"},              // a name of marks only keeps its first
        {"  @@a  ", "  @a  "},    // empty names and the separators stay as they are
        {"", ""},
        {"!@x", "!@x"}, // not a mark of this server
    };
    // The mark kept is the first one written and not the one of highest rank: "@+a,+@b,c" gives
    // "@a,+b,c", although @ outranks + in the second name too.
    for (const auto& c : cases)
        EXPECT_EQ(HighestMarkOnly(c.names, TChannels::DefaultPrefixSymbols), c.shown) << c.names;
    EXPECT_EQ(HighestMarkOnly("!@x *y", "!*"), "!@x *y") << "the server's own marks";
    // The second argument decides what counts as a mark. With "!*" both leading characters are
    // marks and the first is kept, while under the default set "!@x" stayed whole.
    EXPECT_EQ(HighestMarkOnly("!*x", "!*"), "!x");
}

TEST(RegistryFeed, NamesListGivesFlaggedUsersInOrder)
{
    Registered r;
    r.feed(":srv 353 bob = #room :plain +voice @op");
    EXPECT_EQ(r.room().Users, (Users{{"op", true, false}, {"voice", false, true}, {"plain"}}));
    r.feed(":srv 353 bob = #room :plain +voice @op");
    EXPECT_EQ(r.room().Users.size(), 3u) << "a listing asked for again leaves one record per user";
}

TEST(RegistryFeed, ModeOpAndVoiceKeyAndLimit)
{
    Registered r;
    r.feed(":srv 353 bob = #room :alice bob");
    // Parameters are handed to the letters in order: o takes alice and v takes bob.
    r.feed(":op!~o@h MODE #room +ov alice bob");
    EXPECT_EQ(r.room().Users, (Users{{"alice", true, false}, {"bob", false, true}}));
    r.feed(":op!~o@h MODE #room -o alice");
    EXPECT_FALSE(r.room().Users[0].IsOp);
    r.feed(":op!~o@h MODE #room +k sesame");
    EXPECT_EQ(r.room().Key, "sesame");
    r.feed(":op!~o@h MODE #room -k sesame");
    EXPECT_EQ(r.room().Key, "");
    r.feed(":op!~o@h MODE #room +lk 12 door");
    EXPECT_EQ(r.room().Limit, 12);
    EXPECT_EQ(r.room().Key, "door");
    r.feed(":op!~o@h MODE #room +l many");
    EXPECT_EQ(r.room().Limit, 12) << "a limit that is no number changes nothing";
    r.feed(":op!~o@h MODE #room -l");
    EXPECT_EQ(r.room().Limit, 12) << "a lone mode string is the trailing text, not the mode string";
    // Removing a limit takes no parameter, so door goes to the k and not to the l.
    r.feed(":op!~o@h MODE #room -lk door");
    EXPECT_EQ(r.room().Limit, 0);
    EXPECT_EQ(r.room().Key, "");
    // A mode for a channel that is not registered must not create an entry.
    r.feed(":op!~o@h MODE #elsewhere +k x");
    EXPECT_EQ(r.irc.Channels.Count(), 1);
}

TEST(RegistryFeed, JoinMatchesExactlyButPartIgnoresCase)
{
    Registered r;
    r.feed(":carol!~c@h JOIN :#ROOM");
    EXPECT_FALSE(r.room().HasUser("carol"));
    r.feed(":carol!~c@h JOIN :#room");
    EXPECT_TRUE(r.room().HasUser("carol"));
    r.feed(":carol!~c@h PART #ROOM :bye");
    EXPECT_FALSE(r.room().HasUser("carol"));
}

TEST(RegistryFeed, QuitLeavesEveryChannelAndOwnQuitEmptiesAll)
{
    Registered r;
    r.feed(":bob!~b@h JOIN :#two");
    r.feed(":srv 353 bob = #room :carol dave");
    r.feed(":srv 353 bob = #two :@carol");
    // A QUIT names no channel, so the user has to be taken out of each channel in the registry.
    r.feed(":carol!~c@h QUIT :gone");
    EXPECT_FALSE(r.room().HasUser("carol"));
    EXPECT_FALSE(r.irc.Channels.Find("#two")->HasUser("carol"));
    EXPECT_TRUE(r.room().HasUser("dave"));
    r.feed(":dave!~d@h NICK :dan");
    EXPECT_TRUE(r.room().HasUser("dan"));
    r.feed(":bob!~b@h QUIT :bye");
    EXPECT_EQ(r.irc.Channels.Count(), 0);
}

TEST(RegistryFeed, TopicsAndKicks)
{
    Registered r;
    r.feed(":srv 332 bob #room :first");
    EXPECT_EQ(r.room().Topic, "first");
    // The nickname and the time are stored together as one text. A TOPIC line carries no time and
    // leaves the nickname alone, as checked below.
    r.feed(":srv 333 bob #room alice 1700000000");
    EXPECT_EQ(r.room().TopicSetBy, "alice 1700000000");
    r.feed(":carol!~c@h TOPIC #room :second");
    EXPECT_EQ(r.room().Topic, "second");
    EXPECT_EQ(r.room().TopicSetBy, "carol");
    r.feed(":srv 353 bob = #room :carol");
    r.feed(":op!~o@h KICK #room carol :out");
    EXPECT_FALSE(r.room().HasUser("carol"));
    // The own nickname is bob. It is recognised in another letter case, and being kicked removes
    // the whole channel and not just a user.
    r.feed(":op!~o@h KICK #room Bob :out");
    EXPECT_EQ(r.irc.Channels.Count(), 0);
}

TEST(RegistryFeed, ClosedNotificationLeavesTheRegistryToTheOwner)
{
    Registered r;
    r.link.closed();
    EXPECT_EQ(r.irc.Channels.Count(), 1);
}
} // namespace

namespace {
// Nothing in the registry grows with traffic: users who left leave no record, whatever way they came
// and went, and a channel joined again is one entry.
TEST(RegistryBounds, UsersWhoLeftLeaveNoRecord)
{
    Registered r;
    for (int i = 0; i < 20000; ++i) {
        // Each round uses a nickname of its own, so a record left behind would not be hidden by a
        // later round and would show in the final count.
        const std::string n = "u" + std::to_string(i);
        switch (i % 5) {
        case 0:
            r.feed(":" + n + "!~x@h JOIN :#room");
            r.feed(":" + n + "!~x@h PART #room :bye");
            break;
        case 1:
            r.feed(":" + n + "!~x@h JOIN :#room");
            r.feed(":" + n + "!~x@h NICK :" + n + "_renamed");
            // The quit comes under the new nickname, so it finds the record only if the rename
            // reached it.
            r.feed(":" + n + "_renamed!~x@h QUIT :gone");
            break;
        case 2:
            r.feed(":" + n + "!~x@h JOIN :#room");
            r.feed(":op!~o@h KICK #room " + n + " :out");
            break;
        case 3:
            // Listed twice (a NAMES asked for again), joined again, renamed, then quit: the record
            // that a second listing used to leave behind under the old nickname.
            r.feed(":srv 353 bob = #room :" + n);
            r.feed(":srv 353 bob = #room :+" + n);
            r.feed(":" + n + "!~x@h JOIN :#room");
            r.feed(":" + n + "!~x@h NICK :" + n + "x");
            r.feed(":" + n + "x!~x@h QUIT :gone");
            break;
        default:
            r.feed(":" + n + "!~x@h JOIN :#room");
            r.feed(":" + n + "!~x@h QUIT :gone");
            break;
        }
    }
    EXPECT_EQ(r.room().Users.size(), 0u);
    EXPECT_EQ(r.irc.Channels.Count(), 1);
}

TEST(RegistryBounds, AChannelJoinedAgainIsOneFreshEntry)
{
    Registered r;
    r.feed(":srv 353 bob = #room :alice carol");
    for (int i = 0; i < 100; ++i)
        r.feed(":bob!~b@h JOIN :#room");
    // A hundred further joins replace the entry in place. alice and carol go with the old list, so
    // users who left in the meantime cannot linger.
    EXPECT_EQ(r.irc.Channels.Count(), 1);
    EXPECT_EQ(r.room().Users.size(), 0u) << "its names list comes again with the join";
}
} // namespace
