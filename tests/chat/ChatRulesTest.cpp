// The chat tab's decisions without any window: input line, list rules, text at the edge.
#include "VectorNickStore.h"
#include "chat/ChatCommands.h"
#include "chat/ChatMarks.h"
#include "chat/ChatText.h"
#include "chat/InputLine.h"
#include "chat/NickRules.h"
#include "platform/TextBytes.h"

#include <gtest/gtest.h>

namespace {

using K = TChatActionKind;

// Gives the planner a connected state with an empty own user@host, so length limits are worked out
// from UnknownPrefixBytes until a test fills in ownUserHost.
TChatInputState Online(std::string nick = "alice")
{
    return {true, std::move(nick), {}};
}

// ---- the input line -------------------------------------------------------------------------------

struct InputCase {
    // Kept as a plain C string, so a case cannot hold a NUL byte; it doubles as the failure
    // message that names the case.
    const char* typed;
    // The whole plan in order: what goes to the server, then the line shown for it. An empty list
    // means the input is dropped without a word.
    std::vector<TChatAction> expected;
};

// A slash command is cut into words at blanks, double quotes hold a word together, and the words
// are rejoined with single blanks; plain chat keeps its blanks and quotes as typed. Lobby lines
// and /me carry their own echo, while /msg and /memsg plan the send alone, even to the lobby. An
// empty quoted target or first word gives nothing. CR and LF each become a blank, so one input
// stays one line on the wire.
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
    // A word that is no command says so instead of vanishing (command words are matched exactly).
    {"/ME waves", {{K::Show, {}, "*** Unknown command: /ME (type /help)"}}},
    {"/nosuch thing", {{K::Show, {}, "*** Unknown command: /nosuch (type /help)"}}},
    {"/helpme", {{K::Show, {}, "*** Unknown command: /helpme (type /help)"}}},
    {"/", {{K::Show, {}, "*** Unknown command: / (type /help)"}}},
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

TEST(PlanInput, HelpListsItsLinesConnectedOrNot)
{
    // Help must answer the same in both states, so it has to be decided before the connection is
    // looked at.
    for (bool connected : {false, true}) {
        const auto plan = PlanInput("/help", {connected, "alice", {}});
        // Stops the test on a size mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(plan.size(), HelpLines.size());
        for (std::size_t i = 0; i < plan.size(); ++i)
            EXPECT_EQ(plan[i], (TChatAction{K::Show, {}, std::string(HelpLines[i])}));
    }
    // The loop compares the plan with the table itself and would follow any change there; these
    // two literals pin the wording that users see.
    EXPECT_EQ(PlanInput("/help", Online()).front().text, "*** Kestrune internal command list:");
    EXPECT_EQ(HelpLines[5], "/nick <newname> - changes your nickname, eg: /nick bob2");
}

TEST(PlanInput, WhileDisconnectedWhatNeedsAConnectionSaysSoAndStaysTyped)
{
    // The order matters: first the notice, then KeepInput, which leaves the typed text in the
    // input line so that it can be sent after connecting.
    const std::vector<TChatAction> notConnected = {{K::Show, {}, std::string(NotConnectedLine)},
                                                   {K::KeepInput, {}, {}}};
    // /iddqd belongs here although it only shows a line when online: the connection check comes
    // before the banter words. A line starting with a quote is chat, not a command, and so needs a
    // connection too.
    for (const char* typed : {"hello", "/me waves", "/msg bob hi", "/memsg bob x", "/nick bob2", "/iddqd",
                              "/disconnect", "\"\" hello"})
        EXPECT_EQ(PlanInput(typed, {false, "alice", {}}), notConnected) << typed;
    EXPECT_TRUE(PlanInput("   ", {false, "alice", {}}).empty()) << "blanks alone say nothing either way";
    // Local commands work without a connection.
    EXPECT_EQ(PlanInput("/clear", {false, "alice", {}}), (std::vector<TChatAction>{{K::Clear, {}, {}}}));
    EXPECT_EQ(PlanInput("/connect", {false, "alice", {}}), (std::vector<TChatAction>{{K::Connect, {}, {}}}));
    // While we come back after a drop, /disconnect stops that.
    EXPECT_EQ(PlanInput("/disconnect", {false, "alice", {}, true}),
              (std::vector<TChatAction>{{K::Quit, {}, {}}}));
}

// While the connection comes back by itself the Control menu offers Disconnect, not Connect: the line
// must not send the user looking for a menu item that is not there.
TEST(PlanInput, WhileReconnectingTheLineSaysItComesBackByItself)
{
    for (const char* typed : {"hello", "/me waves", "/msg bob hi", "/nick bob2"}) {
        // The fourth member, set here, is the sole difference from the disconnected state above;
        // it changes the notice but still keeps the input.
        const auto plan = PlanInput(typed, {false, "alice", {}, true});
        // Both entries are indexed below, so any other size has to end the test here.
        ASSERT_EQ(plan.size(), 2u) << typed;
        EXPECT_EQ(plan[0].kind, K::Show) << typed;
        // npos means the phrase is absent: the notice must not name the menu item, and the next
        // check wants the word that replaces that advice.
        EXPECT_EQ(plan[0].text.find("choose Connect"), std::string::npos) << plan[0].text;
        EXPECT_NE(plan[0].text.find("reconnecting"), std::string::npos) << plan[0].text;
        EXPECT_EQ(plan[1], (TChatAction{K::KeepInput, {}, {}})) << typed;
    }
}

// Just the first word after /nick counts, so "bob2   extra" asks for bob2. A missing or refused
// nickname sends nothing, explains why and keeps the input for correction; a command word in the
// wrong case is merely unknown and is not kept.
TEST(PlanInput, NickChangesOnlyToANicknameTheServerTakes)
{
    struct Case {
        const char* typed;
        // A refusal is two actions, Show then KeepInput; an accepted nickname is a single Nick
        // action with the name as target and no text.
        std::vector<TChatAction> expected;
    };
    const Case cases[] = {
        {"/nick bob2", {{K::Nick, "bob2", {}}}},
        {"/nick   bob2   extra", {{K::Nick, "bob2", {}}}},
        {"/nick", {{K::Show, {}, "*** Give the new nickname: /nick <newname>"}, {K::KeepInput, {}, {}}}},
        {"/nick 9lives",
         {{K::Show,
           {},
           "*** The nickname 9lives cannot be used: it must start with a letter or one of [ ] \\ ` _ ^ { | "
           "}."},
          {K::KeepInput, {}, {}}}},
        {"/nick \"two words\"",
         {{K::Show, {}, "*** The nickname two words cannot be used: it holds a blank."},
          {K::KeepInput, {}, {}}}},
        {"/NICK bob2", {{K::Show, {}, "*** Unknown command: /NICK (type /help)"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanInput(c.typed, Online()), c.expected) << c.typed;
}

TEST(PlanInput, AnUnknownCommandIsNamedConnectedOrNot)
{
    // The command word is checked before the connection, so a misspelt command is named as such
    // offline as well, and without a KeepInput.
    EXPECT_EQ(PlanInput("/join #other", {false, "alice", {}}),
              (std::vector<TChatAction>{{K::Show, {}, "*** Unknown command: /join (type /help)"}}));
}

// A long line breaks at the last blank before the limit, so no word arrives in two pieces.
TEST(SplitAtBlanks, BreaksAtTheLastBlankBeforeTheLimit)
{
    struct Case {
        std::string text;
        // Counted in bytes, not characters, since the limit it stands for is one of bytes on the
        // wire.
        std::size_t room;
        std::vector<std::string> pieces;
    };
    // A blank may sit exactly at index room, since it is dropped and takes no space: with "aaaa
    // bbbb" and room 4 the blank at index 4 gives "aaaa". With "ab  cd" and room 4 the last usable
    // blank is at index 3, so the first piece keeps the earlier blank. In the Cyrillic case the
    // first word is 14 bytes and byte 20 falls inside a two-byte letter, so the break goes back to
    // the blank at 14.
    const Case cases[] = {
        {"", 10, {""}},
        {"short", 10, {"short"}},
        {"aaa bbb ccc", 8, {"aaa bbb", "ccc"}},
        {"aaaa bbbb", 4, {"aaaa", "bbbb"}},               // the blank right at the limit
        {"abcdefghij klm", 5, {"abcde", "fghij", "klm"}}, // a word longer than a piece is cut
        {"ab  cd", 4, {"ab ", "cd"}},                     // only the one blank at the break goes
        // The Cyrillic line of the report: "Длинная строка" with a room that ends inside the second word.
        {"\xD0\x94\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xBD\xD0\xB0\xD1\x8F "
         "\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xBA\xD0\xB0",
         20,
         {"\xD0\x94\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xBD\xD0\xB0\xD1\x8F",
          "\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xBA\xD0\xB0"}},
    };
    // Empty text still yields one empty piece, so a caller gets at least one element for each case
    // here.
    for (const auto& c : cases)
        EXPECT_EQ(SplitAtBlanks(c.text, c.room), c.pieces) << c.text;
}

TEST(PlanInput, LongLinesBreakBetweenWords)
{
    std::string typed;
    for (int i = 0; i < 60; ++i)
        typed += "word" + std::to_string(i) + " ";
    // Chat text keeps its trailing blanks, so the one left by the loop would end the last piece
    // and fail the check for back() below.
    typed.pop_back();
    std::string joined;
    for (const auto& a : PlanInput(typed, Online())) {
        // Echo lines repeat the same text with the nickname in front; counting them would double
        // the joined result.
        if (a.kind != K::Say) continue;
        EXPECT_NE(a.text.front(), ' ');
        EXPECT_NE(a.text.back(), ' ');
        // A break swallows exactly one blank, so putting one back between pieces must rebuild the
        // typed line.
        joined += (joined.empty() ? "" : " ") + a.text;
    }
    EXPECT_EQ(joined, typed);
}

// ---- links, highlights, replies ----------------------------------------------------------------------

TEST(FindLinks, HttpAndHttpsOnlyWithoutTheirSurroundings)
{
    struct Case {
        const char* text;
        std::vector<const char*> links;
    };
    // Closing punctuation and quotes around a link are left out, and a closing bracket stays only
    // if its partner is inside the link: "Doom_(game))" keeps the first ")" and gives up the
    // second. The scheme is found in either case but not when a letter runs into it, as in
    // "xhttp"; "what?http" is fine. A scheme with nothing after it is no link.
    const Case cases[] = {
        {"http://example.org", {"http://example.org"}},
        {"see https://example.org/a?b=c#d now", {"https://example.org/a?b=c#d"}},
        {"at the end: http://example.org/x.", {"http://example.org/x"}},
        {"(see http://example.org/wiki/Doom_(game)) ok", {"http://example.org/wiki/Doom_(game)"}},
        {"(http://example.org)", {"http://example.org"}},
        {"[http://example.org/a]", {"http://example.org/a"}},
        {"<http://example.org/a>", {"http://example.org/a"}},
        {"\"http://example.org/q\"", {"http://example.org/q"}},
        {"two: http://a.example, HTTPS://B.example!", {"http://a.example", "HTTPS://B.example"}},
        {"what?http://example.org", {"http://example.org"}},
        {"ftp://example.org file:///etc/passwd javascript:alert(1) mailto:a@b.c", {}},
        {"xhttp://example.org", {}},
        {"http://", {}},
        {"http:// example.org", {}},
        {"http://exa mple.org", {"http://exa"}},
        {"<a href=\"http://evil.example\">click</a>", {"http://evil.example"}},
    };
    for (const auto& c : cases) {
        // Link positions count QString units, not UTF-8 bytes, so the text must be converted
        // before mid() can cut the links out.
        const QString text = QString::fromUtf8(c.text);
        std::vector<QString> found;
        for (const TLink& l : FindLinks(text)) {
            found.push_back(text.mid(l.start, l.length));
            // The visible text is compared below; this checks the separate url member, which is
            // what carries the scheme.
            const QString scheme = l.url.scheme().toLower();
            EXPECT_TRUE(scheme == "http" || scheme == "https") << c.text;
        }
        std::vector<QString> expected;
        for (const char* l : c.links)
            expected.push_back(QString::fromUtf8(l));
        EXPECT_EQ(found, expected) << c.text;
        // The display's cheap test lets no line with a link by.
        EXPECT_TRUE(expected.empty() || MayHoldLink(text)) << c.text;
    }
    const struct {
        const char* text;
        bool may;
    } cheap[] = {
        {"", false},   {"a/b", false}, {"://", true},    {"x:/ /", false},         {"/", false},
        {"//", false}, {"::", false},  {"a:// b", true}, {"path/to:/file", false}, {"z:/x://", true}};
    for (const auto& c : cheap)
        EXPECT_EQ(MayHoldLink(QString::fromUtf8(c.text)), c.may) << c.text;
}

TEST(NamesNick, TheNicknameAsAWordIgnoringCase)
{
    // A match counts when no nickname character touches it. Letters, digits, "_" and brackets are
    // such characters, so "[alice]" and "alice_" are other people, while "@", "(", "'" and "!" end
    // the word. "malice, alice" needs the search to continue after a first hit that fails.
    const struct {
        const char* text;
        bool names;
    } cases[] = {{"alice", true},          {"hi alice!", true},    {"ALICE: game?", true}, {"@alice", true},
                 {"(alice)", true},        {"alice's turn", true}, {"malice", false},      {"alice_", false},
                 {"alice2 joined", false}, {"[alice]", false},     {"nobody here", false}, {"al ice", false},
                 {"malice, alice", true}};
    for (const auto& c : cases)
        EXPECT_EQ(NamesNick(QString::fromUtf8(c.text), "Alice"), c.names) << c.text;
    // An empty nickname would be found at every position of any text, so it has to be answered
    // with no.
    EXPECT_FALSE(NamesNick("anything", ""));
}

TEST(NoSuchNickLine, OnlyThe401Reply)
{
    // The nickname shown is the one asked for, the second parameter after 401, not our own, which
    // comes first. The server's text is used when present; the next case shows the built-in
    // wording when it is missing.
    EXPECT_EQ(NoSuchNickLine(":irc.test 401 alice bob :No such nick or channel name"),
              std::optional<QString>("*** bob: No such nick or channel name"));
    EXPECT_EQ(NoSuchNickLine(":irc.test 401 alice bob"),
              std::optional<QString>("*** bob: No such nick/channel"));
    // Near misses: another numeric, 401 inside chat text, no server prefix, no nickname after our
    // own, and an empty line. They all give nullopt.
    for (const char* other : {":irc.test 403 alice #x :No such channel", ":bob!b@h PRIVMSG alice :401 x",
                              "401 alice bob :x", ":irc.test 401 alice", ""})
        EXPECT_EQ(NoSuchNickLine(other), std::nullopt) << other;
}

// ---- the input line's keys -------------------------------------------------------------------------

TEST(Completion, MatchesAreBareNicknamesOfTheLobbyInOrder)
{
    // Marks are stripped before comparing, and the result is sorted ignoring case rather than in
    // lobby order: "bo" finds Bo, Bob, bobby. Our own nickname is left out, which is why "M" finds
    // nothing although "me" is listed.
    const QStringList lobby{"@Bob", "+bobby", "alice", "bert", "Bo", "me"};
    EXPECT_EQ(CompletionMatches("bo", lobby, "me"), (QStringList{"Bo", "Bob", "bobby"}));
    EXPECT_EQ(CompletionMatches("M", lobby, "me"), QStringList{});
    EXPECT_EQ(CompletionMatches("z", lobby, "me"), QStringList{});
}

TEST(Completion, TabCompletesCyclesAndAddressesAtTheStart)
{
    const QStringList lobby{"@bob", "bobby", "carol"};
    // One completer serves all the steps, because it remembers its last result: the second and
    // third steps cycle only when they follow the first in this order.
    TNickCompleter c;
    struct Step {
        // The text with its cursor position; the word that ends at the cursor is the one
        // completed.
        TInputText in;
        std::optional<TInputText> out;
    };
    // At the start of the line the nickname gets ": " to address the person; further in it stands
    // bare. In "hi ca there" with the cursor at 5, "ca" alone is replaced, " there" stays, and the
    // cursor lands at 8, right after the nickname.
    const Step steps[] = {
        {{"bo", 2}, TInputText{"bob: ", 5}},
        {{"bob: ", 5}, TInputText{"bobby: ", 7}}, // the same line again: the next match
        {{"bobby: ", 7}, TInputText{"bob: ", 5}}, // and round
        {{"hi ca", 5}, TInputText{"hi carol", 8}},
        {{"hi ca there", 5}, TInputText{"hi carol there", 8}},
        {{"", 0}, std::nullopt},      // an empty line: Tab moves the focus
        {{"hi zz", 5}, std::nullopt}, // no match
        {{"hi ", 3}, std::nullopt},   // no word before the cursor
    };
    for (const auto& s : steps)
        EXPECT_EQ(c.complete(s.in, lobby, "me"), s.out) << s.in.text.toStdString();
}

TEST(InputHistory, UpAndDownWalkTheLastHundredAndKeepTheDraft)
{
    TInputHistory h;
    // With nothing stored there is nowhere to go, and the text being typed is left alone.
    EXPECT_EQ(h.up("typing"), std::nullopt);
    for (int i = 0; i < 150; ++i)
        h.add(QString("line %1").arg(i));
    EXPECT_EQ(h.size(), TInputHistory::Kept);
    EXPECT_EQ(h.up("draft"), "line 149");
    EXPECT_EQ(h.up("line 149"), "line 148");
    EXPECT_EQ(h.down(), "line 149");
    EXPECT_EQ(h.down(), "draft");
    EXPECT_EQ(h.down(), std::nullopt);
    for (int i = 0; i < 99; ++i)
        h.up("");
    EXPECT_EQ(h.up(""), "line 50");
    EXPECT_EQ(h.up(""), std::nullopt); // the oldest kept
    // Adding a line also ends the walk: the history stood at its oldest entry, yet the next step
    // up starts from the newest again.
    h.add("again");
    h.add("again"); // a repeat is kept once
    EXPECT_EQ(h.up(""), "again");
    // Had the repeat been stored twice, this step would give "again" a second time.
    EXPECT_EQ(h.up(""), "line 149");
}

TEST(PlanInput, BanterIsNotInTheHelp)
{
    // The search is for a substring, so a banter word fails the test even when it is part of a
    // longer word in the help.
    for (const auto& b : BanterCommands)
        for (auto line : HelpLines)
            EXPECT_EQ(std::string_view(line).find(b.word), std::string_view::npos);
}

// The relayed line (":" prefix " PRIVMSG " target " :" text) must stay within 510 bytes.
std::size_t Relayed(std::size_t prefix, const TChatAction& a)
{
    // An action travels as \x01ACTION text\x01: eight bytes before the text, counting the blank,
    // and one after it.
    const std::size_t framing = a.kind == K::Act ? 9 : 0;
    // In order: the leading colon, the prefix, " PRIVMSG " (9), the target, " :" (2), then the
    // framed text. The closing CR LF is not counted; with it, 510 bytes become the 512 an IRC line
    // may have.
    return 1 + prefix + 9 + a.target.size() + 2 + framing + a.text.size();
}

bool ValidUtf8(const std::string& s)
{
    // A cut character would decode to U+FFFD or fail to come back as the same bytes, so both are
    // checked. Text that really holds U+FFFD would be rejected too, which is fine for the input
    // used here.
    return !FromWire(s).contains(QChar(0xFFFD)) && ToBytes(FromWire(s)) == s;
}

TEST(PlanInput, LongUtf8LinesAreSplitAtCharacters)
{
    // There is no blank in it, so pieces cannot break between words and must fall back to cuts
    // between the three-byte characters.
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
        // Without a known user@host the planner has to reserve UnknownPrefixBytes; with one it
        // must count the real length.
        if (!unknownPrefix) st.ownUserHost = std::string(300, 'h'); // a long cloak leaves less room
        // "alice" (5), "!" (1) and the 300-byte user@host make 306. A lobby Say then has at most
        // 510 - (1 + 306 + 9 + 9 + 2) = 183 bytes for text, or 61 euro signs.
        const std::size_t prefix = unknownPrefix ? UnknownPrefixBytes : 5 + 1 + 300;
        for (const auto& c : cases) {
            std::string joined;
            int sends = 0;
            for (const auto& a : PlanInput(c.input, st)) {
                // Lobby sends come with echoes and private ones do not; skipping them lets one
                // loop check all four cases.
                if (a.kind == K::Show) continue;
                ++sends;
                EXPECT_EQ(a.kind, c.kind);
                EXPECT_EQ(a.target, c.target);
                EXPECT_LE(Relayed(prefix, a), RelayLimit) << c.input.substr(0, 12);
                EXPECT_TRUE(ValidUtf8(a.text));
                joined += a.text;
            }
            // Without this, a plan that sent nothing or one oversized piece would be judged by the
            // other checks alone; it proves that splitting took place.
            EXPECT_GE(sends, 2);
            // No separator is added when joining: a cut inside a word loses nothing, unlike a
            // break at a blank.
            EXPECT_EQ(joined, c.body);
        }
    }
}

TEST(PlanInput, EachPieceIsEchoedAsSent)
{
    const std::string typed(700, 'x');
    const auto plan = PlanInput(typed, Online());
    // Two pieces, each followed directly by its echo, make four actions; the checks below index up
    // to 3.
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(plan[0].kind, K::Say);
    EXPECT_EQ(plan[1], (TChatAction{K::Show, {}, "<alice> " + plan[0].text}));
    EXPECT_EQ(plan[3], (TChatAction{K::Show, {}, "<alice> " + plan[2].text}));
    // With no blank to break at, the first piece must fill the room to the last byte. The second 9
    // is the length of "#Kestrune", and no action framing is taken off for a plain Say.
    EXPECT_EQ(plan[0].text.size(), 510 - (1 + UnknownPrefixBytes + 9 + 9 + 2));
}

TEST(SplitAtCharacters, NeverCutsACharacter)
{
    // Empty input gives one empty piece, not an empty list, the same as SplitAtBlanks.
    EXPECT_EQ(SplitAtCharacters("", 10), std::vector<std::string>{""});
    EXPECT_EQ(SplitAtCharacters("abcdef", 4), (std::vector<std::string>{"abcd", "ef"}));
    // "é" is two bytes; a cut at 5 would fall inside the third one.
    EXPECT_EQ(SplitAtCharacters("\xC3\xA9\xC3\xA9\xC3\xA9", 5),
              (std::vector<std::string>{"\xC3\xA9\xC3\xA9", "\xC3\xA9"}));
}

TEST(JoinedFrom, SingleBlanksNoTrailingBlank)
{
    // Joining starts at the given index, past the command word and any target. "b c" is a single
    // quoted word and is passed on unchanged; a start beyond the last word gives an empty string.
    EXPECT_EQ(JoinedFrom({"/me", "a", "b c", "d"}, 1), "a b c d");
    EXPECT_EQ(JoinedFrom({"/msg", "bob", "x"}, 2), "x");
    EXPECT_EQ(JoinedFrom({"/me"}, 1), "");
}

// ---- text at the edge -----------------------------------------------------------------------------

TEST(StripNickPrefix, DropsOneMark)
{
    // Just "@" and "+" count as marks, and one is taken at most, so "@+x" keeps its "+". Other
    // leading signs remain part of the entry.
    const std::pair<const char*, const char*> cases[] = {
        {"@alice", "alice"}, {"+bob", "bob"}, {"@+x", "+x"}, {"%half", "%half"}, {"", ""}, {"~own", "~own"}};
    for (auto [in, out] : cases) {
        // There are overloads for std::string and QString; running the same cases through both
        // keeps them in agreement.
        EXPECT_EQ(StripNickPrefix(std::string(in)), out);
        EXPECT_EQ(StripNickPrefix(QString::fromLatin1(in)), QString::fromLatin1(out));
    }
}

// ---- the lists ------------------------------------------------------------------------------------

TEST(NickList, SortedIgnoringCaseWithMarks)
{
    VectorNickStore nicks;
    // Marks take part in the order: "+" sorts before "@", and both before letters, so marked
    // entries lead the list.
    nicks.assign({"carol", "+bob", "@alice", "Dave", "bert"});
    EXPECT_EQ(nicks.entries, (QStringList{"+bob", "@alice", "bert", "carol", "Dave"}));
    nicks.insertSorted("Alf");
    // An equal key goes after the entry already there, so "dave" lands behind "Dave".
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
    // The parameter must be exactly one sign and one lower-case o or v; "+ov" and "+O" do nothing.
    // The nickname is looked up ignoring case, and the entry takes the spelling given in the mode,
    // hence "@DAVE". Entries are not moved, so "@dave" stays last although a fresh sort would put
    // it near the front.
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
        // A new store for each case, since ApplyMode edits it in place and one case would
        // otherwise feed the next.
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
    // One leave removes one entry: with both "@alice" and "alice" listed, the marked one goes and
    // the bare one stays. The clients list holds bare nicknames and loses its entry as well. "BOB"
    // shows that case is ignored, and an unknown nickname changes neither list.
    const Case cases[] = {
        {"alice", {"+bob", "alice", "carol"}, {"bob", "carol"}},
        {"BOB", {"@alice", "alice", "carol"}, {"alice", "carol"}},
        {"carol", {"@alice", "+bob", "alice"}, {"alice", "bob"}},
        {"zed", {"@alice", "+bob", "alice", "carol"}, {"alice", "bob", "carol"}},
    };
    for (const auto& c : cases) {
        VectorNickStore nicks, clients;
        // Filled directly rather than through assign(), so the lists hold exactly these entries in
        // this order.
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
    // A rename replaces the entry where it stands, even if that breaks the sort order: "@zoe"
    // stays first and "aaron" last. A nickname not listed is added to the nicknames under its new
    // name, but not to the clients, where nothing is known about it.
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
    // The realname is compared with case and in full. The nickname must be in the lobby list, with
    // or without a mark, and must not be our own, passed as the last argument.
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
        // The list starts with dave alone, so an addition makes two. For dave himself contains()
        // is true either way, and it is the count that shows he was not entered twice.
        EXPECT_EQ(clients.contains(c.nick) && clients.count() == 2, c.added) << c.nick << " " << c.name;
    }
}

TEST(Counter, TotalAndBlueAtExactlyFour)
{
    // The total is one more than the selected clients, so nobody selected reads "1" and three
    // selected read "4", the one value shown in blue.
    EXPECT_EQ(CounterText(0), "1");
    EXPECT_EQ(CounterText(7), "8");
    for (int selected = 0; selected <= MaxSelectedClients; ++selected)
        EXPECT_EQ(CounterIsBlue(CounterText(selected)), selected == 3) << selected;
    EXPECT_FALSE(CounterIsBlue("x"));
}

// The quick path for plain nicknames gives the key the Unicode folding gives.
TEST(EntryKey, FoldsAsUnicodeDoes)
{
    // The mark stays in the key, so "@Bob" becomes "@bob". The non-ASCII entries must leave the
    // quick path, as folding may do more than lower a letter: the sharp s becomes "ss". The
    // literals are split after the escapes because a following "e" or "ab" would be read as more
    // hex digits.
    for (const QString& entry : {QString("bob"), QString("@Bob"), QString("+b[o]b_1"), QString(""),
                                 QString::fromUtf8("Stra\xC3\x9F"
                                                   "e"),
                                 QString::fromUtf8("\xC7\x84"
                                                   "ab"),
                                 QString::fromUtf8("caf\xC3\x89"), QString::fromUtf8("\xC4\xB0x")})
        EXPECT_EQ(EntryKey(entry), entry.toCaseFolded()) << entry.toStdString();
}

TEST(NamesGatherer, ListingReplacesOnlyAtItsEnd)
{
    TNamesGatherer g;
    // Names collect per channel, whose name is compared ignoring case; replies may come in several
    // parts and as comma text or as a list. In the list form, blanks around a name are trimmed and
    // empty names skipped.
    g.add("#Kestrune", "@alice,+bob,carol");
    g.add("#kestrune", "dave,erin");
    g.add("#other", "zed");
    g.add("#KESTRUNE", QStringList{" frank ", "", " ", "gus"});
    EXPECT_EQ(g.finish("#Kestrune"),
              (QStringList{"@alice", "+bob", "carol", "dave", "erin", "frank", "gus"}));
    // finish() hands the names over and forgets them, so a second end without names gives nullopt
    // rather than an empty list that would wipe the lobby. The other channel's names are untouched
    // by it.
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
    // A usable backup is tried once as it is, then with 1 to 3 appended. An empty backup, or one
    // equal to the nickname, is skipped, and the numbers go on the nickname itself.
    const Case cases[] = {
        {"alice", "alice_", {"alice_", "alice_1", "alice_2", "alice_3"}},
        {"alice", "", {"alice1", "alice2", "alice3"}},
        {"alice", "alice", {"alice1", "alice2", "alice3"}},
    };
    for (const auto& c : cases) {
        TNickFallback f;
        f.reset(c.nick, c.alt);
        // Right after reset() the nickname itself counts as tried, so next() begins with the first
        // alternative.
        EXPECT_EQ(f.lastTried(), c.nick);
        std::vector<std::string> got;
        while (auto n = f.next()) {
            got.push_back(*n);
            EXPECT_EQ(f.lastTried(), *n);
        }
        EXPECT_EQ(got, c.tries) << c.nick << "/" << c.alt;
        // Once used up it stays used up: asking again must not start the round over.
        EXPECT_EQ(f.next(), std::nullopt);
    }
}

TEST(InputRoom, ShownNearTheLimitAndWhenSomethingDidNotFit)
{
    const struct {
        int length, leftOut;
        TInputRoom note;
    } cases[] = {
        {0, 0, {}},
        {224, 0, {}},
        {225, 0, {"30 left", false}},
        {254, 0, {"1 left", false}},
        {255, 0, {"Full: 255 characters", true}},
        {255, 1, {"1 character did not fit: the line holds 255", true}},
        {255, 145, {"145 characters did not fit: the line holds 255", true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InputRoomNote(c.length, c.leftOut), c.note) << c.length << " " << c.leftOut;
}

} // namespace
