// The chat tab on its own: loose widgets for its view and a session on the scripted link. The rules
// (commands, lists) have their own tests; here, that the tab follows the connection and shows the
// lobby from the session's events, and offers the roster the other subsystems read.
#include "chat/ChatTab.h"
#include "support/ListEntries.h"
#include "support/TestSession.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

struct LooseChatTab {
    TestSession t;
    QTabWidget pcMain;
    QWidget* tabChat = new QWidget;
    QPlainTextEdit* richedtDisplay = new QPlainTextEdit(tabChat);
    QListView* lstNicknames = new QListView(tabChat);
    QListView* lstKRClients = new QListView(tabChat);
    QLineEdit* edtMaxPlayers = new QLineEdit(tabChat);
    QPushButton* btnRepop = new QPushButton(tabChat);
    QLineEdit* edtInput = new QLineEdit(tabChat);
    QLabel* lblInputRoom = new QLabel(tabChat);
    QFrame* pnlFind = new QFrame(tabChat);
    QLineEdit* edtFind = new QLineEdit(pnlFind);
    QPushButton *btnFindNext = new QPushButton(pnlFind), *btnFindPrev = new QPushButton(pnlFind),
                *btnFindClose = new QPushButton(pnlFind);
    QLabel* lblFindResult = new QLabel(pnlFind);
    QAction Connect1, Add1, Delete1, OpenList2, AddUser1, DeleteUser1, OpenList1;
    std::unique_ptr<TChatTab> tab;

    LooseChatTab()
    {
        pcMain.addTab(tabChat, QStringLiteral("Chat"));
        t.session.changeSettings([&](TSettings& s) {
            s.ProgConfig.Nickname = "me";
            s.ProgConfig.AltNick = "me_";
            s.ServerList = {"irc.test:6697"};
            s.SelectedServer = 0;
        });
        tab = std::make_unique<TChatTab>(ChatView{.window = &t.window,
                                                  .pcMain = &pcMain,
                                                  .tabChat = tabChat,
                                                  .richedtDisplay = richedtDisplay,
                                                  .lstNicknames = lstNicknames,
                                                  .lstKRClients = lstKRClients,
                                                  .edtMaxPlayers = edtMaxPlayers,
                                                  .btnRepop = btnRepop,
                                                  .edtInput = edtInput,
                                                  .lblInputRoom = lblInputRoom,
                                                  .pnlFind = pnlFind,
                                                  .edtFind = edtFind,
                                                  .btnFindNext = btnFindNext,
                                                  .btnFindPrev = btnFindPrev,
                                                  .btnFindClose = btnFindClose,
                                                  .lblFindResult = lblFindResult,
                                                  .Connect1 = &Connect1,
                                                  .Add1 = &Add1,
                                                  .Delete1 = &Delete1,
                                                  .OpenList2 = &OpenList2,
                                                  .AddUser1 = &AddUser1,
                                                  .DeleteUser1 = &DeleteUser1,
                                                  .OpenList1 = &OpenList1},
                                         t.session, t.dialogs);
    }

    QStringList lines()
    {
        tab->flushDisplay();
        QStringList out;
        for (const QString& line : richedtDisplay->toPlainText().split('\n'))
            out << line.mid(line.indexOf(QStringLiteral("]: ")) + 3);
        return out;
    }
};

