// The Open Games tab and the host's open game in the whole window, on the scripted link: which lobby
// lines make and take rows, what a click on Join Game sends and what it accepts in return, and what
// the host sends while a game server (here a small one of the test's, answering the game's query on
// loopback) waits for players. What is decided is the pure parts' (their own tests); here, the wiring.
#include "OpenGamesLobby.h"
#include "game/HostTab.h"
#include "game/OpenGameHosting.h"
#include "game/OpenGamesModel.h"
#include "game/OpenGamesTab.h"
#include "lobby/PeerMessages.h"
#include "support/TestLink.h"
#include "support/TestWindow.h"

#include <QLabel>
#include <QNetworkDatagram>
#include <QSpinBox>
#include <QTableView>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TGameAdvert Advert(const std::string& id)
{
    TGameAdvert a;
    a.Id = id;
    a.Joined = 1;
    a.Wanted = 3;
    a.IWAD = "doom2.wad";
    a.HostAddr = "192.0.2.9";
    a.HostPort = "2342";
    a.Ttl = 660;
    return a;
}

std::string AdvertText(const std::string& id)
{
    return *EncodeGameAdvert(Advert(id), 400);
}

struct LobbyWindow {
    TestLink link;
    TestWindow t;
    std::string iwad, exe;

    LobbyWindow()
    {
        t.open({.link = &link});
        const fs::path root = t.dir.path().toStdString();
        iwad = WriteFile(root / "iwads" / "doom2.wad", "the IWAD");
        exe = WriteFile(root / "game" / "chocolate-doom", "the game");
        t.window->session().changeSettings([&](TSettings& s) {
            s.ProgConfig.IWADPath = (root / "iwads").string();
            s.ProgConfig.ChocDoomPath = (root / "game").string();
            s.ProgConfig.ChocDoomExe = "chocolate-doom";
        });
        link.completeRegistration(t.window->session().irc(), "me");
        receive(":me!u@h JOIN :#Kestrune");
        receive(":srv 353 me = #Kestrune :me alice bob @carol");
        receive(":srv 366 me #Kestrune :End of NAMES list");
    }
    void receive(const std::string& line) { link.receive(line + "\r\n"); }
    // alice advertises a game this window can play, and its server answers the question before the
    // launch in that state; returns the invitation alice would send.
    TGameInfo aliceOpensAGame(std::uint8_t serverState)
    {
        TGameAdvert advert = Advert("c0ffee");
        advert.IWADChecksum = FileChecksum(iwad);
        advert.ExeChecksum = FileChecksum(exe);
        receive(":alice!a@h NOTICE #Kestrune :" + *EncodeGameAdvert(advert, 400));
        t.window->join().AskServer =
            [serverState](const std::string&, std::uint16_t,
                          std::function<void(const std::optional<TQueryReply>&)> done) {
                done(TQueryReply{"Chocolate Doom 3.0.0",
                                 serverState,
                                 1,
                                 4,
                                 2,
                                 1,
                                 "Kestrune game c0ffee",
                                 {"CHOCOLATE_DOOM_0"}});
            };
        TGameInfo request;
        request.HostAddr = "192.0.2.9";
        request.HostPort = "2342";
        request.IWAD = "doom2.wad";
        request.IWADChecksum = advert.IWADChecksum;
        request.ExeChecksum = advert.ExeChecksum;
        request.Skill = 3;
        return request;
    }
    std::vector<std::string> sent() { return std::exchange(link.sent, {}); }
    std::vector<std::string> hosts() const
    {
        std::vector<std::string> out;
        for (const OpenGame& g : t.window->openGames().list().games())
            out.push_back(g.host + "/" + g.advert.Id);
        return out;
    }
};

