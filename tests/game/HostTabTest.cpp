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
#include <QTabWidget>
#include <gtest/gtest.h>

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
              *chkOldsync = new QCheckBox(tabStart);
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
        DecodeGameRequest(sent[i].substr(sent[i].find(" :") + 2, sent[i].size() - sent[i].find(" :") - 4),
                          request);
        EXPECT_EQ(request.HostAddr, "192.0.2.1");
        EXPECT_EQ(request.IWAD, "doom2.wad");
    }
    ASSERT_EQ(h.t.launcher.started.size(), 1u);
    EXPECT_TRUE(h.t.launcher.started[0].arguments.contains(QStringLiteral("-server")));
}

TEST(HostTab, GetAddrAsksTheServerAndTakesItsReply)
{
    LooseHostTab h;
    h.t.registered("hoster");
    h.ui.btnGetIP->click();
    EXPECT_EQ(h.t.takeSent(), std::vector<std::string>{"USERHOST hoster\r\n"});
    h.t.receive(":irc.test 302 hoster :hoster=+~hoster@198.51.100.7");
    EXPECT_EQ(h.ui.edtIPAddr->text(), QStringLiteral("198.51.100.7"));
}

// Get Addr clicked again and again: every USERHOST would wait its turn in the paced output and hold
// back what the user types next. One is asked at a time; its reply, or a new connection, lets the next
// one go.
TEST(HostTab, GetAddrAsksOnceWhileItsReplyIsOnTheWay)
{
    LooseHostTab h;
    h.t.link.useClock(h.t.irc());
    h.t.registered("hoster");
    h.t.takeSent();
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
    h.ui.btnGetIP->click();
    h.ui.btnGetIP->click();
    EXPECT_EQ(userhostLines(), 1u) << "the reply came: the next click asks again";

    // A server that never answers keeps the button waiting only a while.
    h.ui.btnGetIP->click();
    EXPECT_EQ(userhostLines(), 0u);
    h.t.link.advance(std::chrono::seconds(30));
    h.t.takeSent();
    h.ui.btnGetIP->click();
    EXPECT_EQ(userhostLines(), 1u);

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
    ASSERT_EQ(h.tab.awaitedAnswers(), std::vector<std::string>{"alice"});

    h.t.receive(":alice!a@h NICK :Alice2");
    EXPECT_EQ(h.tab.awaitedAnswers(), std::vector<std::string>{"alice2"});
    h.t.receive(":Alice2!a@h NOTICE hoster :krGAck: joined");
    EXPECT_TRUE(h.tab.awaitedAnswers().empty());
    ASSERT_FALSE(h.roster.lines.empty());
    EXPECT_TRUE(h.roster.lines.back().startsWith(QStringLiteral("*** Alice2 accepted")))
        << h.roster.lines.back().toStdString();
}

// Get Addr asks the router, and Start asks it again a moment later: where no router answers, the
// host is told once what to forward by hand, not twice in a row.
TEST(HostTab, TheSameRouterAdviceIsNotRepeatedAtOnce)
{
    LooseHostTab h;
    h.t.link.useClock(h.t.irc());
    h.t.registered("hoster");
    PortMapper mapper;
    THostTab tab{h.ui.view(&h.t.window), h.t.session, h.roster, h.t.dialogs, h.t.launcher, &mapper};
    PortMapProblem none;
    none.reason = QStringLiteral("No router answered the request to forward UDP port 2342.");
    none.advice = QStringLiteral("Forward it by hand.");
    const auto adviceLines = [&] {
        return std::count(h.roster.lines.begin(), h.roster.lines.end(), QStringLiteral("*** ") + none.text());
    };

    emit mapper.failed(none);
    emit mapper.failed(none);
    EXPECT_EQ(adviceLines(), 1);

    h.t.link.advance(std::chrono::minutes(2));
    emit mapper.failed(none);
    EXPECT_EQ(adviceLines(), 2) << "a later game is told again";

    PortMapProblem other = none;
    other.reason = QStringLiteral("The router refused to forward UDP port 2342.");
    emit mapper.failed(other);
    EXPECT_EQ(h.roster.lines.back(), QStringLiteral("*** ") + other.text()) << "a different problem is told";
}

} // namespace
