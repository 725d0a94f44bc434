// Capability negotiation and the account login, fed as the servers write them (the lines of
// irc-tls-sasl.md): what is asked for, what comes of the answers, that registration always goes on,
// and that the password shows nowhere but in its one line.
#include "EventLog.h"
#include "support/TestLink.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Brings a client up to the point where a server would answer its first lines. The members are
// built in order, link, then irc on it, then log on irc, so each outlives the one that refers to
// it. A test that wants a login passes the account and password; with the default options none is
// set.
struct Negotiating {
    TestLink link;
    TVortex irc{link};
    EventLog log{irc};
    explicit Negotiating(TSaslOptions sasl = {})
    {
        // The client gets the link's clock before it connects, so a test reaches a timeout with
        // link.advance() instead of waiting for real time.
        link.useClock(irc);
        irc.IrcOptions.MyNick = "alice2";
        irc.IrcOptions.ServerHost = "irc.test";
        // The login goes over TLS; PlainTextOnlyNearby has the plain links.
        irc.IrcOptions.UseTls = true;
        // The options have to be in place before Connect() and connected(), because registration
        // starts there.
        irc.SaslOptions = std::move(sasl);
        irc.Connect();
        link.connected();
        // Whatever connecting reported and sent is dropped, so the expected lists in the tests
        // begin with the reaction to the first line fed.
        log.take();
        link.sent.clear();
    }
    // Adds the line ending, so the tables hold bare lines. What the client sends is recorded with
    // its ending, which is why the tests strip two characters before they compare.
    void feed(const std::string& line) { link.receive(line + "\r\n"); }
};

// One conversation, checked from three sides: the wire, the events and the capabilities held. An
// empty account means that no login is wanted, and the test then leaves the password empty too.
struct CapCase {
    const char* name;
    std::string account;
    Lines server;  // what the server says, in order
    Lines sent;    // what we answer
    Lines events;  // what the owner hears
    Lines enabled; // what we hold afterwards
};

// Has to stay above kCaps, whose rows copy it while they are initialised; strings at namespace
// scope are built in the order they stand in the file. The value in sasl=PLAIN and the space at
// the end are part of what is tested: the request must name plain sasl and nothing empty.
const std::string kInspircdLs = ":irc.test CAP * LS :account-notify away-notify extended-join "
                                "inspircd.org/poison multi-prefix sasl=PLAIN server-time ";

