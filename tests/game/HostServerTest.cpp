// Hosting through the window against a real ngircd on loopback: the host window connects, fills its
// lists from the server, and invites plain TVortex clients that record what reaches them.
#include "HostWindowSupport.h"

#include "game/HostPlan.h"
#include "irc/Vortex.h"
#include "irc/VortexSocket.h"
#include "lobby/PeerMessages.h"
#include "support/TestIrcServer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Another Kestrune user in the lobby, reduced to the component.
struct Peer {
    // irc is built on a reference to this socket, so the socket has to be declared first;
    // destruction then runs the other way and irc goes before the socket it uses.
    VortexSocket socket;
    TVortex irc{socket};
    std::vector<std::pair<std::string, std::string>> notices; // sender, text
    std::vector<std::string> noticeLines;                     // the same, as the server relayed them
    bool joined = false;

    // The handlers are set before Connect so that nothing arriving early is missed. Some of them
    // capture this, so a Peer must stay where it was built; the tests keep each one as a local and
    // pass pointers to it.
    Peer(const TestIrcServer& server, const std::string& nick)
    {
        irc.IrcOptions.ServerHost = server.host();
        irc.IrcOptions.ServerPort = server.portText();
        irc.IrcOptions.MyNick = nick;
        irc.IrcOptions.UserName = std::string(ClientRealName);
        irc.IrcOptions.UserIdent = nick;
        // Joining waits for the call that marks the end of the message of the day; the calls
        // before it are ignored.
        irc.OnIRCMotd = [](TVortex& sender, const std::string&, bool end) {
            if (end) sender.Join(std::string(LobbyChannel));
        };
        irc.AfterJoined = [this](TVortex&, const std::string&) { joined = true; };
        // The raw line is kept beside the parsed notice because the length test needs the size of
        // what the server relayed, including the prefix that the parsed text lacks. The line comes
        // without its CR LF.
        irc.OnServerQuote = [this](TVortex&, const std::string& line) {
            if (line.find(" NOTICE ") != std::string::npos) noticeLines.push_back(line);
        };
        irc.OnMessageNotice = [this](TVortex&, const std::string& nick, const std::string& text) {
            notices.emplace_back(nick, text);
        };
        irc.Connect();
    }
};