TEST(OpenGamesWindow, RowsFollowWhatTheLobbySays)
{
    LobbyWindow w;
    // Joining the lobby asked it once which games are open.
    EXPECT_TRUE(WaitFor([&] { return !w.link.sent.empty(); }));
    std::vector<std::string> sent = w.sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "NOTICE #Kestrune :krGWho: -v 1\r\n"), 1) << sent.size();

    struct Step {
        std::string line;
        std::vector<std::string> rows;
    };
    const Step steps[] = {
        {":alice!a@h NOTICE #Kestrune :" + AdvertText("00000a"), {"alice/00000a"}},
        // Only members of the lobby list games: a stranger's row would never see its host leave.
        {":stranger!s@h NOTICE #Kestrune :" + AdvertText("00000e"), {"alice/00000a"}},
        {":bob!b@h NOTICE me :" + AdvertText("00000b"), {"alice/00000a", "bob/00000b"}},
        {":carol!c@h NOTICE #Kestrune :" + AdvertText("00000c"),
         {"alice/00000a", "bob/00000b", "carol/00000c"}},
        {":bob!b@h NOTICE #Kestrune :krGEnd: -id 00000b -why started", {"alice/00000a", "carol/00000c"}},
        {":alice!a@h NICK :alicia", {"alicia/00000a", "carol/00000c"}},
        {":carol!c@h PART #Kestrune :bye", {"alicia/00000a"}},
        {":alicia!a@h QUIT :bye", {}},
    };
    for (const Step& s : steps) {
        w.receive(s.line);
        EXPECT_EQ(w.hosts(), s.rows) << s.line;
    }
    EXPECT_EQ(w.t.window->openGames().model().rowCount(), 0);

    // Refresh asks the lobby again only after a minute.
    w.t.ui().btnRefreshGames->click();
    WaitFor([] { return false; }, 50);
    sent = w.sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "NOTICE #Kestrune :krGWho: -v 1\r\n"), 0);
    w.t.window->openGames().askGap = std::chrono::milliseconds(0);
    w.t.ui().btnRefreshGames->click();
    EXPECT_TRUE(WaitFor([&] { return !w.link.sent.empty(); }));
    EXPECT_EQ(w.sent(), std::vector<std::string>{"NOTICE #Kestrune :krGWho: -v 1\r\n"});

    // A lost connection empties the lobby's rows.
    w.receive(":bob!b@h NOTICE me :" + AdvertText("00000b"));
    EXPECT_EQ(w.hosts().size(), 1u);
    w.link.closed();
    EXPECT_TRUE(w.hosts().empty());
}

TEST(OpenGamesWindow, JoinGameAsksTheHostAndTakesItsInvitationWithoutAsking)
{
    LobbyWindow w;
    const TGameInfo request = w.aliceOpensAGame(0);
    ASSERT_EQ(w.hosts(), std::vector<std::string>{"alice/c0ffee"});
    WaitFor([&] { return !w.link.sent.empty(); });
    w.sent();

    w.t.ui().tblOpenGames->selectRow(0);
    w.t.ui().btnJoinGame->click();
    EXPECT_EQ(w.sent(), std::vector<std::string>{"NOTICE alice :krGJoin: -id c0ffee\r\n"});

    // A refusal from anybody else, or about another game, is not heard.
    w.receive(":bob!b@h NOTICE me :krGNo: -id c0ffee -why full");
    w.receive(":alice!a@h NOTICE me :krGNo: -id beef00 -why full");
    EXPECT_FALSE(w.t.ui().lblOpenGamesNote->text().contains(QStringLiteral("full")));

    // An invitation from another user with that id is still an invitation to ask about.
    w.t.dialogs.yesNo = {false};
    w.receive(":bob!b@h NOTICE me :" + EncodeGameRequest(request, TOpenSeat{"c0ffee", 3}));
    ASSERT_TRUE(WaitFor([&] { return w.t.dialogs.texts(ShownBox::Question).size() == 1; }));
    // The host's: no question, the game starts, the host hears the answer.
    w.receive(":alice!a@h NOTICE me :" + EncodeGameRequest(request, TOpenSeat{"c0ffee", 3}));
    ASSERT_TRUE(WaitFor([&] { return !w.t.launcher.started.empty(); }));
    EXPECT_EQ(w.t.dialogs.texts(ShownBox::Question).size(), 1);
    EXPECT_EQ(w.t.launcher.started[0].arguments.mid(0, 2), (QStringList{"-connect", "192.0.2.9"}));
    EXPECT_EQ(w.t.ui().lblOpenGamesNote->text(), QStringLiteral("Joined alice's game."));
    const auto sent = w.sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "NOTICE alice :krGAck: joined\r\n"), sent.end());
    // Taken once: the same invitation again is asked.
    w.t.dialogs.yesNo = {false};
    w.receive(":alice!a@h NOTICE me :" + EncodeGameRequest(request, TOpenSeat{"c0ffee", 3}));
    EXPECT_TRUE(WaitFor([&] { return w.t.dialogs.texts(ShownBox::Question).size() == 2; }));

    // Asked again, the host's refusal is told.
    w.t.ui().btnJoinGame->click();
    w.receive(":alice!a@h NOTICE me :krGNo: -id c0ffee -why full");
    EXPECT_EQ(w.t.ui().lblOpenGamesNote->text(), QStringLiteral("alice's game is full."));
}