// The requests keep the order of the offer, except that sasl goes last: an offer of "sasl
// multi-prefix" is answered with "CAP REQ :multi-prefix sasl". CAP END follows in the rows where
// the server answers the request or there is nothing to ask for. LsOverSeveralLines has no CAP END
// because its last LS line draws the request and no ACK comes. A failed login still leads to CAP
// END, so a wrong password does not stop registration.
const CapCase kCaps[] = {
    {"NothingWeUse", "", {":irc1.test CAP * LS :away-notify userhost-in-names"}, {"CAP END"}, {}, {}},
    {"NgircdOffersMultiPrefix",
     "",
     {":irc1.test CAP * LS :multi-prefix", ":irc1.test CAP alice2 ACK :multi-prefix"},
     {"CAP REQ :multi-prefix", "CAP END"},
     {},
     {"multi-prefix"}},
    {"InspircdWithoutAnAccount",
     "",
     {kInspircdLs, ":irc.test CAP alice2 ACK :extended-join multi-prefix"},
     {"CAP REQ :extended-join multi-prefix", "CAP END"},
     {},
     {"extended-join", "multi-prefix"}},
    {"LoginAsTheSeededAccount",
     "alice",
     {kInspircdLs, ":irc.test CAP alice2 ACK :extended-join multi-prefix sasl", "AUTHENTICATE :+",
      ":irc.test 900 alice2 alice2!alice@127.0.0.1 alice :You are now logged in as alice",
      ":irc.test 903 alice2 :SASL authentication successful"},
     {"CAP REQ :extended-join multi-prefix sasl", "AUTHENTICATE PLAIN", "AUTHENTICATE AGFsaWNlAHMzY3JldHB3",
      "CAP END"},
     {"OnSaslLogin(true|alice|SASL authentication successful)"},
     {"extended-join", "multi-prefix", "sasl"}},
    {"WrongPasswordStillRegisters",
     "alice",
     {kInspircdLs, ":irc.test CAP alice2 ACK :extended-join multi-prefix sasl", "AUTHENTICATE :+",
      ":irc.test 904 alice2 :SASL authentication failed"},
     {"CAP REQ :extended-join multi-prefix sasl", "AUTHENTICATE PLAIN", "AUTHENTICATE AGFsaWNlAHMzY3JldHB3",
      "CAP END"},
     {"OnSaslLogin(false|alice|SASL authentication failed)"},
     {"extended-join", "multi-prefix", "sasl"}},
    {"LsOverSeveralLines",
     "alice",
     {":irc.test CAP * LS * :multi-prefix", ":irc.test CAP * LS :sasl=EXTERNAL,PLAIN"},
     {"CAP REQ :multi-prefix sasl"},
     {},
     {}},
    {"NoPlainNoLogin",
     "alice",
     {":irc.test CAP * LS :sasl=EXTERNAL"},
     {"CAP END"},
     {"OnSaslLogin(false|alice|the server offers no account login (SASL PLAIN))"},
     {}},
    {"NoSaslBeforeServicesLink",
     "alice",
     {":irc.test CAP * LS :inspircd.org/poison inspircd.org/standard-replies"},
     {"CAP END"},
     {"OnSaslLogin(false|alice|the server offers no account login (SASL PLAIN))"},
     {}},
    {"RefusedRequest",
     "alice",
     {":irc.test CAP * LS :sasl multi-prefix", ":irc.test CAP alice2 NAK :multi-prefix sasl"},
     {"CAP REQ :multi-prefix sasl", "CAP END"},
     {"OnSaslLogin(false|alice|the server refused the account login)"},
     {}},
    {"InvalidCapCommand", "", {":irc.test 410 alice2 LS :Invalid CAP command"}, {"CAP END"}, {}, {}},
    {"AServerThatKnowsNoCaps",
     "",
     {":old.test 421 alice2 CAP :Unknown command", ":old.test 001 alice2 :Welcome"},
     {},
     {"OnIRCMotd(Welcome|false)"},
     {}},
    // irc2 ignores CAP LS, ircu answers it with 421: with an account set, the welcome says the login
    // cannot be.
    {"Irc2KnowsNoCapsButAnAccountIsSet",
     "alice",
     {":irc2a.test 001 alice2 :Welcome"},
     {},
     {"OnSaslLogin(false|alice|the server offers no account login (it does not negotiate capabilities))",
      "OnIRCMotd(Welcome|false)"},
     {}},
    {"IrcuAnswersUnknownCommand",
     "alice",
     {":ircua.test 421 alice2 CAP :Unknown command", ":ircua.test 001 alice2 :Welcome"},
     {},
     {"OnSaslLogin(false|alice|the server offers no account login (it does not negotiate capabilities))",
      "OnIRCMotd(Welcome|false)"},
     {}},
    {"AckWithoutSasl",
     "alice",
     {":irc.test CAP * LS :multi-prefix sasl", ":irc.test CAP alice2 ACK :multi-prefix"},
     {"CAP REQ :multi-prefix sasl", "CAP END"},
     {"OnSaslLogin(false|alice|the server did not grant the account login)"},
     {"multi-prefix"}},
    {"AnAckWeDidNotAskForChangesNothingElse",
     "",
     {":irc.test CAP * LS :multi-prefix", ":irc.test CAP alice2 ACK :multi-prefix",
      ":irc.test CAP alice2 ACK :multi-prefix"},
     {"CAP REQ :multi-prefix", "CAP END"},
     {},
     {"multi-prefix"}},
    {"DelTakesOneAway",
     "",
     {":irc.test CAP * LS :multi-prefix extended-join",
      ":irc.test CAP alice2 ACK :multi-prefix extended-join", ":irc.test CAP alice2 DEL :extended-join"},
     {"CAP REQ :multi-prefix extended-join", "CAP END"},
     {},
     {"multi-prefix"}},
};

// Carries the table rows. The instantiated tests run as Servers/Capabilities, so they do not clash
// with the plain TEST(Capabilities, ...) cases below, which do not use this class. A filter of
// Capabilities.* leaves the table out.
class Capabilities : public ::testing::TestWithParam<CapCase> {};

