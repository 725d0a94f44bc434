// The join handler on its own: loose widgets for its view, a session on the scripted link. How a
// join is decided is DecideJoin's (its own tests); here, that notices from the session reach the
// question, the launcher and the profile answer.
#include "game/JoinHandler.h"
#include "game/HostPlan.h"
#include "game/InvitationQueue.h"
#include "game/PlayerLookupDialog.h"
#include "lobby/Globals.h"
#include "lobby/PeerMessages.h"
#include "session/AnswerWait.h"
#include "support/TestSession.h"
#include "support/TestWindow.h"

#include <QAction>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct LooseJoinHandler {
    TestSession t;
    FixedRoster roster;
    QAction Lookup1, LookupPlayer1;
    TJoinHandler join{JoinView{.window = &t.window, .Lookup1 = &Lookup1, .LookupPlayer1 = &LookupPlayer1},
                      t.session,
                      roster,
                      t.dialogs,
                      t.launcher,
                      t.getWad};
    std::string iwad, exe;

    LooseJoinHandler()
    {
        const std::filesystem::path root = t.dir.path().toStdString();
        iwad = WriteFile(root / "iwads" / "doom2.wad", "the IWAD");
        exe = WriteFile(root / "game" / "chocolate-doom", "the game");
        t.session.changeSettings([&](TSettings& s) {
            TprogConfig& config = s.ProgConfig;
            config.IWADPath = (root / "iwads").string();
            config.ChocDoomPath = (root / "game").string();
            config.ChocDoomExe = "chocolate-doom";
            config.Location = "Mars";
        });
        join.AlertWindow = nullptr;
        join.AlertBeep = nullptr;
        t.registered("joiner");
    }

    std::string invitation() const
    {
        TGameInfo request;
        request.HostAddr = "192.0.2.1";
        request.HostPort = "2342";
        request.IWAD = "doom2.wad";
        request.IWADChecksum = FileChecksum(iwad);
        request.ExeChecksum = FileChecksum(exe);
        request.Skill = 3;
        return EncodeGameRequest(request);
    }
};

TEST(JoinHandler, AnInvitationIsAskedAndYesStartsTheClient)
{
    LooseJoinHandler j;
    j.t.dialogs.yesNo = {true};
    j.t.receive(":hoster!h@198.51.100.2 NOTICE joiner :" + j.invitation());
    // Asked from the event loop, once the line's delivery is over.
    EXPECT_TRUE(j.t.dialogs.texts(ShownBox::Question).isEmpty());
    ASSERT_TRUE(WaitFor([&] { return !j.t.launcher.started.empty(); }));
    ASSERT_EQ(j.t.dialogs.texts(ShownBox::Question).size(), 1);
    EXPECT_TRUE(j.t.dialogs.texts(ShownBox::Question)[0].contains(QStringLiteral("hoster")));
    EXPECT_TRUE(j.t.dialogs.errors().isEmpty()) << j.t.dialogs.errors().join('\n').toStdString();
    ASSERT_EQ(j.t.launcher.started.size(), 1u);
    const QStringList& arguments = j.t.launcher.started[0].arguments;
    const auto connect = arguments.indexOf(QStringLiteral("-connect"));
    ASSERT_GE(connect, 0) << arguments.join(' ').toStdString();
    EXPECT_TRUE(arguments.value(connect + 1).startsWith(QStringLiteral("192.0.2.1")));
    // The host is told.
    EXPECT_EQ(j.t.takeSent(), std::vector<std::string>{"NOTICE hoster :krGAck: joined\r\n"});

    // An ignored sender is not asked at all.
    j.t.session.state().IgnoreList = {"HOSTER"};
    j.t.receive(":hoster!h@198.51.100.2 NOTICE joiner :" + j.invitation());
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(j.t.dialogs.texts(ShownBox::Question).size(), 1);
}