// A test usually connects the host, adds peers, waits until both sides see each other, selects
// clients, fills in the tab and clicks Start. Helpers that use ASSERT macros must return void,
// because a failing ASSERT returns from the function it stands in.
class HostServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three files have different contents, so a checksum taken from the wrong one shows up
        // in the comparison.
        const fs::path root = host.dir.path().toStdString();
        iwad = WriteFile(root / "iwads" / "doom2.wad", "the IWAD");
        exe = WriteFile(root / "game" / "chocolate-doom", "the game");
        pwad = WriteFile(root / "pwads" / "av.wad", "a PWAD");
        host.window->session().changeSettings([&](TSettings& s) {
            TprogConfig& config = s.ProgConfig;
            config.Nickname = "hoster";
            config.IWADPath = (root / "iwads").string();
            config.ChocDoomPath = (root / "game").string();
            config.ChocDoomExe = "chocolate-doom";
        });
        // The hook has to be in place before the host connects, since connectHost checks the query
        // it records on joining. Tests that need a notice to reach a peer clear the hook first.
        host.window->session().irc().BeforeNotice = [this](TVortex&, const std::string& to,
                                                           const std::string& text) {
            sent.emplace_back(to, text);
            return false;
        };
    }

    // Connects the host window the way the user does, and waits for the lobby in its nickname list.
    void connectHost()
    {
        host.ui().cmbbxServer->setEditText(QString::fromStdString(server.host()));
        host.window->session().irc().IrcOptions.ServerPort = server.portText();
        host.window->session().irc().IrcOptions.ServerHost = server.host();
        host.window->session().irc().IrcOptions.MyNick = "hoster";
        host.window->session().irc().Connect();
        ASSERT_TRUE(WaitFor([&] { return hasNick("hoster"); })) << server.log();
        // Joining the lobby asks it once which games are open; what Start sends comes after that.
        ASSERT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{"#Kestrune", "krGWho: -v 1"}}));
        // Emptied so that a test can compare the list with just what its own clicks send.
        sent.clear();
    }

    // The same user can be listed bare, as an operator or as voiced. A host that joins an empty
    // lobby appears as "@hoster", one that joins after alice as "hoster", and both must count as
    // present.
    bool hasNick(const QString& entry)
    {
        const QStringList nicks = Entries(*host.ui().lstNicknames);
        return std::any_of(nicks.begin(), nicks.end(), [&](const QString& n) {
            return n == entry || n == QLatin1Char('@') + entry || n == QLatin1Char('+') + entry;
        });
    }

    // Both ends are checked: the peer has seen its own join, and the host window lists its
    // nickname. Either one alone could come first.
    void waitForPeers(std::initializer_list<Peer*> peers)
    {
        ASSERT_TRUE(WaitFor([&] {
            return std::all_of(peers.begin(), peers.end(), [&](Peer* p) {
                return p->joined && hasNick(QString::fromStdString(p->irc.IrcOptions.MyNick));
            });
        })) << server.log();
    }

    // "Populate List", then select the given clients.
    void selectClients(const QStringList& nicks)
    {
        // The client list fills from replies that arrive over the network, so the selection has to
        // wait until each wanted name is there. The order of the argument does not matter to the
        // list; tests read the order back from the widget.
        host.ui().btnRepop->click();
        ASSERT_TRUE(WaitFor([&] {
            const QStringList clients = Entries(*host.ui().lstKRClients);
            return std::all_of(nicks.begin(), nicks.end(),
                               [&](const QString& n) { return clients.contains(n); });
        })) << Entries(*host.ui().lstKRClients).join(QLatin1Char(' ')).toStdString();
        SelectEntries(*host.ui().lstKRClients, nicks);
    }

    // The group indexes count from 0, so skill index 3 becomes Skill 4 in the request; game index
    // 1 gives doom2.wad and game type index 1 gives Deathmatch. The time limit and the extra tic
    // box end up together as " -extratic -timelimit 20" in the command line. The port is left as
    // the window has it.
    void multiplayerTab()
    {
        auto& ui = host.ui();
        SetItemIndex(*ui.grpGameModeGroup, 1);
        SetItemIndex(*ui.grpGameGroup, 1);
        SetItemIndex(*ui.grpSkillGroup, 3);
        SetItemIndex(*ui.grpGameTypeGroup, 1);
        ui.edtIPAddr->setText(QStringLiteral("127.0.0.1"));
        ui.edtMapName->setText(QStringLiteral("07"));
        ui.edtTimeLimit->setText(QStringLiteral("20"));
        ui.chkExtraTic->setChecked(true);
        ui.lstPWADs->clear();
        ui.lstPWADs->addItem(QString::fromStdString(pwad));
    }

    // A notice the host sends after the click reaches `peer` only after anything the click sent.
    bool nothingBefore(Peer& peer)
    {
        // With the recording hook gone, the marker really goes out. This also means that later
        // notices are no longer added to sent, so call this last.
        host.window->session().irc().BeforeNotice = nullptr;
        host.window->session().irc().Notice(peer.irc.IrcOptions.MyNick, "marker");
        if (!WaitFor([&] { return !peer.notices.empty(); })) return false;
        // If the click had sent something, the wait would end on that notice and its text would
        // differ from the marker, so the answer is false even when the marker is still on its way.
        // A timeout gives false as well.
        return peer.notices.size() == 1 && peer.notices[0].second == "marker";
    }

    // The server is declared before the window and so outlives it. Peers are locals of a test body
    // and are gone before either is destroyed.
    TestIrcServer server;
    HostWindow host;
    std::string iwad, exe, pwad;
    std::vector<std::pair<std::string, std::string>> sent; // what the host's component sent, in order
};

TEST_F(HostServerTest, ThreePlayersGetOneNoticeEachInClientListOrder)
{
    connectHost();
    Peer carol(server, "carol"), alice(server, "alice"), bob(server, "bob");
    waitForPeers({&carol, &alice, &bob});
    selectClients({QStringLiteral("carol"), QStringLiteral("alice"), QStringLiteral("bob")});
    multiplayerTab();
    // Cleared only now, because connectHost needs the hook and this test needs the invitations to
    // arrive.
    host.window->session().irc().BeforeNotice = nullptr;
    host.ui().btnStart->click();
    ASSERT_TRUE(host.dialogs.errors().isEmpty())
        << host.dialogs.errors().join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(
        WaitFor([&] { return !alice.notices.empty() && !bob.notices.empty() && !carol.notices.empty(); }));
    // The condition is never true, so WaitFor uses up its whole time, which gives a second notice
    // the chance to arrive and fail the size check below.
    WaitFor([] { return false; }, 200); // nothing more arrives
    for (Peer* p : {&alice, &bob, &carol}) {
        ASSERT_EQ(p->notices.size(), 1u) << p->irc.IrcOptions.MyNick;
        EXPECT_EQ(p->notices[0].first, "hoster");
        EXPECT_EQ(p->notices[0].second, alice.notices[0].second);
    }
    TGameInfo got;
    DecodeGameRequest(alice.notices[0].second, got);
    // The expected order is read from the widget, not from the order of joining or selecting. The
    // anchored pattern drops the host's own entry and anybody else not invited.
    const QStringList order =
        Entries(*host.ui().lstKRClients).filter(QRegularExpression("^(alice|bob|carol)$"));
    EXPECT_EQ(QString::fromStdString(got.Players), order.join(QLatin1Char(' ')));
    EXPECT_EQ(got.HostAddr, "127.0.0.1");
    EXPECT_EQ(got.HostPort, "2342");
    EXPECT_EQ(got.IWAD, "doom2.wad");
    EXPECT_EQ(got.IWADChecksum, FileChecksum(iwad));
    EXPECT_EQ(got.ExeChecksum, FileChecksum(exe));
    EXPECT_EQ(got.PWADs, (std::vector<TPWAD>{{"av.wad", FileChecksum(pwad)}}));
    EXPECT_EQ(got.GameType, "Deathmatch");
    EXPECT_EQ(got.Skill, 4);
    EXPECT_EQ(got.Warp, "07");
    EXPECT_EQ(got.CmdLine, "\" -extratic -timelimit 20\"");

    ASSERT_EQ(host.launcher.started.size(), 1u);
    EXPECT_TRUE(host.launcher.started[0].arguments.contains(QStringLiteral("-privateserver")));
}