TEST_P(Capabilities, AskForWhatWeUseAndEndTheNegotiation)
{
    const CapCase& c = GetParam();
    // Without an account the password is empty as well. Otherwise it is the one whose encoded form
    // stands in the rows of kCaps, so changing it here means changing those lines too.
    Negotiating n(TSaslOptions{c.account, c.account.empty() ? "" : "s3cretpw"});
    for (const auto& line : c.server)
        n.feed(line);
    Lines sent;
    // Cuts the "\r\n" off each line, as the table is written without it.
    for (const auto& l : n.link.sent)
        sent.push_back(l.substr(0, l.size() - 2));
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(n.log.take(), c.events);
    for (const auto& cap : c.enabled)
        EXPECT_TRUE(n.irc.HasCap(cap)) << cap;
    // The loop above finds capabilities that are missing; this one finds those held without right.
    // In DelTakesOneAway, for example, extended-join was granted and then withdrawn, so HasCap
    // must deny it although multi-prefix stays.
    for (const char* cap : {"sasl", "multi-prefix", "extended-join"}) {
        if (std::find(c.enabled.begin(), c.enabled.end(), cap) == c.enabled.end()) {
            EXPECT_FALSE(n.irc.HasCap(cap)) << cap;
        }
    }
}

// The row's name becomes part of the test's name, so it must be unique within the table and made
// of letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Servers, Capabilities, ::testing::ValuesIn(kCaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Capabilities, WhatTheServerOfferedIsKeptAsWritten)
{
    Negotiating n;
    // The "*" before the colon says that more LS lines follow. The second line, without it, ends
    // the list, and the parts are joined by one space. Values such as =PLAIN and capabilities the
    // client does not use, such as tls, stay in the text.
    n.feed(":irc.test CAP * LS * :multi-prefix sasl=PLAIN");
    n.feed(":irc.test CAP * LS :extended-join tls");
    EXPECT_EQ(n.irc.OfferedCaps(), "multi-prefix sasl=PLAIN extended-join tls");
}

TEST(Capabilities, AnEndlessOfferIsCutAndStillEnds)
{
    Negotiating n;
    // 5000 lines of 400 characters make 2,000,000 characters, far over the 8192 that may be kept.
    // Without a bound, a server could make the client's memory grow for as long as it went on
    // sending.
    for (int i = 0; i < 5000; ++i)
        n.feed(":irc.test CAP * LS * :" + std::string(400, 'x'));
    n.feed(":irc.test CAP * LS :multi-prefix");
    EXPECT_LE(n.irc.OfferedCaps().size(), 8192u);
    // The answer is CAP END and not a request: the multi-prefix in the last line comes after the
    // limit has been used up and is not taken, yet the end of the list is still noticed.
    EXPECT_EQ(n.link.lastSent(), "CAP END\r\n");
}

TEST(Capabilities, ANegotiationLeftHangingEndsByItself)
{
    // A server that never answers REQ, and one that never finishes the login.
    for (const bool login : {false, true}) {
        // Without an account the offered sasl is not asked for, so the client waits for the answer
        // to its request for multi-prefix. With one, the lines below take it further, to where the
        // credentials are out and the result is missing.
        Negotiating n(login ? TSaslOptions{"alice", "pw"} : TSaslOptions{});
        n.feed(":irc.test CAP * LS :multi-prefix sasl");
        if (login) {
            n.feed(":irc.test CAP alice2 ACK :multi-prefix sasl");
            n.feed("AUTHENTICATE +");
        }
        // Drops the request and the login lines, so that what is left comes from the clock alone.
        n.link.sent.clear();
        n.link.advance(n.irc.KeepAliveOptions.NegotiationTimeout);
        // A login under way is aborted with "AUTHENTICATE *" before the negotiation is closed.
        // With no login there is nothing to abort.
        const Lines expected = login ? Lines{"AUTHENTICATE *\r\n", "CAP END\r\n"} : Lines{"CAP END\r\n"};
        EXPECT_EQ(n.link.sent, expected);
        // A second full timeout must add nothing: the clock has done its work once and may not
        // send CAP END again.
        n.link.advance(n.irc.KeepAliveOptions.NegotiationTimeout);
        EXPECT_EQ(n.link.sent.size(), login ? 2u : 1u) << "once";
    }
}

