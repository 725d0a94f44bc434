// The host tab on its own: loose widgets for its view, a session on the scripted link, the roster
// as the chat tab would give it. What Start decides is PlanHostGame's (its own tests); here, that the
// tab wires the controls, the roster and the session together.
#include "game/HostTab.h"
#include "lobby/Globals.h"
#include "lobby/PeerMessages.h"
#include "platform/RadioGroup.h"
#include "portmap/PortMapper.h"
#include "support/TestSession.h"
#include "support/TestWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <map>

namespace {

// The tab's controls, made loose, named as on the form.
struct HostControls {
    QTabWidget pcMain;
    QWidget* tabStart = new QWidget;
    QLineEdit* edtConfigPath = new QLineEdit(tabStart);
    QPushButton *btnConfigBrowse = new QPushButton(tabStart), *btnLoadConfig = new QPushButton(tabStart),
                *btnSaveConfig = new QPushButton(tabStart);
    QButtonGroup *grpGameModeGroup = group(kGameModeItems), *grpGameTypeGroup = group(kGameTypeItems),
                 *grpGameGroup = group(kGameItems), *grpSkillGroup = group(kSkillItems),
                 *grpDupAmountGroup = group(kDupItems);
    QLineEdit *edtMapName = edit("01"), *edtFragLimit = edit("0"), *edtTimeLimit = edit("0");
    QCheckBox *chkNoMonsters = new QCheckBox(tabStart), *chkItemRespawn = new QCheckBox(tabStart);
    QListWidget* lstPWADs = new QListWidget(tabStart);
    QLineEdit* edtPWADPath = edit("");
    QPushButton *btnPWADBrowse = new QPushButton(tabStart), *btnAddPWAD = new QPushButton(tabStart),
                *btnRepPWAD = new QPushButton(tabStart), *btnDelPWAD = new QPushButton(tabStart);
    QLineEdit* edtIPAddr = edit("");
    QPushButton* btnGetIP = new QPushButton(tabStart);
    QLineEdit* edtPortNum = edit("2342");
    QCheckBox *chkDedicated = new QCheckBox(tabStart), *chkExtraTic = new QCheckBox(tabStart),
              *chkOldsync = new QCheckBox(tabStart), *chkOpenGame = new QCheckBox(tabStart);
    QSpinBox* spnPlayersWanted = spin();
    QLineEdit* edtCommandLine = edit("");
    QPushButton* btnStart = new QPushButton(tabStart);
    HostControls() { pcMain.addTab(tabStart, QStringLiteral("Host Game")); }

    QButtonGroup* group(int items)
    {
        auto* g = new QButtonGroup(tabStart);
        for (int i = 0; i < items; ++i)
            g->addButton(new QRadioButton(tabStart), i);
        g->button(0)->setChecked(true);
        return g;
    }
    QLineEdit* edit(const char* text) { return new QLineEdit(QString::fromLatin1(text), tabStart); }
    QSpinBox* spin()
    {
        auto* s = new QSpinBox(tabStart);
        s->setRange(kLeastPlayersWanted, kMostPlayersWanted);
        s->setValue(kMostPlayersWanted);
        return s;
    }

    HostView view(QWidget* window)
    {
        return {.window = window,
                .pcMain = &pcMain,
                .tabStart = tabStart,
                .edtConfigPath = edtConfigPath,
                .btnConfigBrowse = btnConfigBrowse,
                .btnLoadConfig = btnLoadConfig,
                .btnSaveConfig = btnSaveConfig,
                .grpGameModeGroup = grpGameModeGroup,
                .grpGameTypeGroup = grpGameTypeGroup,
                .grpGameGroup = grpGameGroup,
                .grpSkillGroup = grpSkillGroup,
                .grpDupAmountGroup = grpDupAmountGroup,
                .edtMapName = edtMapName,
                .edtFragLimit = edtFragLimit,
                .edtTimeLimit = edtTimeLimit,
                .chkNoMonsters = chkNoMonsters,
                .chkItemRespawn = chkItemRespawn,
                .lstPWADs = lstPWADs,
                .edtPWADPath = edtPWADPath,
                .btnPWADBrowse = btnPWADBrowse,
                .btnAddPWAD = btnAddPWAD,
                .btnRepPWAD = btnRepPWAD,
                .btnDelPWAD = btnDelPWAD,
                .edtIPAddr = edtIPAddr,
                .btnGetIP = btnGetIP,
                .edtPortNum = edtPortNum,
                .chkDedicated = chkDedicated,
                .chkExtraTic = chkExtraTic,
                .chkOldsync = chkOldsync,
                .chkOpenGame = chkOpenGame,
                .spnPlayersWanted = spnPlayersWanted,
                .edtCommandLine = edtCommandLine,
                .btnStart = btnStart};
    }
};

struct LooseHostTab {
    TestSession t;
    FixedRoster roster;
    HostControls ui;
    THostTab tab{ui.view(&t.window), t.session, roster, t.dialogs, t.launcher};