// Everyone in a channel gets its notices: an invitation or a profile request sent there would be
// asked of, or answered by, every Kestrune in it at once.
TEST(JoinHandler, TextsForOneUserSentToAChannelAreIgnored)
{
    LooseJoinHandler j;
    j.t.dialogs.yesNo = {true, true, true, true};
    j.t.takeSent();
    for (const char* target : {"#Kestrune", "@#Kestrune", "#other", "$*"}) {
        j.t.receive(":hoster!h@198.51.100.2 NOTICE " + std::string(target) + " :" + j.invitation());
        j.t.receive(":hoster!h@198.51.100.2 NOTICE " + std::string(target) + " :" +
                    std::string(TokInfoRequest));
    }
    WaitFor([] { return false; }, 50);
    EXPECT_TRUE(j.t.dialogs.shown.empty());
    EXPECT_TRUE(j.t.launcher.started.empty());
    EXPECT_TRUE(j.t.takeSent().empty());
    // The same texts sent to us alone still count.
    j.t.receive(":hoster!h@198.51.100.2 NOTICE JOINER :" + std::string(TokInfoRequest));
    EXPECT_EQ(j.t.takeSent().size(), 1u);
}

// Each invitation leaves one line in the chat: who, which game, what was answered.
TEST(JoinHandler, EachInvitationIsRecordedInTheChatWithItsAnswer)
{
    struct Case {
        const char* what;
        bool yes;
        std::function<void(TGameInfo&)> change;
        QString line;
    };
    const Case cases[] = {
        {"joined", true, [](TGameInfo&) {},
         QStringLiteral(
             "*** Game invite from hoster (DooM II, Deathmatch): you accepted, and the game starts.")},
        {"declined", false, [](TGameInfo&) {},
         QStringLiteral("*** Game invite from hoster (DooM II, Deathmatch): you declined.")},
        {"no such IWAD here", true, [](TGameInfo& r) { r.IWAD = "freedoom1.wad"; },
         QStringLiteral("*** Game invite from hoster (FreeDoom: Phase 1, Deathmatch): you could not join: "
                        "freedoom1.wad is missing.")},
        {"another IWAD", true, [](TGameInfo& r) { r.IWADChecksum = "0123"; },
         QStringLiteral(
             "*** Game invite from hoster (DooM II, Deathmatch): you could not join: your doom2.wad "
             "differs from the host's.")},
        {"a game we do not know, a control character", true,
         [](TGameInfo& r) {
             r.IWAD = "odd\x07.wad";
             r.GameType = "Coop\x1b";
         },
         QStringLiteral("*** Game invite from hoster (odd\uFFFD.wad, Coop\uFFFD): you could not join.")},
    };
    for (const Case& c : cases) {
        LooseJoinHandler j;
        j.t.dialogs.yesNo = {c.yes};
        TGameInfo request;
        DecodeGameRequest(j.invitation(), request);
        request.GameType = "Deathmatch";
        c.change(request);
        j.t.receive(":hoster!h@198.51.100.2 NOTICE joiner :" + EncodeGameRequest(request));
        ASSERT_TRUE(WaitFor([&] { return !j.roster.lines.empty(); })) << c.what;
        EXPECT_EQ(j.roster.lines, std::vector<QString>{c.line}) << c.what;
    }
}

// A host who invites again after each answer is heard every time; the hold is for invitations nobody
// has answered yet.
TEST(JoinHandler, AHostWhoInvitesAgainAfterEachAnswerIsNeverHeld)
{
    LooseJoinHandler j;
    auto now = std::chrono::steady_clock::now();
    j.join.Now = [&] { return now; };
    const int rounds = InvitationQueue::kBurst + 3;
    for (int i = 0; i < rounds; ++i) {
        j.t.dialogs.yesNo = {false};
        j.t.receive(":hoster!h@198.51.100.2 NOTICE joiner :" + j.invitation());
        ASSERT_TRUE(WaitFor([&] { return j.t.dialogs.texts(ShownBox::Question).size() == qsizetype(i + 1); }))
            << i;
        now += std::chrono::seconds(1);
    }
    for (const QString& line : j.roster.lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral("you declined."))) << line.toStdString();
    EXPECT_EQ(j.roster.lines.size(), std::size_t(rounds));
}