// Peers on separate connections cannot tell which of them was written to first, so this test
// leaves the hook in place and takes the order from sent.
TEST_F(HostServerTest, NoticesGoOutInClientListOrder)
{
    connectHost();
    Peer zed(server, "zed"), amy(server, "amy"), max(server, "max");
    waitForPeers({&zed, &amy, &max});
    selectClients({QStringLiteral("zed"), QStringLiteral("amy"), QStringLiteral("max")});
    multiplayerTab();
    host.ui().btnStart->click();
    QStringList expected = Entries(*host.ui().lstKRClients).filter(QRegularExpression("^(zed|amy|max)$"));
    QStringList to;
    for (const auto& [nick, text] : sent)
        to << QString::fromStdString(nick);
    EXPECT_EQ(to, expected);
}

// Each step mends the cause of the refusal before it, so a click has one reason to fail. The
// errors pile up in the dialogs and are compared at the end in click order.
TEST_F(HostServerTest, RefusalsSendNothing)
{
    connectHost();
    Peer alice(server, "alice");
    waitForPeers({&alice});
    multiplayerTab();

    // selectClients is not used here because it would leave alice selected, and this click needs a
    // filled list with nothing selected.
    host.ui().btnRepop->click();
    ASSERT_TRUE(WaitFor([&] { return Entries(*host.ui().lstKRClients).contains(QStringLiteral("alice")); }));
    host.ui().lstKRClients->clearSelection();
    host.ui().btnStart->click();

    selectClients({QStringLiteral("alice")});
    host.ui().edtIPAddr->clear();
    host.ui().btnStart->click();

    // A PWAD that went away stops the click before anything is sent.
    host.ui().edtIPAddr->setText(QStringLiteral("127.0.0.1"));
    // The file goes but its entry stays in the list, and alice is still selected from the step
    // before.
    fs::remove(pwad);
    host.ui().btnStart->click();

    EXPECT_EQ(
        host.dialogs.errors(),
        (QStringList{
            QStringLiteral("Selected players is 0, cannot continue."),
            QStringLiteral("IP Address and/or Port # field is blank, cannot continue."),
            QStringLiteral("File: %1 cannot be read, cannot continue.").arg(QString::fromStdString(pwad))}));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(host.launcher.started.empty());
    EXPECT_TRUE(nothingBefore(alice));
}