    LooseHostTab()
    {
        const std::filesystem::path root = t.dir.path().toStdString();
        WriteFile(root / "iwads" / "doom2.wad", "the IWAD");
        WriteFile(root / "game" / "chocolate-doom", "the game");
        t.session.changeSettings([&](TSettings& s) {
            TprogConfig& config = s.ProgConfig;
            config.IWADPath = (root / "iwads").string();
            config.ChocDoomPath = (root / "game").string();
            config.ChocDoomExe = "chocolate-doom";
        });
    }
};

TEST(HostTab, StartInvitesTheRostersSelectionOnTheSessionAndStartsTheServer)
{
    LooseHostTab h;
    h.t.registered("hoster");
    h.roster.userHost = "~hoster@192.0.2.1";
    h.roster.nicks = {"alice", "bob", "carol", "hoster"};
    // Deliberately not in the order of nicks: the invitations must follow the selection, carol
    // before alice, and the loop below checks each line against its place in it.
    h.roster.selected = {"carol", "alice"};
    SetItemIndex(*h.ui.grpGameModeGroup, kMultiplayer);
    SetItemIndex(*h.ui.grpGameGroup, 1);
    h.ui.edtIPAddr->setText(QStringLiteral("192.0.2.1"));
    h.ui.btnStart->click();

    ASSERT_TRUE(h.t.dialogs.errors().isEmpty()) << h.t.dialogs.errors().join('\n').toStdString();
    const std::vector<std::string> sent = h.t.takeSent();
    ASSERT_EQ(sent.size(), 2u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::string to = h.roster.selected[i];
        EXPECT_TRUE(sent[i].starts_with("NOTICE " + to + " :" + std::string(TokGameRequest))) << sent[i];
        TGameInfo request;
        // Cuts the message text out of the raw line: it starts two past " :", and the length
        // leaves off that separator and the closing CR LF. For "NOTICE alice :xyz" with its line
        // end, the size is 19 and the separator is at 12, so 19 - 12 - 4 = 3 characters remain.
        DecodeGameRequest(sent[i].substr(sent[i].find(" :") + 2, sent[i].size() - sent[i].find(" :") - 4),
                          request);
        EXPECT_EQ(request.HostAddr, "192.0.2.1");
        EXPECT_EQ(request.IWAD, "doom2.wad");
    }
    ASSERT_EQ(h.t.launcher.started.size(), 1u);
    // contains compares whole arguments, so a longer option that merely includes this text would
    // not pass.
    EXPECT_TRUE(h.t.launcher.started[0].arguments.contains(QStringLiteral("-server")));
}

// The Game list is the table's: its captions, and a hint of how each game numbers its maps.
TEST(HostTab, TheGameListOffersTheTablesGames)
{
    LooseHostTab h;
    ASSERT_EQ(h.ui.grpGameGroup->buttons().size(), static_cast<qsizetype>(Games.size()));
    for (std::size_t i = 0; i < Games.size(); ++i) {
        const QAbstractButton* item = h.ui.grpGameGroup->button(static_cast<int>(i));
        EXPECT_EQ(item->text().toStdString(), Games[i].Title);
        EXPECT_TRUE(
            item->toolTip().startsWith(QString::fromUtf8(Games[i].IWAD.data(), Games[i].IWAD.size())));
    }
    EXPECT_EQ(
        h.ui.grpGameGroup->button(5)->toolTip(),
        QStringLiteral("freedoom1.wad: Map # is the episode (1 to 4) and the map (1 to 9), as in \"1 5\""));
    EXPECT_EQ(h.ui.grpGameGroup->button(6)->toolTip(),
              QStringLiteral("freedoom2.wad: Map # is a number from 1 to 32, as in 07"));
}

// Until the user picks a game (or loads a set-up), the Game list shows one whose IWAD is there.
TEST(HostTab, TheGameListShowsAnInstalledGameUntilTheUserPicksOne)
{
    const auto present = [](std::initializer_list<std::size_t> there) {
        std::vector<bool> p(Games.size(), false);
        for (const std::size_t i : there)
            p[i] = true;
        return p;
    };
    LooseHostTab h;
    h.tab.gamesPresent(present({5, 6}));
    EXPECT_EQ(ItemIndex(*h.ui.grpGameGroup), 5) << "the first one that is there";
    h.tab.gamesPresent(present({1, 6}));
    EXPECT_EQ(ItemIndex(*h.ui.grpGameGroup), 1) << "the one shown went";
    h.tab.gamesPresent(present({}));
    EXPECT_EQ(ItemIndex(*h.ui.grpGameGroup), 1) << "with none there, the list stays";
    h.ui.grpGameGroup->button(3)->click();
    h.tab.gamesPresent(present({5}));
    EXPECT_EQ(ItemIndex(*h.ui.grpGameGroup), 3) << "the user's own choice stays";
}

TEST(HostTab, GetAddrAsksTheServerAndTakesItsReply)
{
    LooseHostTab h;
    h.t.registered("hoster");
    h.ui.btnGetIP->click();
    // The whole output is compared, so the click must send this one line and nothing else, asking
    // about the session's own nickname.
    EXPECT_EQ(h.t.takeSent(), std::vector<std::string>{"USERHOST hoster\r\n"});
    // In a 302 reply the "+" after "=" says that the user is not away. The address is what follows
    // "@".
    h.t.receive(":irc.test 302 hoster :hoster=+~hoster@198.51.100.7");
    EXPECT_EQ(h.ui.edtIPAddr->text(), QStringLiteral("198.51.100.7"));
}

// Get Addr clicked again and again: every USERHOST would wait its turn in the paced output and hold
// back what the user types next. One is asked at a time; its reply, or a new connection, lets the next
// one go.
TEST(HostTab, GetAddrAsksOnceWhileItsReplyIsOnTheWay)
{
    LooseHostTab h;
    // The component's time now moves only when the test advances it, so the waiting period below
    // passes without any real delay.
    h.t.link.useClock(h.t.irc());
    h.t.registered("hoster");
    h.t.takeSent();
    // Counts queries already written and those still held in the paced queue, since a click may
    // cause either. Everything in the queue is counted, so nothing else may be waiting there. The
    // written lines are taken out as they are counted, so each call reports only what is new since
    // the last one.
    const auto userhostLines = [&] {
        std::size_t n = h.t.irc().QueuedOutput();
        for (const std::string& line : h.t.takeSent())
            n += line.starts_with("USERHOST ") ? 1 : 0;
        return n;
    };

    for (int i = 0; i < 20; ++i)
        h.ui.btnGetIP->click();
    EXPECT_EQ(userhostLines(), 1u);

    h.t.receive(":irc.test 302 hoster :hoster=+~hoster@198.51.100.7");
    // The first click asks again because the reply has cleared the way; the second falls into the
    // new wait. Together they add one query.
    h.ui.btnGetIP->click();
    h.ui.btnGetIP->click();
    EXPECT_EQ(userhostLines(), 1u) << "the reply came: the next click asks again";

    // A server that never answers keeps the button waiting only a while.
    h.ui.btnGetIP->click();
    EXPECT_EQ(userhostLines(), 0u);
    // The query from the previous step was never answered, so only the passing of time can free
    // the button here.
    h.t.link.advance(std::chrono::seconds(30));
    h.t.takeSent();
    h.ui.btnGetIP->click();
    EXPECT_EQ(userhostLines(), 1u);

    // Again a query is outstanding, but the clock is not advanced this time. It is the new
    // connection, not the waiting period, that must free the button.
    h.t.link.closed();
    h.t.registered("hoster");
    h.t.takeSent();
    h.ui.btnGetIP->click();
    EXPECT_EQ(userhostLines(), 1u) << "a connection that went before the reply leaves the button working";
}

// An invited player who changes nickname before answering answers under the new one: the host hears
// it, instead of a false "did not answer" two minutes later.
TEST(HostTab, AnInvitedPlayerWhoChangesNicknameIsStillHeard)
{
    LooseHostTab h;
    h.t.registered("hoster");
    h.roster.userHost = "~hoster@192.0.2.1";
    h.roster.nicks = {"alice", "hoster"};
    h.roster.selected = {"alice"};
    SetItemIndex(*h.ui.grpGameModeGroup, kMultiplayer);
    SetItemIndex(*h.ui.grpGameGroup, 1);
    h.ui.edtIPAddr->setText(QStringLiteral("192.0.2.1"));
    h.ui.btnStart->click();
    // Confirms that the invitation is being waited for before the rename; otherwise the empty list
    // at the end would prove nothing.
    ASSERT_EQ(h.tab.awaitedAnswers(), std::vector<std::string>{"alice"});

    h.t.receive(":alice!a@h NICK :Alice2");
    // Awaited names are held in lower case, so Alice2 is listed as alice2 and an answer matches
    // however the nickname is capitalised.
    EXPECT_EQ(h.tab.awaitedAnswers(), std::vector<std::string>{"alice2"});
    h.t.receive(":Alice2!a@h NOTICE hoster :krGAck: joined");
    EXPECT_TRUE(h.tab.awaitedAnswers().empty());
    ASSERT_FALSE(h.roster.lines.empty());
    // The message to the host keeps the capitals the server sent, unlike the awaited list.
    EXPECT_TRUE(h.roster.lines.back().startsWith(QStringLiteral("*** Alice2 accepted")))
        << h.roster.lines.back().toStdString();
}

// The game starts by itself once everybody invited is in: when somebody is not coming, the host is told
// once the last answer is in, and what to do in the game's window.
TEST(HostTab, TheHostIsToldWhenSomebodyInvitedIsNotComing)
{
    const QString nobody =
        QStringLiteral("*** Nobody invited is coming to the game: Esc in the game's window ends "
                       "it, Space starts it with those present.");
    const QString notAll =
        QStringLiteral("*** Not everybody invited is coming, so the game will not start by "
                       "itself: Space in the game's window starts it with those present, Esc "
                       "ends it.");
    struct Case {
        const char* what;
        const char* alice;
        const char* bob;
        bool dedicated;
        std::optional<QString> line;
    };
    const Case cases[] = {
        {"both declined or failed", "declined", "missing x.wad", false, nobody},
        {"one of two", "joined", "checksum doom2.wad", false, notAll},
        {"everybody", "joined", "joined", false, std::nullopt},
        {"a dedicated server has no window to press a key in", "declined", "declined", true, std::nullopt},
    };
    for (const Case& c : cases) {
        LooseHostTab h;
        h.t.registered("hoster");
        h.roster.nicks = {"alice", "bob", "hoster"};
        h.roster.selected = {"alice", "bob"};
        SetItemIndex(*h.ui.grpGameModeGroup, kMultiplayer);
        SetItemIndex(*h.ui.grpGameGroup, 1);
        h.ui.chkDedicated->setChecked(c.dedicated);
        h.ui.edtIPAddr->setText(QStringLiteral("192.0.2.1"));
        h.t.launcher.keepRunning = true;
        h.ui.btnStart->click();
        ASSERT_TRUE(h.tab.gameRunning()) << c.what;
        h.t.receive(":alice!a@h NOTICE hoster :krGAck: " + std::string(c.alice));
        EXPECT_TRUE(std::find(h.roster.lines.begin(), h.roster.lines.end(), nobody) == h.roster.lines.end())
            << c.what << ": not before the last answer";
        h.t.receive(":bob!b@h NOTICE hoster :krGAck: " + std::string(c.bob));
        ASSERT_EQ(h.roster.lines.size(), c.line ? 3u : 2u) << c.what;
        if (c.line) {
            EXPECT_EQ(h.roster.lines.back(), *c.line) << c.what;
        }
    }

    // A game that has ended waits for nobody: nothing is said.
    LooseHostTab h;
    h.t.registered("hoster");
    h.roster.selected = {"alice"};
    SetItemIndex(*h.ui.grpGameModeGroup, kMultiplayer);
    SetItemIndex(*h.ui.grpGameGroup, 1);
    h.ui.edtIPAddr->setText(QStringLiteral("192.0.2.1"));
    h.ui.btnStart->click();
    ASSERT_FALSE(h.tab.gameRunning());
    h.t.receive(":alice!a@h NOTICE hoster :krGAck: declined");
    EXPECT_EQ(h.roster.lines.size(), 1u);
}

// The router is asked to forward the game port only when an invited player is, or may be, outside our
// network: for a game of players on this computer or its network it would only end in advice to
// forward the port by hand.
TEST(HostTab, StartAndGetAddrAskTheRouterOnlyForPlayersOutside)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> hosts;
        bool asked;
    };
    const Case cases[] = {
        {"this computer", {{"alice", "127.0.0.1"}, {"bob", "localhost"}}, false},
        {"the local network", {{"alice", "192.168.1.20"}, {"bob", "10.0.0.7"}}, false},
        {"behind our own router", {{"alice", "198.51.100.4"}, {"bob", "198.51.100.4"}}, false},
        {"one outside", {{"alice", "192.168.1.20"}, {"bob", "203.0.113.9"}}, true},
        {"one not known yet", {{"alice", "192.168.1.20"}}, true},
    };
    for (const bool start : {true, false}) {
        for (const Case& c : cases) {
            LooseHostTab h;
            h.t.registered("hoster");
            h.roster.userHost = "~hoster@198.51.100.4";
            h.roster.nicks = {"alice", "bob", "hoster"};
            h.roster.selected = {"alice", "bob"};
            h.roster.hosts = c.hosts;
            PortMapper mapper;
            h.t.session.changeSettings([](TSettings& s) { s.MapGamePort = true; });
            THostTab tab{h.ui.view(&h.t.window), h.t.session, h.roster, h.t.dialogs, h.t.launcher, &mapper};
            SetItemIndex(*h.ui.grpGameModeGroup, kMultiplayer);
            SetItemIndex(*h.ui.grpGameGroup, 1);
            h.ui.edtIPAddr->setText(QStringLiteral("192.168.1.2"));
            if (start)
                tab.btnStartClick();
            else
                tab.btnGetIPClick();
            ASSERT_TRUE(h.t.dialogs.errors().isEmpty())
                << c.what << h.t.dialogs.errors().join('\n').toStdString();
            EXPECT_EQ(mapper.state() != PortMapper::State::Idle, c.asked)
                << c.what << (start ? ", Start" : ", Get Addr");
            mapper.unmap();
        }
    }
}