TEST(JoinHandler, ProfilesAreAskedForTheCurrentClientAndAnsweredFromTheSettings)
{
    LooseJoinHandler j;
    j.roster.current = "bob";
    j.Lookup1.trigger();
    EXPECT_EQ(j.t.takeSent(),
              std::vector<std::string>{"NOTICE bob :" + std::string(TokInfoRequest) + "\r\n"});

    j.t.receive(":bob!b@h NOTICE joiner :" + std::string(TokInfoRequest));
    const std::vector<std::string> sent = j.t.takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].starts_with("NOTICE bob :" + std::string(TokInfoLookup))) << sent[0];
    EXPECT_NE(sent[0].find("Mars"), std::string::npos) << sent[0];

    TPlayerInfo bob;
    bob.Nickname = "bob";
    bob.Location = "Venus";
    j.t.receive(":bob!b@h NOTICE joiner :" + EncodePlayerInfo(bob));
    EXPECT_EQ(j.t.session.state().PlayerLookupInfo.Location, "Venus");
    EXPECT_TRUE(j.join.playerDialog()->isVisible());
}

TEST(JoinHandler, LookupSaysWhatIsMissingAndTheMenusAskTheirOwnPick)
{
    LooseJoinHandler j;
    j.Lookup1.trigger();
    EXPECT_EQ(j.t.dialogs.messages(), QStringList{kLookupWhom});
    EXPECT_TRUE(j.t.takeSent().empty());

    // Player > Lookup asks whom either list picked last, the client list's popup its own entry.
    j.roster.current = "bob";
    j.roster.picked = "carol";
    j.Lookup1.trigger();
    j.LookupPlayer1.trigger();
    EXPECT_EQ(j.t.takeSent(),
              (std::vector<std::string>{"NOTICE carol :" + std::string(TokInfoRequest) + "\r\n",
                                        "NOTICE bob :" + std::string(TokInfoRequest) + "\r\n"}));

    j.t.link.closed();
    j.roster.picked = "dave";
    j.Lookup1.trigger();
    EXPECT_EQ(j.t.dialogs.errors(), QStringList{kRefuseNotConnected});
    EXPECT_TRUE(j.t.takeSent().empty());
}

// Lookup clicked again and again: each request would wait its turn in the paced output and hold back
// the chat, and the other side answers one asker once per half minute anyway. One request per player
// goes in that time; a click meanwhile shows the profile that came, and a later one asks again.
TEST(JoinHandler, LookupAsksEachPlayerOnceWithinTheAnswerersBudget)
{
    LooseJoinHandler j;
    auto now = std::chrono::steady_clock::now();
    j.join.Now = [&] { return now; };
    j.t.takeSent();
    const auto requestsTo = [&](const std::string& nick) {
        std::size_t n = j.t.irc().QueuedOutput();
        for (const std::string& line : j.t.takeSent())
            n += line == "NOTICE " + nick + " :" + std::string(TokInfoRequest) + "\r\n" ? 1 : 0;
        return n;
    };

    j.roster.current = "bob";
    for (int i = 0; i < 20; ++i)
        j.Lookup1.trigger();
    EXPECT_EQ(requestsTo("bob"), 1u);

    // Another player is asked at once.
    j.roster.current = "carol";
    j.LookupPlayer1.trigger();
    EXPECT_EQ(requestsTo("carol"), 1u);

    // The reply came and the dialog was closed: the next click within the half minute shows it again.
    TPlayerInfo bob;
    bob.Nickname = "bob";
    bob.Location = "Venus";
    j.t.receive(":bob!b@h NOTICE joiner :" + EncodePlayerInfo(bob));
    ASSERT_TRUE(j.join.playerDialog()->isVisible());
    j.join.playerDialog()->close();
    j.roster.current = "BOB";
    j.Lookup1.trigger();
    EXPECT_EQ(requestsTo("BOB"), 0u);
    EXPECT_TRUE(j.join.playerDialog()->isVisible());

    now += TAnswerWait::kPatience;
    j.Lookup1.trigger();
    EXPECT_EQ(requestsTo("BOB"), 1u) << "after the half minute the player is asked afresh";
}

} // namespace