TEST_F(HostServerTest, ModeratorsAndVoicedUsersNeedAModeratorOrVoicedHost)
{
    // alice is first in the lobby and so its operator; the host and bob are plain.
    Peer alice(server, "alice");
    // alice must be in the lobby before the host connects, or the host would become its operator.
    // waitForPeers cannot be used yet, as it also looks in the host's nickname list.
    ASSERT_TRUE(WaitFor([&] { return alice.joined; }));
    connectHost();
    Peer bob(server, "bob");
    waitForPeers({&alice, &bob});
    // waitForPeers accepts a name with or without a prefix, so the operator mark needs a wait of
    // its own before the click that depends on it.
    ASSERT_TRUE(WaitFor([&] { return Entries(*host.ui().lstNicknames).contains(QStringLiteral("@alice")); }));
    multiplayerTab();

    selectClients({QStringLiteral("bob"), QStringLiteral("alice")});
    host.ui().btnStart->click();
    EXPECT_EQ(host.dialogs.errors(),
              QStringList{QStringLiteral("You cannot start games with moderators or voiced users.")});
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(host.launcher.started.empty());

    // Voiced by the operator, the host may invite her.
    alice.irc.Quote("MODE #Kestrune +v hoster");
    // The window must have learned of its new mode before the next click. The selection of bob and
    // alice is still the one made above.
    ASSERT_TRUE(
        WaitFor([&] { return Entries(*host.ui().lstNicknames).contains(QStringLiteral("+hoster")); }));
    host.ui().btnStart->click();
    // The one error is the earlier refusal; the second click adds none and sends two invitations,
    // one for each selected player.
    EXPECT_EQ(host.dialogs.errors().size(), 1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(host.launcher.started.size(), 1u);
}

TEST_F(HostServerTest, GetAddrTakesTheAddressFromTheServersReply)
{
    connectHost();
    // The placeholder makes the reply visible: the wait ends as soon as the field holds something
    // else.
    host.ui().edtIPAddr->setText(QStringLiteral("typed"));
    host.ui().btnGetIP->click();
    ASSERT_TRUE(WaitFor([&] { return host.ui().edtIPAddr->text() != QStringLiteral("typed"); }));
    EXPECT_EQ(host.ui().edtIPAddr->text(), QStringLiteral("127.0.0.1"));

    // A nickname the server does not know gives a reply without "@": the field stays.
    host.ui().edtIPAddr->setText(QStringLiteral("kept"));
    host.window->session().irc().Quote("USERHOST nobody_here");
    // The second query marks the end of the first: replies come in order, so once this address
    // appears the unknown nickname's reply has been handled. Had that reply changed the field, the
    // wait would have ended on a wrong value.
    host.window->session().irc().Quote("USERHOST hoster");
    ASSERT_TRUE(WaitFor([&] { return host.ui().edtIPAddr->text() != QStringLiteral("kept"); }));
    EXPECT_EQ(host.ui().edtIPAddr->text(), QStringLiteral("127.0.0.1"));
}

// The limit is not written into the test. The refusal of 12 PWADs names how many fit, and the list
// is then cut to that number and sent for real.
TEST_F(HostServerTest, TheLongestInvitationThatFitsArrivesWhole)
{
    connectHost();
    Peer alice(server, "alice");
    waitForPeers({&alice});
    selectClients({QStringLiteral("alice")});
    multiplayerTab();
    QListWidget& pwads = *host.ui().lstPWADs;
    pwads.clear();
    const fs::path dir = fs::path(host.dir.path().toStdString()) / "many";
    for (int i = 0; i < 12; ++i)
        pwads.addItem(
            QString::fromStdString(WriteFile(dir / ("pwad_number_" + std::to_string(i) + ".wad"), "x")));

    host.window->session().irc().BeforeNotice = nullptr;
    host.ui().btnStart->click();
    ASSERT_EQ(host.dialogs.errors().size(), 1);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Only (\\d+) of the 12 PWADs fit, cannot continue\\.$"))
            .match(host.dialogs.errors()[0]);
    ASSERT_TRUE(m.hasMatch()) << host.dialogs.errors()[0].toStdString();
    const int fit = m.captured(1).toInt();
    // With 0 the loop below would empty the list, and the second click would say nothing about
    // long lines.
    ASSERT_GT(fit, 0);
    EXPECT_TRUE(alice.notices.empty());

    // With as many as fit, the server passes the whole line on.
    while (pwads.count() > fit)
        delete pwads.item(pwads.count() - 1);
    host.ui().btnStart->click();
    ASSERT_TRUE(WaitFor([&] { return !alice.notices.empty(); }));
    TGameInfo got;
    DecodeGameRequest(alice.notices[0].second, got);
    EXPECT_EQ(got.PWADs.size(), static_cast<std::size_t>(fit));
    EXPECT_EQ(got.CmdLine, "\" -extratic -timelimit 20\"");
    // ngircd ends a line it had to shorten with this mark.
    EXPECT_EQ(alice.notices[0].second.find("[CUT]"), std::string::npos);
    // And it was close to the limit: the relayed line with one PWAD pair more would not fit.
    ASSERT_EQ(alice.noticeLines.size(), 1u);
    const std::size_t relayed = alice.noticeLines[0].size() + 2; // CR LF
    // Files are numbered from 0, so the first one left out has the number fit. For a fit below 10
    // its name has 17 characters, and the pair counts 1 + 17 + 1 + 32 = 51.
    const std::size_t onePair = 1 + ("pwad_number_" + std::to_string(fit) + ".wad").size() + 1 + 32;
    EXPECT_LE(relayed, kIrcLineLimit);
    EXPECT_GT(relayed + onePair, kIrcLineLimit);
}

} // namespace