// A login the server leaves hanging ends by our clock, and the owner hears how at the server's next
// word: its failure reply to our abort, the welcome, or the close.
struct HangingCase {
    const char* name;
    Lines before; // what the server says before the clock runs out
    Lines sent;   // what we sent from then on, the clock's lines included
    Lines after;  // what it says afterwards
    Lines events; // what the owner hears
};
// The texts speak of 15 s while the test moves the clock by NegotiationTimeout, so the two have to
// be kept in step. Each text names the step that hung: the list, the request or the login itself.
// When the server answers the abort with 906, its words are added in brackets. In the last row a
// NOTICE comes first and is reported before the login's outcome, which is still told ahead of the
// welcome.
const HangingCase kHanging[] = {
    {"NeverAnswersTheList", // as when its CAP LS line was too long to be read
     {},
     {"CAP END"},
     {":irc.test 001 alice2 :Welcome"},
     {"OnSaslLogin(false|alice|the server did not answer the capability request within 15 s)",
      "OnIRCMotd(Welcome|false)"}},
    {"NeverAcks",
     {":irc.test CAP * LS :sasl=PLAIN"},
     {"CAP REQ :sasl", "CAP END"},
     {":irc.test 001 alice2 :Welcome"},
     {"OnSaslLogin(false|alice|the server did not answer the request for the account login within 15 s)",
      "OnIRCMotd(Welcome|false)"}},
    {"NeverSends903ThenAborts",
     {":irc.test CAP * LS :sasl=PLAIN", ":irc.test CAP alice2 ACK :sasl", "AUTHENTICATE +"},
     {"CAP REQ :sasl", "AUTHENTICATE PLAIN", "AUTHENTICATE AGFsaWNlAHB3", "AUTHENTICATE *", "CAP END"},
     {":irc.test 906 alice2 :SASL authentication aborted", ":irc.test 001 alice2 :Welcome"},
     {"OnSaslLogin(false|alice|the server did not finish the login within 15 s (the server: SASL "
      "authentication aborted))",
      "OnIRCMotd(Welcome|false)"}},
    {"NeverSends903NorAnythingElse",
     {":irc.test CAP * LS :sasl=PLAIN", ":irc.test CAP alice2 ACK :sasl", "AUTHENTICATE +"},
     {"CAP REQ :sasl", "AUTHENTICATE PLAIN", "AUTHENTICATE AGFsaWNlAHB3", "AUTHENTICATE *", "CAP END"},
     {":irc.test NOTICE * :still here", ":irc.test 001 alice2 :Welcome"},
     {"OnMessageNotice(server|still here)",
      "OnSaslLogin(false|alice|the server did not finish the login within 15 s)",
      "OnIRCMotd(Welcome|false)"}},
};

class HangingLogin : public ::testing::TestWithParam<HangingCase> {};

// Runs the clock out between the two halves of the conversation. The lines sent are not cleared in
// between, so c.sent holds the answers to c.before as well as those of the clock, while the events
// compared at the end all come after the timeout.
TEST_P(HangingLogin, EndsByOurClockAndIsToldOnce)
{
    const HangingCase& c = GetParam();
    Negotiating n(TSaslOptions{"alice", "pw"});
    for (const auto& line : c.before)
        n.feed(line);
    n.link.advance(n.irc.KeepAliveOptions.NegotiationTimeout);
    EXPECT_TRUE(n.log.take().empty()) << "told at the server's next word, not by the clock";
    for (const auto& line : c.after)
        n.feed(line);
    n.feed(":irc.test 906 alice2 :SASL authentication aborted"); // once more: told already
    Lines sent;
    for (const auto& l : n.link.sent)
        sent.push_back(l.substr(0, l.size() - 2));
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(n.log.take(), c.events);
}

INSTANTIATE_TEST_SUITE_P(Servers, HangingLogin, ::testing::ValuesIn(kHanging),
                         [](const auto& info) { return std::string(info.param.name); });