// A seat request still waiting for its turn when the connection goes never left: the tab says so, and
// the host's invitation, should one come later, is asked about like any other.
TEST(OpenGamesWindow, ASeatRequestCutOffByADropIsToldAndNotWaitedFor)
{
    LobbyWindow w;
    w.aliceOpensAGame(0);
    w.link.useClock(w.t.window->session().irc());
    for (int i = 0; i < 6; ++i)
        w.t.window->session().irc().PrivateMessage(std::string(LobbyChannel), "busy " + std::to_string(i));
    w.sent();
    w.t.ui().tblOpenGames->selectRow(0);
    w.t.ui().btnJoinGame->click();
    ASSERT_TRUE(w.t.window->join().expectsInvitation("alice", "c0ffee"));
    const auto sent = w.sent();
    ASSERT_EQ(std::find(sent.begin(), sent.end(), "NOTICE alice :krGJoin: -id c0ffee\r\n"), sent.end())
        << "it waits behind the chat";

    w.link.closed();
    EXPECT_EQ(w.t.ui().lblOpenGamesNote->text(),
              QStringLiteral("The seat request to alice was not sent: the connection was lost. Join Game "
                             "asks again."));
    EXPECT_FALSE(w.t.window->join().expectsInvitation("alice", "c0ffee"));
}

TEST(OpenGamesWindow, AGameThatStartedMeanwhileIsNotJoined)
{
    LobbyWindow w;
    const TGameInfo request = w.aliceOpensAGame(2);
    w.t.ui().tblOpenGames->selectRow(0);
    w.t.ui().btnJoinGame->click();
    w.receive(":alice!a@h NOTICE me :" + EncodeGameRequest(request, TOpenSeat{"c0ffee", 3}));
    ASSERT_TRUE(WaitFor([&] { return !w.t.dialogs.errors().isEmpty(); }));
    EXPECT_EQ(w.t.dialogs.errors(), QStringList{"alice's game has started already: nobody can join it now."});
    EXPECT_TRUE(w.t.launcher.started.empty());
}