// Invitations still waiting for their turn when the connection drops never leave: the host is told
// so for each, and only the players who were invited hear "did not answer".
TEST(HostTab, InvitationsCutOffByADropAreReportedNotSentAndNotAwaited)
{
    LooseHostTab h;
    h.t.link.useClock(h.t.irc());
    h.t.registered("hoster");
    h.roster.userHost = "~hoster@192.0.2.1";
    h.roster.nicks = {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "hoster"};
    h.roster.selected = {"p1", "p2", "p3", "p4", "p5", "p6", "p7"};
    SetItemIndex(*h.ui.grpGameModeGroup, kMultiplayer);
    SetItemIndex(*h.ui.grpGameGroup, 1);
    h.ui.edtIPAddr->setText(QStringLiteral("192.0.2.1"));
    h.tab.answerTimeoutMs = 200;
    h.ui.btnStart->click();
    std::vector<std::string> invited;
    for (const std::string& line : h.t.takeSent())
        invited.push_back(line.substr(7, line.find(' ', 7) - 7));
    ASSERT_GE(invited.size(), 1u);
    ASSERT_LT(invited.size(), 7u) << "the rest wait for their turn";

    h.t.link.closed();
    std::vector<QString> notSent;
    for (const QString& line : h.roster.lines)
        if (line.contains(QStringLiteral("was not sent"))) notSent.push_back(line);
    ASSERT_EQ(notSent.size(), 7 - invited.size());
    EXPECT_EQ(notSent.front(),
              QStringLiteral("*** The invitation to p%1 was not sent: the connection was lost.")
                  .arg(invited.size() + 1));
    std::vector<std::string> awaited = h.tab.awaitedAnswers();
    EXPECT_EQ(awaited, invited);

    h.roster.lines.clear();
    ASSERT_TRUE(WaitFor([&] { return h.tab.awaitedAnswers().empty(); }, 2000));
    ASSERT_EQ(h.roster.lines.size(), invited.size());
    for (std::size_t i = 0; i < invited.size(); ++i)
        EXPECT_EQ(
            h.roster.lines[i],
            QStringLiteral("*** %1 did not answer the invitation.").arg(QString::fromStdString(invited[i])));
}