TEST(ChatTab, FollowsTheConnectionFromConnectToDisconnected)
{
    LooseChatTab c;
    c.Connect1.trigger();
    ASSERT_EQ(c.t.link.opened.size(), 1u);
    EXPECT_EQ(c.t.link.opened[0].Host, "irc.test");
    EXPECT_EQ(c.t.link.opened[0].Port, "6697");

    c.t.link.connected();
    EXPECT_EQ(c.lines(), QStringList{"*** Connecting.."});
    EXPECT_EQ(c.Connect1.text(), QStringLiteral("Disconnect"));
    c.t.takeSent();
    c.t.receive(":irc.test 001 me :Welcome");
    c.t.receive(":irc.test 376 me :End of MOTD");
    EXPECT_EQ(c.t.takeSent(), std::vector<std::string>{"Join #Kestrune\r\n"});
    c.t.receive(":me!~me@192.0.2.7 JOIN :#Kestrune");
    EXPECT_EQ(c.tab->ownUserHost(), "~me@192.0.2.7");

    c.t.session.changeSettings([](TSettings& s) { s.QuitMessage = "bye"; });
    c.Connect1.trigger();
    EXPECT_EQ(c.t.takeSent(), std::vector<std::string>{"QUIT :bye\r\n"});
    c.t.link.closed();
    EXPECT_EQ(c.lines().last(), QStringLiteral("*** Disconnected."));
    EXPECT_EQ(c.Connect1.text(), QStringLiteral("Connect"));
}

TEST(ChatTab, ShowsTheLobbyAndOffersItsRoster)
{
    LooseChatTab c;
    c.t.registered("me");
    c.t.receive(":irc.test 353 me = #Kestrune :me @bob +carol");
    c.t.receive(":irc.test 366 me #Kestrune :End of NAMES list");
    c.t.receive(":dave!d@h JOIN :#Kestrune");
    c.t.receive(":carol!c@h PART #Kestrune :later");
    EXPECT_EQ(c.tab->nicknames(), (std::vector<std::string>{"@bob", "dave", "me"}));

    c.t.receive(":bob!b@h PRIVMSG #Kestrune :hello");
    c.t.session.state().IgnoreList = {"dave"};
    c.t.receive(":dave!d@h PRIVMSG #Kestrune :spam");
    c.t.receive(":bob!b@h PRIVMSG me :psst");
    EXPECT_EQ(c.lines(), (QStringList{"* dave has joined", "* carol has parted (later)", "<bob> hello",
                                      "PM <bob> psst"}));

    // Populate List: one WHO for the lobby; replies with the program's realname make clients.
    c.btnRepop->click();
    EXPECT_EQ(c.t.takeSent(), std::vector<std::string>{"WHO #Kestrune\r\n"});
    c.t.receive(":irc.test 352 me #Kestrune b h irc.test bob H@ :0 Kestrune");
    c.t.receive(":irc.test 352 me #Kestrune d h irc.test dave H :0 someone else");
    c.t.receive(":irc.test 315 me #Kestrune :End of WHO list");
    EXPECT_TRUE(c.tab->selectedClients().empty());
    QCoreApplication::processEvents(); // the view hears of the pass's changes at its end
    ASSERT_EQ(c.lstKRClients->model()->rowCount(), 1);
    c.lstKRClients->setCurrentIndex(c.lstKRClients->model()->index(0, 0));
    EXPECT_EQ(c.tab->currentClient(), "bob");
    // Where the server sees each client: the host tab tells players on our network from those outside.
    EXPECT_EQ(c.tab->hostOf("BOB"), "h");
    EXPECT_EQ(c.tab->hostOf("dave"), "") << "no client";
    c.t.receive(":bob!b@h NICK :robert");
    EXPECT_EQ(c.tab->hostOf("robert"), "h");
    c.t.receive(":robert!b@h QUIT :gone");
    EXPECT_EQ(c.tab->hostOf("robert"), "");
}