// An empty table says why: out of the lobby, no games open, or every game hidden by the filters.
TEST(OpenGamesWindow, AnEmptyTableSaysWhyAndWhatBringsGames)
{
    LobbyWindow w;
    auto* hint = w.t.window->findChild<QLabel*>(QStringLiteral("lblOpenGamesEmpty"));
    ASSERT_NE(hint, nullptr);
    const auto shown = [&] { return hint->isVisibleTo(w.t.ui().tblOpenGames) ? hint->text() : QString(); };
    EXPECT_TRUE(shown().startsWith(QStringLiteral("No open games right now."))) << shown().toStdString();

    TGameAdvert full = Advert("00000f");
    full.State = TAdvertState::Full;
    w.receive(":alice!a@h NOTICE #Kestrune :" + *EncodeGameAdvert(full, 400));
    ASSERT_EQ(w.hosts().size(), 1u);
    EXPECT_EQ(shown(), QString());
    w.t.ui().chkHideFullStarted->setChecked(true);
    EXPECT_EQ(shown(), QStringLiteral("Every listed game is hidden by the boxes above."));
    w.t.ui().chkHideFullStarted->setChecked(false);
    EXPECT_EQ(shown(), QString());

    w.link.closed();
    EXPECT_TRUE(shown().startsWith(QStringLiteral("Not in the lobby: Control > Connect joins it")))
        << shown().toStdString();
}

// The game is asked its version (it is started with -version) only once there is a listed game to
// compare it with; a lobby without games starts nothing, not even at its join. A host on another
// version gets the note on its row.
TEST(OpenGamesWindow, TheGameIsAskedItsVersionOnlyWhenAGameIsListed)
{
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in game is a shell script";
#else
    LobbyWindow w;
    const fs::path folder = fs::path(w.exe).parent_path();
    const std::string game =
        WriteFile(folder / "versioned-doom", "#!/bin/sh\necho ran >> \"$(dirname \"$0\")/runs\"\n"
                                             "echo 'Chocolate Doom 3.1.0'\n");
    fs::permissions(game, fs::perms::owner_all);
    w.t.window->session().changeSettings([](TSettings& s) { s.ProgConfig.ChocDoomExe = "versioned-doom"; });
    w.receive(":me!u@h PART #Kestrune");
    w.receive(":me!u@h JOIN :#Kestrune");
    w.receive(":srv 353 me = #Kestrune :me alice");
    w.receive(":srv 366 me #Kestrune :End of NAMES list");
    WaitFor([] { return false; }, 300);
    EXPECT_FALSE(fs::exists(folder / "runs"));

    TGameAdvert advert = Advert("c0ffee");
    advert.IWADChecksum = FileChecksum(w.iwad);
    advert.ExeChecksum = FileChecksum(game);
    advert.Version = "Chocolate Doom 3.0.0";
    w.receive(":alice!a@h NOTICE #Kestrune :" + *EncodeGameAdvert(advert, 400));
    const auto notes = [&] {
        const auto* row = w.t.window->openGames().model().rowOf(QStringLiteral("alice"));
        return row ? row->assessment.notes : std::vector<std::string>{};
    };
    ASSERT_TRUE(WaitFor([&] { return !notes().empty(); })) << "no row, or no note on it";
    EXPECT_EQ(notes(),
              std::vector<std::string>{"The host plays Chocolate Doom 3.0.0, you Chocolate Doom 3.1.0: "
                                       "the game may fall out of step."});
    EXPECT_TRUE(fs::exists(folder / "runs"));
#endif
}