// On a slow server invitations leave one by one: one still waiting for its turn when the answer time
// runs out has been read by nobody and is not reported unanswered until it has gone and had its time.
TEST(HostTab, AnInvitationStillWaitingItsTurnIsNotReportedUnanswered)
{
    LooseHostTab h;
    h.t.link.useClock(h.t.irc());
    h.t.registered("hoster");
    h.roster.userHost = "~hoster@192.0.2.1";
    h.roster.nicks = {"p1", "p2", "p3", "p4", "p5", "hoster"};
    h.roster.selected = {"p1", "p2", "p3", "p4", "p5"};
    SetItemIndex(*h.ui.grpGameModeGroup, kMultiplayer);
    SetItemIndex(*h.ui.grpGameGroup, 1);
    h.ui.edtIPAddr->setText(QStringLiteral("192.0.2.1"));
    h.tab.answerTimeoutMs = 100;
    h.ui.btnStart->click();
    const std::size_t gone = h.t.takeSent().size();
    ASSERT_LT(gone, 5u);
    ASSERT_TRUE(WaitFor([&] { return h.roster.lines.size() == gone; }, 2000));
    EXPECT_EQ(h.tab.awaitedAnswers().size(), 5 - gone) << "the rest are still awaited";
    EXPECT_EQ(h.roster.lines.back(), QStringLiteral("*** p%1 did not answer the invitation.").arg(gone));

    h.t.link.advance(std::chrono::seconds(10));
    ASSERT_EQ(h.t.takeSent().size(), 5 - gone);
    ASSERT_TRUE(WaitFor([&] { return h.tab.awaitedAnswers().empty(); }, 2000));
    EXPECT_EQ(h.roster.lines.size(), 5u);
    EXPECT_EQ(h.roster.lines.back(), QStringLiteral("*** p5 did not answer the invitation."));
}

