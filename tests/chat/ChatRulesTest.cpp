// The chat tab's decisions without any window: input line, list rules, text at the edge.
#include "VectorNickStore.h"
#include "chat/ChatCommands.h"
#include "chat/ChatText.h"
#include "chat/NickRules.h"
#include "platform/TextBytes.h"

#include <gtest/gtest.h>

namespace {

using K = TChatActionKind;

TChatInputState Online(std::string nick = "alice")
{
    return {true, std::move(nick), {}};
}

// ---- the input line -------------------------------------------------------------------------------

struct InputCase {
    const char* typed;
    std::vector<TChatAction> expected;
};

const InputCase kInputCases[] = {
    {"/me waves   at   you", {{K::Act, "#Kestrune", "waves at you"}, {K::Show, {}, "* alice waves at you"}}},
    {"/me says \"hi  there\"",
     {{K::Act, "#Kestrune", "says hi  there"}, {K::Show, {}, "* alice says hi  there"}}},
    {"  two leading", {{K::Say, "#Kestrune", "  two leading"}, {K::Show, {}, "<alice>   two leading"}}},
    {"say \"it\"  twice ",
     {{K::Say, "#Kestrune", "say \"it\"  twice "}, {K::Show, {}, "<alice> say \"it\"  twice "}}},
    {"/msg bob", {}},
    {"/msg bob hello there", {{K::Say, "bob", "hello there"}}},
    {"/msg #Kestrune hi", {{K::Say, "#Kestrune", "hi"}}},
    {"/msg \"\" hi", {}},
    {"/memsg bob spanks", {{K::Act, "bob", "spanks"}}},
    {"/memsg bob", {}},
    {"/me", {}},
    {"/me \"\" x", {}},
    {"/clear", {{K::Clear, {}, {}}}},
    {"/clear all of it", {{K::Clear, {}, {}}}},
    {"/disconnect now", {{K::Quit, {}, {}}}},
    {"/connect", {{K::Connect, {}, {}}}},
    {"/ME waves", {}},
    {"/nosuch thing", {}},
    {"/helpme", {}},
    {"/iddqd", {{K::Show, {}, std::string(BanterCommands[0].line)}}},
    {"/idkfa extra words", {{K::Show, {}, std::string(BanterCommands[1].line)}}},
    {"/idclip", {{K::Show, {}, std::string(BanterCommands[2].line)}}},
    {"   ", {}},
    {"\"\" hello", {{K::Say, "#Kestrune", "\"\" hello"}, {K::Show, {}, "<alice> \"\" hello"}}},
    {"", {}},
    {"a\r\nQUIT :x", {{K::Say, "#Kestrune", "a  QUIT :x"}, {K::Show, {}, "<alice> a  QUIT :x"}}},
};

TEST(PlanInput, CommandsWhileConnected)
{
    for (const auto& c : kInputCases)
        EXPECT_EQ(PlanInput(c.typed, Online()), c.expected) << c.typed;
}

TEST(PlanInput, HelpListsEightLinesConnectedOrNot)
{
    for (bool connected : {false, true}) {
        const auto plan = PlanInput("/help", {connected, "alice", {}});
        ASSERT_EQ(plan.size(), HelpLines.size());
        for (std::size_t i = 0; i < plan.size(); ++i)
            EXPECT_EQ(plan[i], (TChatAction{K::Show, {}, std::string(HelpLines[i])}));
    }
    EXPECT_EQ(PlanInput("/help", Online()).front().text, "*** Kestrune internal command list:");
}

TEST(PlanInput, EverythingElseIsDroppedWhileDisconnected)
{
    for (const char* typed :
         {"hello", "/me waves", "/msg bob hi", "/clear", "/connect", "/disconnect", "/iddqd"})
        EXPECT_TRUE(PlanInput(typed, {false, "alice", {}}).empty()) << typed;
}

TEST(PlanInput, BanterIsNotInTheHelp)
{
    for (const auto& b : BanterCommands)
        for (auto line : HelpLines)
            EXPECT_EQ(std::string_view(line).find(b.word), std::string_view::npos);
}

// The relayed line (":" prefix " PRIVMSG " target " :" text) must stay within 510 bytes.
std::size_t Relayed(std::size_t prefix, const TChatAction& a)
{
    const std::size_t framing = a.kind == K::Act ? 9 : 0;
    return 1 + prefix + 9 + a.target.size() + 2 + framing + a.text.size();
}

bool ValidUtf8(const std::string& s)
{
    return !FromWire(s).contains(QChar(0xFFFD)) && ToBytes(FromWire(s)) == s;
}

TEST(PlanInput, LongUtf8LinesAreSplitAtCharacters)
{
    std::string typed;
    for (int i = 0; i < 255; ++i)
        typed += "\xE2\x82\xAC"; // 255 euro signs, 765 bytes
    struct Case {
        std::string input;
        K kind;
        std::string target;
        std::string body;
    };
    const Case cases[] = {
        {typed, K::Say, "#Kestrune", typed},
        {"/me " + typed, K::Act, "#Kestrune", typed},
        {"/msg bob " + typed, K::Say, "bob", typed},
        {"/memsg bob " + typed, K::Act, "bob", typed},
    };
    for (const auto& unknownPrefix : {true, false}) {
        TChatInputState st = Online();
        if (!unknownPrefix) st.ownUserHost = std::string(300, 'h'); // a long cloak leaves less room
        const std::size_t prefix = unknownPrefix ? UnknownPrefixBytes : 5 + 1 + 300;
        for (const auto& c : cases) {
            std::string joined;
            int sends = 0;
            for (const auto& a : PlanInput(c.input, st)) {
                if (a.kind == K::Show) continue;
                ++sends;
                EXPECT_EQ(a.kind, c.kind);
                EXPECT_EQ(a.target, c.target);
                EXPECT_LE(Relayed(prefix, a), RelayLimit) << c.input.substr(0, 12);
                EXPECT_TRUE(ValidUtf8(a.text));
                joined += a.text;
            }
            EXPECT_GE(sends, 2);
            EXPECT_EQ(joined, c.body);
        }
    }
}

TEST(PlanInput, EachPieceIsEchoedAsSent)
{
    const std::string typed(700, 'x');
    const auto plan = PlanInput(typed, Online());
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(plan[0].kind, K::Say);
    EXPECT_EQ(plan[1], (TChatAction{K::Show, {}, "<alice> " + plan[0].text}));
    EXPECT_EQ(plan[3], (TChatAction{K::Show, {}, "<alice> " + plan[2].text}));
    EXPECT_EQ(plan[0].text.size(), 510 - (1 + UnknownPrefixBytes + 9 + 9 + 2));
}

TEST(SplitAtCharacters, NeverCutsACharacter)
{
    EXPECT_EQ(SplitAtCharacters("", 10), std::vector<std::string>{""});
    EXPECT_EQ(SplitAtCharacters("abcdef", 4), (std::vector<std::string>{"abcd", "ef"}));
    // "é" is two bytes; a cut at 5 would fall inside the third one.
    EXPECT_EQ(SplitAtCharacters("\xC3\xA9\xC3\xA9\xC3\xA9", 5),
              (std::vector<std::string>{"\xC3\xA9\xC3\xA9", "\xC3\xA9"}));
}

TEST(JoinedFrom, SingleBlanksNoTrailingBlank)
{
    EXPECT_EQ(JoinedFrom({"/me", "a", "b c", "d"}, 1), "a b c d");
    EXPECT_EQ(JoinedFrom({"/msg", "bob", "x"}, 2), "x");
    EXPECT_EQ(JoinedFrom({"/me"}, 1), "");
}

// ---- text at the edge -----------------------------------------------------------------------------

TEST(StripNickPrefix, DropsOneMark)
{
    const std::pair<const char*, const char*> cases[] = {
        {"@alice", "alice"}, {"+bob", "bob"}, {"@+x", "+x"}, {"%half", "%half"}, {"", ""}, {"~own", "~own"}};
    for (auto [in, out] : cases) {
        EXPECT_EQ(StripNickPrefix(std::string(in)), out);
        EXPECT_EQ(StripNickPrefix(QString::fromLatin1(in)), QString::fromLatin1(out));
    }
}

// ---- the lists ------------------------------------------------------------------------------------

TEST(NickList, SortedIgnoringCaseWithMarks)
{
    VectorNickStore nicks;
    nicks.assign({"carol", "+bob", "@alice", "Dave", "bert"});
    EXPECT_EQ(nicks.entries, (QStringList{"+bob", "@alice", "bert", "carol", "Dave"}));
    nicks.insertSorted("Alf");
    nicks.insertSorted("dave"); // a join adds even when the nickname is listed
    EXPECT_EQ(nicks.entries, (QStringList{"+bob", "@alice", "Alf", "bert", "carol", "Dave", "dave"}));
}

TEST(ModeTable, MarksGivenAndTakenInPlace)
{
    struct Case {
        const char* parameter;
        const char* nick;
        QStringList after;
    };
    const QStringList before{"+bob", "@carol", "alice", "dave"};
    const Case cases[] = {
        {"+o", "dave", {"+bob", "@carol", "alice", "@dave"}},
        {"+o", "DAVE", {"+bob", "@carol", "alice", "@DAVE"}},
        {"+v", "alice", {"+bob", "@carol", "+alice", "dave"}},
        {"-o", "carol", {"+bob", "carol", "alice", "dave"}},
        {"-v", "bob", {"bob", "@carol", "alice", "dave"}},
        {"+o", "bob", before},   // a voiced user made operator keeps '+'
        {"-v", "carol", before}, // -v on an operator changes nothing
        {"+ov", "dave", before},
        {"+O", "dave", before},
        {"+o", "nobody", before},
        {"+b", "dave", before},
    };
    for (const auto& c : cases) {
        VectorNickStore nicks;
        nicks.entries = before;
        ApplyMode(nicks, c.parameter, c.nick);
        EXPECT_EQ(nicks.entries, c.after) << c.parameter << " " << c.nick;
    }
}

TEST(LeaveRule, MarkedEntryFirstThenBare)
{
    struct Case {
        const char* nick;
        QStringList nicksAfter;
        QStringList clientsAfter;
    };
    const Case cases[] = {
        {"alice", {"+bob", "alice", "carol"}, {"bob", "carol"}},
        {"BOB", {"@alice", "alice", "carol"}, {"alice", "carol"}},
        {"carol", {"@alice", "+bob", "alice"}, {"alice", "bob"}},
        {"zed", {"@alice", "+bob", "alice", "carol"}, {"alice", "bob", "carol"}},
    };
    for (const auto& c : cases) {
        VectorNickStore nicks, clients;
        nicks.entries = {"@alice", "+bob", "alice", "carol"};
        clients.entries = {"alice", "bob", "carol"};
        ApplyLeave(nicks, clients, c.nick);
        EXPECT_EQ(nicks.entries, c.nicksAfter) << c.nick;
        EXPECT_EQ(clients.entries, c.clientsAfter) << c.nick;
    }
}

TEST(NickChangeRule, KeepsMarkAndPlace)
{
    struct Case {
        const char* from;
        const char* to;
        QStringList nicksAfter;
        QStringList clientsAfter;
    };
    const Case cases[] = {
        {"bob", "robert", {"@alice", "+robert", "carol"}, {"robert", "carol"}},
        {"alice", "zoe", {"@zoe", "+bob", "carol"}, {"bob", "carol"}},
        {"carol", "aaron", {"@alice", "+bob", "aaron"}, {"bob", "aaron"}},
        {"ghost", "newbie", {"@alice", "+bob", "carol", "newbie"}, {"bob", "carol"}},
    };
    for (const auto& c : cases) {
        VectorNickStore nicks, clients;
        nicks.entries = {"@alice", "+bob", "carol"};
        clients.entries = {"bob", "carol"};
        ApplyNickChange(nicks, clients, c.from, c.to);
        EXPECT_EQ(nicks.entries, c.nicksAfter) << c.from;
        EXPECT_EQ(clients.entries, c.clientsAfter) << c.from;
    }
}

TEST(WhoRule, RealnameExactlyOursAndListed)
{
    struct Case {
        const char* nick;
        const char* name;
        bool added;
    };
    const Case cases[] = {
        {"carol", "Kestrune", true},     {"carol", "kestrune", false}, {"carol", "Kestrune2", false},
        {"alice", "Kestrune", true},     {"bob", "Kestrune", true},    {"me", "Kestrune", false},
        {"stranger", "Kestrune", false}, {"dave", "Kestrune", false}, // already a client
    };
    for (const auto& c : cases) {
        VectorNickStore nicks, clients;
        nicks.entries = {"@alice", "+bob", "carol", "dave", "me"};
        clients.entries = {"dave"};
        ApplyWho(nicks, clients, c.nick, c.name, "me");
        EXPECT_EQ(clients.contains(c.nick) && clients.count() == 2, c.added) << c.nick << " " << c.name;
    }
}

TEST(Counter, TotalAndBlueAtExactlyFour)
{
    EXPECT_EQ(CounterText(0), "1");
    EXPECT_EQ(CounterText(7), "8");
    for (int selected = 0; selected <= MaxSelectedClients; ++selected)
        EXPECT_EQ(CounterIsBlue(CounterText(selected)), selected == 3) << selected;
    EXPECT_FALSE(CounterIsBlue("x"));
}

TEST(NamesGatherer, ListingReplacesOnlyAtItsEnd)
{
    TNamesGatherer g;
    g.add("#Kestrune", "@alice,+bob,carol");
    g.add("#kestrune", "dave,erin");
    g.add("#other", "zed");
    EXPECT_EQ(g.finish("#Kestrune"), (QStringList{"@alice", "+bob", "carol", "dave", "erin"}));
    EXPECT_EQ(g.finish("#Kestrune"), std::nullopt); // a 366 without names changes nothing
    EXPECT_EQ(g.finish("#other"), QStringList{"zed"});
}

TEST(NickFallback, BackupOnceThenNumberedThenStop)
{
    struct Case {
        const char* nick;
        const char* alt;
        std::vector<std::string> tries;
    };
    const Case cases[] = {
        {"alice", "alice_", {"alice_", "alice_1", "alice_2", "alice_3"}},
        {"alice", "", {"alice1", "alice2", "alice3"}},
        {"alice", "alice", {"alice1", "alice2", "alice3"}},
    };
    for (const auto& c : cases) {
        TNickFallback f;
        f.reset(c.nick, c.alt);
        EXPECT_EQ(f.lastTried(), c.nick);
        std::vector<std::string> got;
        while (auto n = f.next()) {
            got.push_back(*n);
            EXPECT_EQ(f.lastTried(), *n);
        }
        EXPECT_EQ(got, c.tries) << c.nick << "/" << c.alt;
        EXPECT_EQ(f.next(), std::nullopt);
    }
}

} // namespace