// A stranger who floods private messages while the window is in the background: every line is shown
// and the taskbar alerted, but the desktop notification (the tray's, which listens for Highlighted)
// comes once in ten seconds, not once a line.
TEST(ChatTab, AFloodOfHighlightsGivesOneNoticeInTenSeconds)
{
    LooseChatTab c;
    c.t.link.useClock(c.t.irc());
    c.t.session.changeSettings([](TSettings& s) { s.AlertOnHighlight = true; });
    int alerts = 0;
    QStringList notices;
    c.tab->AlertWindow = [&](QWidget*, int) { ++alerts; };
    c.tab->WindowIsActive = [] { return false; };
    QObject::connect(c.tab.get(), &TChatTab::Highlighted, [&](const QString& line) { notices << line; });
    c.t.registered("me");

    for (int i = 0; i < 50; ++i)
        c.t.receive(":eve!e@h PRIVMSG me :spam " + std::to_string(i));
    EXPECT_EQ(c.lines().filter(QStringLiteral("PM <eve> spam")).size(), 50);
    EXPECT_EQ(alerts, 50);
    EXPECT_EQ(notices, QStringList{QStringLiteral("PM <eve> spam 0")});

    c.t.link.advance(std::chrono::seconds(9));
    c.t.receive(":eve!e@h PRIVMSG me :still");
    EXPECT_EQ(notices.size(), 1);
    c.t.link.advance(std::chrono::seconds(1));
    c.t.receive(":bob!b@h PRIVMSG me :a game?");
    EXPECT_EQ(notices.last(), QStringLiteral("PM <bob> a game?"));
    EXPECT_EQ(notices.size(), 2);
}

// An impatient user clicks Populate List again and again: each WHO would wait its turn in the paced
// output, and a chat line typed after twenty clicks would reach the lobby only twenty seconds later.
// One WHO of the lobby is asked at a time; its end, or a new connection, lets the next one go.
TEST(ChatTab, PopulateListAsksOnceWhileItsAnswerIsOnTheWay)
{
    LooseChatTab c;
    c.t.link.useClock(c.t.irc());
    c.t.registered("me");
    c.t.receive(":irc.test 353 me = #Kestrune :me @bob");
    c.t.receive(":irc.test 366 me #Kestrune :End of NAMES list");
    c.t.takeSent();
    const auto whoLines = [&] {
        std::size_t n = c.t.irc().QueuedOutput();
        for (const std::string& line : c.t.takeSent())
            n += line == "WHO #Kestrune\r\n" ? 1 : 0;
        return n;
    };

    for (int i = 0; i < 20; ++i)
        c.btnRepop->click();
    EXPECT_EQ(whoLines(), 1u);

    c.t.receive(":irc.test 352 me #Kestrune b h irc.test bob H@ :0 Kestrune");
    c.t.receive(":irc.test 315 me #Kestrune :End of WHO list");
    c.btnRepop->click();
    c.btnRepop->click();
    EXPECT_EQ(whoLines(), 1u) << "the answer came: the next click asks again";

    // A server may refuse the WHO without ending it (a load limit): after a while the button asks again.
    c.btnRepop->click();
    EXPECT_EQ(whoLines(), 0u);
    c.t.link.advance(std::chrono::seconds(30));
    c.t.takeSent();
    c.btnRepop->click();
    EXPECT_EQ(whoLines(), 1u);

    // A connection that went before the answer came leaves no click unanswered on the next one.
    c.t.link.closed();
    c.t.registered("me");
    c.t.receive(":irc.test 353 me = #Kestrune :me @bob");
    c.t.receive(":irc.test 366 me #Kestrune :End of NAMES list");
    c.t.takeSent();
    c.btnRepop->click();
    EXPECT_EQ(whoLines(), 1u);
}