// Get Addr asks the router, and Start asks it again a moment later: where no router answers, the
// host is told once what to forward by hand, not twice in a row.
TEST(HostTab, TheSameRouterAdviceIsNotRepeatedAtOnce)
{
    LooseHostTab h;
    h.t.link.useClock(h.t.irc());
    h.t.registered("hoster");
    PortMapper mapper;
    // A second tab on the same controls and session, this time with a port mapper; the one inside
    // LooseHostTab has none. The test clicks nothing and drives this tab only through the mapper's
    // signals. It is declared after the mapper and so is destroyed before it.
    THostTab tab{h.ui.view(&h.t.window), h.t.session, h.roster, h.t.dialogs, h.t.launcher, &mapper};
    PortMapProblem none;
    none.reason = QStringLiteral("No router answered the request to forward UDP port 2342.");
    none.advice = QStringLiteral("Forward it by hand.");
    // Counts exact matches of the full message, so other lines in the roster do not disturb the
    // result.
    const auto adviceLines = [&] {
        return std::count(h.roster.lines.begin(), h.roster.lines.end(), QStringLiteral("*** ") + none.text());
    };

    emit mapper.failed(none);
    emit mapper.failed(none);
    EXPECT_EQ(adviceLines(), 1);

    // Moves the clock past the period in which a repeat is held back.
    h.t.link.advance(std::chrono::minutes(2));
    emit mapper.failed(none);
    EXPECT_EQ(adviceLines(), 2) << "a later game is told again";

    // Keeps the same advice and changes only the reason. No time passes before it is emitted, so
    // it must be shown because it differs, not because the earlier message has aged.
    PortMapProblem other = none;
    other.reason = QStringLiteral("The router refused to forward UDP port 2342.");
    emit mapper.failed(other);
    EXPECT_EQ(h.roster.lines.back(), QStringLiteral("*** ") + other.text()) << "a different problem is told";
}

} // namespace