// A game put in place after the first listed game is still asked its version once it is there.
TEST(OpenGamesWindow, AGameInstalledLaterIsAskedItsVersionThen)
{
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in game is a shell script";
#else
    LobbyWindow w;
    const fs::path folder = fs::path(w.exe).parent_path();
    const std::string staged = WriteFile(folder / "staged", "#!/bin/sh\necho 'Chocolate Doom 3.1.0'\n");
    fs::permissions(staged, fs::perms::owner_all);
    w.t.window->session().changeSettings([](TSettings& s) { s.ProgConfig.ChocDoomExe = "later-doom"; });
    TGameAdvert advert = Advert("c0ffee");
    advert.IWADChecksum = FileChecksum(w.iwad);
    advert.ExeChecksum = FileChecksum(staged);
    advert.Version = "Chocolate Doom 3.0.0";
    w.receive(":alice!a@h NOTICE #Kestrune :" + *EncodeGameAdvert(advert, 400));
    ASSERT_EQ(w.hosts(), std::vector<std::string>{"alice/c0ffee"});

    fs::rename(staged, folder / "later-doom");
    advert.Joined = 2; // the next advert, a seat taken
    w.receive(":alice!a@h NOTICE #Kestrune :" + *EncodeGameAdvert(advert, 400));
    const auto noted = [&] {
        const auto* row = w.t.window->openGames().model().rowOf(QStringLiteral("alice"));
        if (row == nullptr) return false;
        for (const std::string& note : row->assessment.notes)
            if (note.find("you Chocolate Doom 3.1.0") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(WaitFor(noted)) << "the game in place was never asked its version";
#endif
}

// "Ping listed games" off: no listed host is asked anything, so none learns this computer's address;
// on: the rows on screen are asked, and show their ping.
TEST(OpenGamesWindow, RowsOnScreenArePingedOnlyWhenTheSettingsSaySo)
{
    LobbyWindow w;
    WaitingServer server("c0ffee");
    int questions = 0;
    QObject::connect(&server.socket, &QUdpSocket::readyRead, [&] { ++questions; });
    w.t.window->session().changeSettings([](TSettings& s) { s.PingListedGames = false; });
    w.t.window->show();
    w.t.ui().pcMain->setCurrentWidget(w.t.ui().tabOpenGames);
    TGameAdvert advert = Advert("c0ffee");
    advert.HostAddr = "127.0.0.1";
    advert.HostPort = std::to_string(server.socket.localPort());
    w.receive(":alice!a@h NOTICE #Kestrune :" + *EncodeGameAdvert(advert, 400));
    ASSERT_EQ(w.hosts(), std::vector<std::string>{"alice/c0ffee"});
    WaitFor([] { return false; }, 2500); // the tab looks at its rows once a second
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(w.t.ui().tblOpenGames->model()->index(0, OpenGamesModel::Ping).data().toString(), QString());

    w.t.window->session().changeSettings([](TSettings& s) { s.PingListedGames = true; });
    ASSERT_TRUE(WaitFor([&] {
        const auto* row = w.t.window->openGames().model().rowOf(QStringLiteral("alice"));
        return row && row->game.probe && row->game.probe->ping;
    }));
    EXPECT_GE(questions, 3); // a round is three to five probes
    EXPECT_TRUE(
        w.t.ui().tblOpenGames->model()->index(0, OpenGamesModel::Ping).data().toString().startsWith(u'~'));
}

TEST(OpenGamesWindow, TheHostAdvertisesAnswersAndWithdraws)
{
    LobbyWindow w;
    WaitingServer server("c0ffee");
    THostTab& host = w.t.window->host();
    host.NewGameId = [] { return std::string("c0ffee"); };
    host.hosting().serverPort = server.socket.localPort();
    Ui::TfrmMain& ui = w.t.ui();
    SetItemIndex(*ui.grpGameModeGroup, 1);
    SetItemIndex(*ui.grpGameGroup, 1);
    ui.edtIPAddr->setText(QStringLiteral("192.0.2.7"));
    ui.chkOpenGame->setChecked(true);
    ui.spnPlayersWanted->setValue(3);
    WaitFor([&] { return !w.link.sent.empty(); });
    w.sent();
    w.t.launcher.keepRunning = true;
    ui.btnStart->click();
    ASSERT_EQ(w.t.launcher.started.size(), 1u) << w.t.dialogs.errors().join('\n').toStdString();

    const auto waitLine = [&](const std::string& start) {
        std::string found;
        WaitFor(
            [&] {
                for (const std::string& l : w.sent())
                    if (l.starts_with(start) && found.empty()) found = l;
                return !found.empty();
            },
            8000);
        return found;
    };
    const std::string advert = waitLine("NOTICE #Kestrune :krGAd:");
    ASSERT_FALSE(advert.empty());
    const auto read = DecodeGameAdvert(advert.substr(advert.find(":krGAd:") + 1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Id, "c0ffee");
    EXPECT_EQ(read->Joined, 1);
    EXPECT_EQ(read->Wanted, 3);
    EXPECT_EQ(read->HostAddr, "192.0.2.7");
    EXPECT_EQ(read->Players, "me");

    // A newcomer's question is answered to them alone; a seat request gets the invitation with the id.
    w.receive(":bob!b@h NOTICE #Kestrune :krGWho: -v 1");
    EXPECT_FALSE(waitLine("NOTICE bob :krGAd: -id c0ffee").empty());
    w.receive(":alice!a@h NOTICE me :krGJoin: -id c0ffee");
    const std::string invitation = waitLine("NOTICE alice :krGReq:");
    ASSERT_FALSE(invitation.empty());
    EXPECT_EQ(DecodeOpenSeat(invitation.substr(invitation.find(":krGReq:") + 1)), (TOpenSeat{"c0ffee", 3}));
    EXPECT_EQ(host.awaitedAnswers(), std::vector<std::string>{"alice"});
    // A seat request sent to the channel is nobody's request; one for another game is told so.
    w.receive(":carol!c@h NOTICE #Kestrune :krGJoin: -id c0ffee");
    w.receive(":bob!b@h NOTICE me :krGJoin: -id beef00");
    EXPECT_FALSE(waitLine("NOTICE bob :krGNo: -id beef00 -why unknown").empty());

    // The game leaves its waiting screen: the lobby hears it is no longer open.
    server.reply.State = 1;
    EXPECT_FALSE(waitLine("NOTICE #Kestrune :krGEnd: -id c0ffee -why started").empty());
    EXPECT_FALSE(host.hosting().hosting());
    const auto rest = w.sent();
    EXPECT_EQ(std::count_if(rest.begin(), rest.end(),
                            [](const std::string& l) { return l.find("carol") != std::string::npos; }),
              0);
}

// A server that refuses a private answer (707, too many new targets) gets one advert to the lobby in
// its place; one that refuses the lobby (404) hears nothing more there, not even the withdrawal.
TEST(OpenGamesWindow, ARefusedLineIsStoodInForOrLeftOut)
{
    LobbyWindow w;
    WaitingServer server("c0ffee");
    THostTab& host = w.t.window->host();
    host.NewGameId = [] { return std::string("c0ffee"); };
    host.hosting().serverPort = server.socket.localPort();
    host.hosting().times.seatChangeGap = std::chrono::milliseconds(0);
    Ui::TfrmMain& ui = w.t.ui();
    SetItemIndex(*ui.grpGameModeGroup, 1);
    SetItemIndex(*ui.grpGameGroup, 1);
    ui.edtIPAddr->setText(QStringLiteral("192.0.2.7"));
    ui.chkOpenGame->setChecked(true);
    w.t.launcher.keepRunning = true;
    ui.btnStart->click();
    const auto adverts = [&] {
        int n = 0;
        for (const std::string& l : w.sent())
            n += l.starts_with("NOTICE #Kestrune :krGAd:") ? 1 : 0;
        return n;
    };
    int seen = 0;
    ASSERT_TRUE(WaitFor([&] { return (seen += adverts()) == 1; }));
    w.receive(":srv 707 me bob :Targets changing too fast, message dropped");
    EXPECT_TRUE(WaitFor([&] { return (seen += adverts()) == 2; }, 8000));

    w.receive(":srv 404 me #Kestrune :Cannot send to channel");
    server.reply.State = 2;
    ASSERT_TRUE(WaitFor([&] { return !host.hosting().hosting(); }));
    WaitFor([] { return false; }, 2500); // the pace of automatic lines has a line go every 2 s
    for (const std::string& l : w.sent())
        EXPECT_FALSE(l.starts_with("NOTICE #Kestrune :")) << l;
}

} // namespace