// PLAIN shows the password to everyone on the way: it goes over TLS, or without it only to a server on
// this machine or its local network when the owner allows that. Otherwise the login is skipped, saying
// why, and the password never leaves.
TEST(Capabilities, PlainTextOnlyNearby)
{
    struct Case {
        const char* what;
        bool tls, nearby, allowNearby;
        const char* refusal; // null: the login goes
    };
    // The start of the reason, left open on purpose: each refusal ends it. A server elsewhere gets
    // just the closing bracket, while one nearby also gets the hint about the setting, since
    // ticking it would help there and nowhere else.
    const char* const kSkipped =
        "OnSaslLogin(false|alice|the connection is not encrypted (TLS), so the password "
        "was not sent; give the server as ircs://irc.test to log in";
    const Case cases[] = {
        {"TLS to anywhere", true, false, false, nullptr},
        {"plain to a server on this network, allowed", false, true, true, nullptr},
        {"plain to a server elsewhere", false, false, true, ")"},
        {"plain to a server on this network, not allowed", false, true, false,
         ", or tick \"Log in without TLS to a server on this computer or local network\" on the "
         "Configuration "
         "tab)"},
    };
    for (const Case& c : cases) {
        Negotiating n;
        // The fixture has already connected once over TLS. This connects again, and the case's
        // values are set before link.connected(), so they are in place when the new registration
        // starts.
        n.irc.Connect();
        n.irc.IrcOptions.UseTls = c.tls;
        n.irc.SaslOptions = {"alice", "s3cretpw", c.allowNearby};
        n.link.serverNearby = c.nearby;
        n.link.connected();
        n.link.sent.clear();
        n.log.take();
        n.feed(":irc.test CAP * LS :multi-prefix sasl=PLAIN");
        // The server grants what the client should have asked for, so sasl is acknowledged in the
        // cases where the login is allowed.
        n.feed(":irc.test CAP alice2 ACK :multi-prefix" + std::string(c.refusal ? "" : " sasl"));
        // Fed in the refused cases too: a server that asks for credentials although no login was
        // requested must not get them.
        n.feed("AUTHENTICATE +");
        const bool sentPassword =
            std::any_of(n.link.sent.begin(), n.link.sent.end(),
                        [](const std::string& l) { return l == "AUTHENTICATE AGFsaWNlAHMzY3JldHB3\r\n"; });
        EXPECT_EQ(sentPassword, c.refusal == nullptr) << c.what;
        // The first line after connecting is the request. A refused login shows here already, as
        // sasl is left out while the other capability is still asked for.
        EXPECT_EQ(n.link.sent.front(),
                  c.refusal ? "CAP REQ :multi-prefix\r\n" : "CAP REQ :multi-prefix sasl\r\n")
            << c.what;
        // In the allowed cases the login is left unfinished, so there is no outcome to compare;
        // they are judged by the lines sent.
        if (c.refusal) {
            EXPECT_EQ(n.log.take(), Lines{std::string(kSkipped) + c.refusal}) << c.what;
        }
    }
}

// With no welcome and no reply to follow, the close is the last chance to tell the owner. The
// outcome has to come before SocketDisconnect, or it would arrive after the connection was
// reported gone.
TEST(Capabilities, ALoginGivenUpIsToldWhenTheServerCloses)
{
    Negotiating n(TSaslOptions{"alice", "pw"});
    n.feed(":irc.test CAP * LS :sasl=PLAIN");
    n.link.advance(n.irc.KeepAliveOptions.NegotiationTimeout);
    n.link.closed();
    EXPECT_EQ(n.log.take(),
              (Lines{"OnSaslLogin(false|alice|the server did not answer the request for the account login "
                     "within 15 s)",
                     "SocketDisconnect()"}));
}

TEST(Capabilities, TheCredentialsGoOnceHoweverOftenTheServerAsks)
{
    Negotiating n(TSaslOptions{"alice", "pw"});
    n.feed(":irc.test CAP * LS :sasl=PLAIN");
    n.feed(":irc.test CAP alice2 ACK :sasl");
    // The first "+" draws the credentials, and the 4999 after it must draw nothing. Otherwise a
    // server could have the password sent as often as it liked.
    for (int i = 0; i < 5000; ++i)
        n.feed("AUTHENTICATE +");
    const auto credentials =
        std::count(n.link.sent.begin(), n.link.sent.end(), "AUTHENTICATE AGFsaWNlAHB3\r\n");
    EXPECT_EQ(credentials, 1);
    EXPECT_EQ(n.link.sent.size(), 3u) << "REQ, PLAIN and the one answer";
}