// A netsplit's quits make one line, made again while they arrive; the same users coming back make
// one more. The lists follow every user at once; ordinary quits and joins among them keep their lines.
TEST(ChatTab, ANetsplitIsOneLineAndItsReturnAnother)
{
    LooseChatTab c;
    c.t.link.useClock(c.t.irc());
    c.t.registered("me");
    std::string names = "me @u0";
    for (int i = 1; i < 30; ++i)
        names += " u" + std::to_string(i);
    c.t.receive(":irc.test 353 me = #Kestrune :" + names);
    c.t.receive(":irc.test 366 me #Kestrune :End of NAMES list");
    const auto quit = [&](int i, const std::string& reason) {
        c.t.receive(":u" + std::to_string(i) + "!~u@192.0.2.9 QUIT :" + reason);
    };
    for (int i = 0; i < 20; ++i)
        quit(i, i == 12 ? "Quit: later" : "hub.test leaf.test");
    EXPECT_EQ(c.lines(),
              (QStringList{"* Netsplit hub.test <-> leaf.test, 19 quit: u0, u1, u2, u3, u4, u5, u6, "
                           "u7, u8, u9 and 9 more",
                           "* u12 has Quit (Quit: later)"}));
    c.t.link.advance(std::chrono::seconds(2));
    for (int i = 20; i < 23; ++i)
        quit(i, "hub.test leaf.test");
    EXPECT_EQ(c.lines().first(), "* Netsplit hub.test <-> leaf.test, 22 quit: u0, u1, u2, u3, u4, u5, u6, "
                                 "u7, u8, u9 and 12 more");
    EXPECT_EQ(c.lines().size(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(Entries(*c.lstNicknames), (QStringList{"me", "u23", "u24", "u25", "u26", "u27", "u28", "u29"}));

    // The link comes back: the same users join again (with a stranger and the one who quit on her own).
    c.t.link.advance(std::chrono::seconds(40));
    c.t.receive(":zed!~z@192.0.2.9 JOIN :#Kestrune");
    for (int i = 0; i < 23; ++i)
        c.t.receive(":u" + std::to_string(i) + "!~u@192.0.2.9 JOIN :#Kestrune");
    c.t.receive(":irc.test MODE #Kestrune +o u0");
    EXPECT_EQ(c.lines().mid(2),
              (QStringList{"* zed has joined",
                           "* Netjoin hub.test <-> leaf.test, 22 back: u0, u1, u2, u3, u4, u5, "
                           "u6, u7, u8, u9 and 12 more",
                           "* u12 has joined", "* irc.test sets mode +o u0"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(Entries(*c.lstNicknames).size(), 32);
    EXPECT_EQ(Entries(*c.lstNicknames).front(), "@u0");

    // Long after, a quit of the same shape is a split of its own.
    c.t.link.advance(std::chrono::minutes(1));
    quit(5, "hub.test leaf.test");
    EXPECT_EQ(c.lines().last(), "* Netsplit hub.test <-> leaf.test, 1 quit: u5");
}

// Nicknames, chat, topics, part reasons and the login's account as a hostile server may send them:
// what would ring, hide text or turn a line around shows as a mark, in the display and in the lists,
// while the lists keep each nickname as sent, so look-ups and commands still find it.
TEST(ChatTab, HiddenCharactersFromOutsideShowAsMarks)
{
    LooseChatTab c;
    c.t.registered("me");
    c.t.receive(":irc.test 353 me = #Kestrune :me @ev\xE2\x80\xAEil b\x07ob");
    c.t.receive(":irc.test 366 me #Kestrune :End of NAMES list");
    c.t.receive(":irc.test 332 me #Kestrune :\x1b]0;owned\x07 map07");
    c.t.receive(":ev\xE2\x80\xAEil!~e@h PRIVMSG #Kestrune :a" + std::string(1, '\0') +
                "b\xEF\xBB\xBF"
                "c\x1b[5m");
    c.t.receive(":b\x07ob!~b@h PART #Kestrune :\xE2\x81\xA6gone");
    QCoreApplication::processEvents();
    EXPECT_EQ(Entries(*c.lstNicknames), (QStringList{QString::fromUtf8("@ev\uFFFDil"), "me"}));
    EXPECT_EQ(c.tab->nicknames(), (std::vector<std::string>{"@ev\xE2\x80\xAEil", "me"}));
    EXPECT_EQ(c.lines(), (QStringList{QString::fromUtf8("* Topic: \u241b]0;owned\u2407 map07"),
                                      QString::fromUtf8("<ev\uFFFDil> a\u2400b\uFFFDc\u241b[5m"),
                                      QString::fromUtf8("* b\u2407ob has parted (\uFFFDgone)")}));
}

} // namespace