TEST(Capabilities, TheWelcomeEndsTheNegotiationClock)
{
    Negotiating n;
    n.feed(":irc.test 001 alice2 :Welcome");
    // Twice the timeout passes after a welcome that came without any CAP answer. A clock still
    // running would send CAP END into a connection that is already registered.
    n.link.advance(n.irc.KeepAliveOptions.NegotiationTimeout * 2);
    EXPECT_TRUE(n.link.sent.empty()) << "nothing left to end";
}

TEST(Capabilities, LongPasswordsGoInPiecesOf400)
{
    // With "alice" the encoded text is 7 bytes longer than the password. 200 makes 207 bytes and
    // 276 digits, one piece; 293 makes 300 bytes and 400 digits, one full piece; 600 makes 607
    // bytes and 812 digits, in pieces of 400, 400 and 12.
    for (const std::size_t length : {200u, 293u, 600u}) {
        // "\0" account "\0" password: 293 bytes of password make 400 base64 digits exactly.
        Negotiating n(TSaslOptions{"alice", std::string(length, 'p')});
        n.feed(":irc.test CAP * LS :sasl");
        n.feed(":irc.test CAP alice2 ACK :sasl");
        n.link.sent.clear();
        n.feed("AUTHENTICATE +");
        std::string token;
        for (const auto& l : n.link.sent) {
            ASSERT_EQ(l.rfind("AUTHENTICATE ", 0), 0u) << l;
            // 13 characters of "AUTHENTICATE ", at most 400 of payload and 2 of line ending. The
            // line below takes off the same 13 and 2, which is where its 15 comes from.
            ASSERT_LE(l.size(), 13u + 400u + 2u);
            const std::string piece = l.substr(13, l.size() - 15);
            // A lone "+" stands for an empty piece and is no part of the base64 text.
            if (piece != "+") token += piece;
        }
        // Base64 turns every started group of 3 bytes into 4 digits, so the integer division
        // rounds up: for 200, (200 + 7 + 2) / 3 * 4 = 69 * 4 = 276.
        EXPECT_EQ(token.size(), (length + 7 + 2) / 3 * 4);
        // A piece shorter than 400 tells the server that the text is complete. If the last one is
        // full, as with 293, an empty piece has to follow or the server would wait for more. The
        // comparison checks both ways: "+" is there when needed and absent otherwise.
        const bool exact = token.size() % 400 == 0;
        EXPECT_EQ(n.link.lastSent() == "AUTHENTICATE +\r\n", exact) << length;
    }
}

TEST(Capabilities, ThePasswordReachesNoHookAndNoEvent)
{
    Negotiating n(TSaslOptions{"alice", "s3cretpw"});
    std::vector<std::string> hooked;
    // Records each line the hook is shown, to be searched for the credentials afterwards.
    n.irc.BeforeQuote = [&](TVortex&, const std::string& line) {
        hooked.push_back(line);
        return false;
    };
    n.log.logQuotes = true;
    // Takes the login through to the end of the welcome, so the hook and the log are watched
    // before, during and after the password is sent.
    for (const auto& line :
         {kInspircdLs, std::string(":irc.test CAP alice2 ACK :sasl"), std::string("AUTHENTICATE +"),
          std::string(":irc.test 903 alice2 :SASL authentication successful"),
          std::string(":irc.test 001 alice2 :Welcome"), std::string(":irc.test 376 alice2 :End")})
        n.feed(line);
    const std::string token = "AGFsaWNlAHMzY3JldHB3";
    int onTheWire = 0;
    for (const auto& l : n.link.sent)
        onTheWire += l.find(token) != std::string::npos ? 1 : 0;
    // Shows that the credentials did go out. Without this the searches below would also succeed if
    // the login had not taken place at all.
    EXPECT_EQ(onTheWire, 1);
    // The lines themselves are not printed: a failure must not show the password either.
    for (const auto& l : hooked)
        EXPECT_EQ(l.find(token), std::string::npos) << "a line BeforeQuote saw";
    // Events are searched for the encoded and the plain form, since an event could carry either
    // one.
    for (const auto& e : n.log.events) {
        EXPECT_EQ(e.find(token), std::string::npos) << "an event";
        EXPECT_EQ(e.find("s3cretpw"), std::string::npos) << "an event";
    }
}

// ---- what the capabilities change --------------------------------------------------------------------

struct Granted : Negotiating {
    // Takes the connection through the offer, the grant and the welcome into #Kestrune, with the
    // named capabilities on. No account is set, so caps should not name sasl. The grant must come
    // before the JOIN, because it decides how the JOIN is read.
    explicit Granted(const std::string& caps)
    {
        feed(":irc.test CAP * LS :" + caps);
        feed(":irc.test CAP alice2 ACK :" + caps);
        feed(":irc.test 001 alice2 :Welcome");
        // Pairs the modes with their marks in order: q with ~, a with &, o with @, h with % and v
        // with +. The names list and the MODE line in MultiPrefix depend on it.
        feed(":irc.test 005 alice2 PREFIX=(qaohv)~&@%+ CHANTYPES=# :are supported by this server");
        feed(":irc.test 376 alice2 :End");
        // With extended-join the server adds the account, "*" for none, and the realname after the
        // channel, so our own join has to be fed in the form that was granted.
        feed(caps.find("extended-join") != std::string::npos ? ":alice2!alice@h JOIN #Kestrune * :Alice"
                                                             : ":alice2!alice@h JOIN :#Kestrune");
        log.take();
    }
};

TEST(ExtendedJoin, TheRealnameComesWithTheJoin)
{
    Granted g("extended-join");
    ASSERT_NE(g.irc.Channels.Find("#Kestrune"), nullptr) << "our own join names the channel first too";
    g.feed(":bob!~bob@127.0.0.1 JOIN #Kestrune bobacct :Kestrune");
    g.feed(":carol!~c@h JOIN #Kestrune * :Carol C");
    // Each such join gives two events, the ordinary one first, so an owner who knows just
    // OnUserJoin misses nobody. The "*" of a user without an account is passed on as it is.
    EXPECT_EQ(g.log.take(), (Lines{"OnUserJoin(bob|~bob@127.0.0.1|#Kestrune)",
                                   "OnUserExtendedJoin(bob|~bob@127.0.0.1|#Kestrune|bobacct|Kestrune)",
                                   "OnUserJoin(carol|~c@h|#Kestrune)",
                                   "OnUserExtendedJoin(carol|~c@h|#Kestrune|*|Carol C)"}));
    EXPECT_TRUE(g.irc.Channels.Find("#Kestrune")->HasUser("bob"));
    // A server that writes a plain JOIN all the same is understood as before.
    g.feed(":dave!~d@h JOIN :#Kestrune");
    EXPECT_EQ(g.log.take(), Lines{"OnUserJoin(dave|~d@h|#Kestrune)"});
}

TEST(MultiPrefix, EveryMarkCountsInTheRegistry)
{
    Granted g("multi-prefix");
    g.feed(":irc.test 353 alice2 = #Kestrune :~&@owner @+both +voice %half alice2");
    const TChannels& c = *g.irc.Channels.Find("#Kestrune");
    // The flags after the name are operator and voice. "~&@owner" counts as operator, "@+both" as
    // both, and "%half" as neither. Operators come first, then voiced users, then the rest, by
    // name within each group.
    const std::vector<TUser> expected = {
        {"both", true, true}, {"owner", true, false}, {"voice", false, true}, {"alice2"}, {"half"}};
    EXPECT_EQ(c.Users, expected);
    // The event shows one mark for each user, the highest: "~&@owner" becomes "~owner" and
    // "@+both" becomes "@both". The full set is kept in the registry alone.
    EXPECT_EQ(g.log.take(), (Lines{"OnIRCNames(~owner,@both,+voice,%half,alice2|#Kestrune|false)"}));
    // Taking the operator mark leaves the voice.
    g.feed(":op!~o@h MODE #Kestrune -o both");
    // Without the operator mark, "both" is a voiced user like "voice" and sorts before it by name,
    // so it is still the first entry.
    EXPECT_TRUE(c.Users.front().IsVoice);
}
} // namespace
