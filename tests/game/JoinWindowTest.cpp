// Invitations and profile lookups between two main windows over a real ngircd on loopback.
#include "app/Main.h"
#include "game/JoinDecision.h"
#include "game/JoinHandler.h"
#include "game/PlayerLookupDialog.h"
#include "irc/VortexSocket.h"
#include "lobby/PeerMessages.h"
#include "support/TestIrcServer.h"
#include "support/TestWindow.h"
#include "ui_Main.h"

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The tests use these names both as the nicknames the two windows register with and as the targets
// of notices, including the raw NOTICE lines written by hand. A side registered under another name
// would never get them.
const std::string kHost = "hoster";
const std::string kClient = "joiner";

// One main window with its scripted services, connected to the test server under a nickname.
struct Side : TestWindow {
    std::vector<std::string> received; // every line from the server, as the component saw it
    std::vector<std::string> events;   // alert, beep and question in the order they happened
    // Starts at zero and moves only when a test calls later(). Without that call, invitations sent
    // seconds apart in real time count as sent at the same instant, so the limits under test do
    // not depend on how fast the machine is.
    std::chrono::steady_clock::time_point clock{};

    // Order matters here. The window has to be open before its session can be reached, and the
    // hooks are all in place before Connect, so the first line from the server is already
    // recorded.
    Side(const TestIrcServer& server, const std::string& nick)
    {
        open();
        TVortex& irc = window->session().irc();
        irc.IrcOptions.ServerHost = server.host();
        irc.IrcOptions.ServerPort = server.portText();
        irc.IrcOptions.MyNick = nick;
        window->session().changeSettings([&](TSettings& s) { s.ProgConfig.Nickname = nick; });
        // The handler already installed is kept and called after the line is stored. Replacing it
        // outright would take the lines away from whatever the window does with them. It may be
        // empty, hence the check before the call.
        auto previous = irc.OnServerQuote;
        irc.OnServerQuote = [this, previous](TVortex& sender, const std::string& line) {
            received.push_back(line);
            if (previous) previous(sender, line);
        };
        // The duration goes into the event text, so a test compares "alert 2500" as a plain
        // string, and an alert raised for some other widget shows up as a different event instead
        // of passing.
        window->join().AlertWindow = [this](QWidget* w, int msec) {
            events.push_back(w == window.get() ? "alert " + std::to_string(msec) : "alert of another window");
        };
        window->join().AlertBeep = [this] { events.push_back("beep"); };
        // By default a question is noted and answered No. A test that assigns its own answer
        // replaces this whole function, so it has to push "question" itself if it still wants the
        // event in the list.
        dialogs.answer = [this](const QString&, const QString&) {
            events.push_back("question");
            return false;
        };
        // The invitation queue and the reply budget go by this side's own clock.
        window->join().Now = [this] { return clock; };
        irc.Connect();
    }
    // Moves this side's clock past every burst window and reply budget.
    void later() { clock += std::chrono::minutes(5); }
    // Chat lines may still be waiting to be drawn, so they are flushed into the text box before it
    // is read. Reading the box alone could miss the newest lines.
    std::string display()
    {
        window->chat().flushDisplay();
        return ui().richedtDisplay->toPlainText().toStdString();
    }
    TfrmPlayerLookup* lookupDialog() { return window->findChild<TfrmPlayerLookup*>(); }
    // Looks through everything received since the window connected and does not check the sender.
    // A marker text therefore has to be new within its test, or an older line would satisfy the
    // wait at once.
    bool receivedNotice(const std::string& text) const
    {
        for (const auto& line : received)
            if (line.find(" NOTICE ") != std::string::npos && line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// A third user on a plain socket, so that the test decides which lines leave in one write.
class RawIrcUser {
public:
    // A constructor cannot return a result, so a failed connect, a closed socket or a timeout just
    // leaves registered_ false. Tests assert registered() before they send anything through the
    // user.
    RawIrcUser(std::uint16_t port, const std::string& nick)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return;
        send("NICK " + nick + "\r\nUSER " + nick + " 0 * :" + nick + "\r\n");
        // Registered once the welcome reply is there; the socket is read without Qt's event loop.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string got;
        // The welcome may arrive split over several reads, so the search runs over all the text
        // gathered so far. Polling in slices of 100 ms lets the loop notice the ten second
        // deadline even when the server stays silent.
        while (got.find(" 001 ") == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return;
            got.append(buf, static_cast<std::size_t>(n));
        }
        registered_ = got.find(" 001 ") != std::string::npos;
    }
    ~RawIrcUser()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    // The destructor closes the descriptor, so a copy would close it a second time, perhaps after
    // the number had been given to another socket. A test that needs a list of users holds them by
    // unique_ptr.
    RawIrcUser(const RawIrcUser&) = delete;
    RawIrcUser& operator=(const RawIrcUser&) = delete;

    bool registered() const { return registered_; }
    // True means that the one call took all the bytes; a partial write counts as failure, because
    // the tests rely on a burst leaving in one piece. MSG_NOSIGNAL turns a connection closed by
    // the server into an error return instead of a SIGPIPE that would end the test program.
    bool send(const std::string& bytes) const
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_ = -1;
    bool registered_ = false;
};

// Waits, without running the event loop, until `count` lines holding `text` are waiting unread in the
// window's connection, so that its next read takes them all at once.
bool WaitUnread(TfrmMain& window, const std::string& text, int count)
{
    // The descriptor of Qt's own socket is needed, since the bytes in question wait in the
    // kernel's buffer for that socket. While this function runs no events are handled, so Qt does
    // not fetch them in between.
    auto* sock = window.session().socket()->findChild<QTcpSocket*>();
    if (sock == nullptr) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // One look covers at most 65536 bytes, and lines beyond that would not be counted. A test that
    // waits for more or longer lines has to keep the total below this size.
    std::vector<char> buf(1 << 16);
    while (std::chrono::steady_clock::now() < end) {
        // MSG_PEEK copies the bytes but leaves them queued, so the window still gets them on its
        // next read. MSG_DONTWAIT returns at once when nothing is there; the -1 then becomes an
        // empty string below and the loop tries again.
        const ssize_t n = ::recv(static_cast<int>(sock->socketDescriptor()), buf.data(), buf.size(),
                                 MSG_PEEK | MSG_DONTWAIT);
        const std::string unread(buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
        int seen = 0;
        // Occurrences are counted, and one counts when a line end follows it, so a last line that
        // has arrived by half is left for the next round. A text that appears twice in one line
        // would count twice.
        for (auto at = unread.find(text); at != std::string::npos; at = unread.find(text, at + 1))
            if (unread.find("\r\n", at) != std::string::npos) ++seen;
        if (seen >= count) return true;
        ::usleep(2000);
    }
    return false;
}

// Two complete windows on one server, with both nicknames registered before a test body runs. The
// client alone gets an IWAD, a game and a PWAD directory, because it is the side that joins; a
// test in which the host starts a game has to give the host its paths itself.
class JoinWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        host = std::make_unique<Side>(server, kHost);
        client = std::make_unique<Side>(server, kClient);
        // A notice to a nickname that is not registered yet would be lost, so both sides have to
        // be through the login before anything is sent. The server's log is printed if that does
        // not happen.
        ASSERT_TRUE(WaitFor([&] {
            return host->window->session().irc().InMainPhase() &&
                   client->window->session().irc().InMainPhase();
        })) << server.log();

        const fs::path root = files.path().toStdString();
        // Plain text is enough for both files: the join compares checksums, and the scripted
        // launcher records a start instead of running the program.
        iwad = WriteFile(root / "iwads" / "doom2.wad", "IWAD of the test");
        exe = WriteFile(root / "game" / "chocolate-doom", "the game");
        pwadDir = (root / "pwads").string();
        fs::create_directories(pwadDir);
        client->window->session().changeSettings([&](TSettings& s) {
            TprogConfig& config = s.ProgConfig;
            config.IWADPath = (root / "iwads").string();
            config.ChocDoomPath = (root / "game").string();
            config.ChocDoomExe = "chocolate-doom";
        });
        // The PWAD directories are taken from this list in the window, not from the settings
        // changed above. Clearing it first leaves the temporary directory as the sole place to
        // search, whatever the list held by default.
        client->ui().lstPWADSearch->clear();
        client->ui().lstPWADSearch->addItem(QString::fromStdString(pwadDir));
    }

    // A request the client can accept as it stands: both checksums are computed from the very
    // files the client will find. Tests change one or two fields of it, so that a refusal can be
    // traced to that change.
    TGameInfo joinableRequest() const
    {
        TGameInfo r;
        r.HostAddr = "127.0.0.1";
        r.HostPort = "2342";
        // The tags are there on purpose: the question has to show them as typed, not as bold text.
        r.Players = "joiner <b>bob</b>";
        r.IWAD = "doom2.wad";
        r.IWADChecksum = FileChecksum(iwad);
        r.ExeChecksum = FileChecksum(exe);
        r.GameType = "Cooperative";
        r.Skill = 3;
        r.Warp = "01";
        r.CmdLine = " -extratic"; // as the host has it; the encoder adds the quotes
        return r;
    }
    // Takes the real road: encoded by the host's side, sent through its connection and the server,
    // and decoded by the client. sendToClient is for texts the encoder would not produce.
    void invite(const TGameInfo& request) { sendToClient(EncodeGameRequest(request)); }
    void sendToClient(const std::string& text) { host->window->session().irc().Notice(kClient, text); }
    // The client has handled everything the host sent before this: the host's marker came after it.
    bool clientSaw(const std::string& text)
    {
        return WaitFor([&] { return client->receivedNotice(text); });
    }
    // The list holds the error boxes since the start of the test in the order they came. Tests
    // therefore compare with a growing list or look at back().
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (const auto& b : client->dialogs.ofKind(ShownBox::Error))
            out.push_back(b.text.toStdString());
        return out;
    }

    // Members are destroyed in reverse order, so declaring the server and the temporary directory
    // before the two sides lets the windows close while both still exist.
    TestIrcServer server;
    QTemporaryDir files;
    std::unique_ptr<Side> host, client;
    std::string iwad, exe, pwadDir;
};

TEST_F(JoinWindowTest, InvitedPlayerIsAlertedAskedAndStartsTheClient)
{
    client->ui().chkFlashOnGame->setChecked(true);
    client->ui().chkBeepOnGame->setChecked(true);
    client->ui().chkClientRecordDemo->setChecked(true);
    client->ui().lbledtClientDemoFilename->setText(QStringLiteral("mydemo"));
    client->dialogs.answer = [&](const QString&, const QString&) {
        client->events.push_back("question");
        return true;
    };
    const TGameInfo request = joinableRequest();
    invite(request);
    ASSERT_TRUE(WaitFor([&] { return !client->launcher.started.empty(); })) << server.log();

    // The order is part of the check: the alert and the beep have to come before the box, which
    // holds things up until it is answered.
    EXPECT_EQ(client->events, (std::vector<std::string>{"alert 2500", "beep", "question"}));
    ASSERT_EQ(client->dialogs.shown.size(), 1u);
    const ShownBox& question = client->dialogs.shown[0];
    EXPECT_EQ(question.icon, Dialogs::Icon::Information);
    EXPECT_EQ(question.text.toStdString(),
              "Game invite from: hoster\n\nAddress: 127.0.0.1:2342\nOther players: joiner <b>bob</b>\n"
              "IWAD: doom2.wad\nPWADs: \nGame Type: Cooperative\nGame Skill: 3\nMap: 01\n"
              "Other settings: \" -extratic\"\n\nJoin the game?");

    const GameLaunch& launch = client->launcher.started[0];
    EXPECT_EQ(launch.program.toStdString(), exe);
    EXPECT_EQ(launch.workingDirectory.toStdString(), fs::path(exe).parent_path().string());
    // The waiting screen names the lobby nickname, from a copy of the game's own settings.
    const QString names = client->folder() + QStringLiteral("chocolate-doom-lobby-name.cfg");
    // The whole list is compared, so nothing else from the request may slip in. The host's skill,
    // map and " -extratic" were shown in the question but are not passed to the client's game.
    EXPECT_EQ(launch.arguments, (QStringList{"-connect", "127.0.0.1", "-iwad", QString::fromStdString(iwad),
                                             "-record", "mydemo", "-extraconfig", names}));
    QFile copy(names);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("player_name                   \"joiner\"\n"));
    // Recording is meant for one game: once it has started, the box is unticked and the name
    // emptied, so the next join does not record over the same demo.
    EXPECT_FALSE(client->ui().chkClientRecordDemo->isChecked());
    EXPECT_TRUE(client->ui().lbledtClientDemoFilename->text().isEmpty());
}

TEST_F(JoinWindowTest, MalformedRequestIsStillAlertedAndAskedAndNoEndsQuietly)
{
    client->ui().chkFlashOnGame->setChecked(true);
    client->ui().chkBeepOnGame->setChecked(true);
    // Nothing follows -connect, so there is no address to join. The player is asked all the same,
    // and the default No ends it without an error box or a start.
    sendToClient("krGReq: -connect");
    ASSERT_TRUE(clientSaw("krGReq: -connect"));
    EXPECT_EQ(client->events, (std::vector<std::string>{"alert 2500", "beep", "question"}));
    EXPECT_EQ(client->dialogs.shown.size(), 1u);
    EXPECT_TRUE(client->launcher.started.empty());

    // Without the two boxes ticked there is no alert, only the question.
    client->ui().chkFlashOnGame->setChecked(false);
    client->ui().chkBeepOnGame->setChecked(false);
    // The events are cleared but the list of boxes is not, which is why the wait below counts to
    // two: the box of the malformed request and this one.
    client->events.clear();
    invite(joinableRequest());
    ASSERT_TRUE(WaitFor([&] { return client->dialogs.shown.size() == 2; }));
    EXPECT_EQ(client->events, (std::vector<std::string>{"question"}));
    EXPECT_TRUE(client->launcher.started.empty());
}

TEST_F(JoinWindowTest, IgnoredSenderIsNeitherAskedNorAnsweredNorShown)
{
    client->ui().chkFlashOnGame->setChecked(true);
    client->ui().chkBeepOnGame->setChecked(true);
    // Written in capitals while the sender is "hoster", because nicknames are compared without
    // regard to case.
    client->window->session().state().IgnoreList = {"HOSTER"};
    invite(joinableRequest());
    sendToClient("-p_info_request");
    sendToClient("-p_info_lookup -p_nick evil");
    sendToClient("just chat");
    ASSERT_TRUE(clientSaw("just chat"));
    EXPECT_TRUE(client->events.empty());
    EXPECT_TRUE(client->dialogs.shown.empty());
    EXPECT_TRUE(client->launcher.started.empty());
    EXPECT_FALSE(client->lookupDialog()->isVisible());

    // Proves an absence: the marker goes out on the client's connection after the requests were
    // received, and once the host has it, the host's record is searched for a profile answer that
    // should not be there.
    client->window->session().irc().Notice(kHost, "marker");
    ASSERT_TRUE(WaitFor([&] { return host->receivedNotice("marker"); }));
    EXPECT_FALSE(host->receivedNotice("-p_info_lookup"));
}

TEST_F(JoinWindowTest, OrdinaryNoticeHasNoEffect)
{
    const QString before = client->ui().richedtDisplay->toPlainText();
    sendToClient("hello there");
    // The same words as a request but in capitals. The marker is matched exactly, so this is
    // ordinary text and opens no question.
    sendToClient("KRGREQ: -connect 127.0.0.1");
    ASSERT_TRUE(clientSaw("KRGREQ: -connect"));
    EXPECT_EQ(client->ui().richedtDisplay->toPlainText(), before);
    EXPECT_TRUE(client->dialogs.shown.empty());
}

TEST_F(JoinWindowTest, RefusalsAreErrorBoxesAndStartNothing)
{
    struct Case {
        void (*change)(TGameInfo&);
        std::string text;
    };
    // Each case spoils one field of a good request. The first two addresses would put options on
    // the game's command line, the third names a path instead of a file name, and the last two
    // name files the client does not have.
    const Case cases[] = {
        {[](TGameInfo& r) { r.HostAddr = "-iwad"; },
         "The host address \"-iwad\" cannot be used to join a game, cannot continue."},
        {[](TGameInfo& r) { r.HostAddr = "127.0.0.1 -file /etc/passwd"; },
         "The host address \"127.0.0.1 -file /etc/passwd\" cannot be used to join a game, cannot continue."},
        {[](TGameInfo& r) { r.IWAD = "../iwads/doom2.wad"; },
         "You cannot play without ../iwads/doom2.wad aborting."},
        {[](TGameInfo& r) { r.IWAD = "tnt.wad"; }, "You cannot play without tnt.wad aborting."},
        {[](TGameInfo& r) {
             // A missing PWAD would normally lead to the offer to download it, as with extra.wad
             // in the next test. This name has to be refused outright, and the error box expected
             // here shows that.
             r.PWADs = {{"@list", "X"}};
         },
         "You cannot play without @list aborting."},
    };
    client->dialogs.answer = [](const QString&, const QString&) { return true; };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        TGameInfo r = joinableRequest();
        c.change(r);
        // The same sender invites several times in a row. Moving the clock on first keeps the
        // limits on bursts and replies out of a test that is about refusals.
        client->later();
        invite(r);
        expected.push_back(c.text);
        ASSERT_TRUE(WaitFor([&] { return errors().size() == expected.size(); })) << c.text;
        EXPECT_EQ(errors(), expected);
    }
    // Here the file exists but its contents do not match the checksum in the request, so the
    // refusal has to name both checksums and the local path. Its text is not added to the expected
    // list, hence the size plus one: five cases before, six boxes now.
    const std::string pwad = WriteFile(fs::path(pwadDir) / "a.wad", "PWAD");
    TGameInfo r = joinableRequest();
    r.PWADs = {{"a.wad", "0123456789abcdef0123456789abcdef"}};
    client->later();
    invite(r);
    ASSERT_TRUE(WaitFor([&] { return errors().size() == expected.size() + 1; }));
    // The box breaks its lines where the refusal has them.
    EXPECT_EQ(errors().back(),
              "PWAD File: a.wad checksum: " + FileChecksum(pwad) +
                  " - does NOT match host PWAD File checksum of 0123456789abcdef0123456789abcdef, "
                  "cannot continue.\n\nYour file: " +
                  pwad +
                  "\nAsk the host for their copy of a.wad, or move yours out of the PWAD "
                  "directories and fetch the archive's with GetWAD > Download WAD.");
    EXPECT_TRUE(client->launcher.started.empty());
}

TEST_F(JoinWindowTest, MissingPwadAsksForGetWad)
{
    TGameInfo r = joinableRequest();
    // The file is written beside the PWAD directory, not in it, so the client does not find it. It
    // serves to compute the checksum of the contents "E", the same contents the scripted download
    // writes later.
    r.PWADs = {
        {"extra.wad", FileChecksum(WriteFile(fs::path(files.path().toStdString()) / "extra.wad", "E"))}};
    const QString getWadQuestion =
        QStringLiteral("You do not have extra.wad, Would you like GETWAD to search for it?");
    bool fetchAnswer = false;
    // Yes to each invitation, while the answer to the download question follows fetchAnswer. It is
    // captured by reference, so the test can switch it between the rounds.
    client->dialogs.answer = [&](const QString&, const QString& text) {
        return text == getWadQuestion ? fetchAnswer : true;
    };

    // No to the download question: nothing more.
    invite(r);
    ASSERT_TRUE(WaitFor([&] { return client->dialogs.shown.size() == 2; }));
    EXPECT_EQ(client->dialogs.shown[1].text, getWadQuestion);
    EXPECT_EQ(client->dialogs.shown[1].icon, Dialogs::Icon::Question) << "a question, not an error";
    EXPECT_TRUE(client->getWad.fetches.empty());

    // Yes, but the library fetched nothing: nothing more either.
    fetchAnswer = true;
    invite(r);
    ASSERT_TRUE(WaitFor([&] { return client->getWad.fetches.size() == 1; }));
    const ScriptedGetWad::Fetch& call = client->getWad.fetches[0];
    EXPECT_EQ(call.wadName, "extra.wad");
    EXPECT_EQ(call.directory, pwadDir + PathDelim);
    EXPECT_EQ(call.iniFile, "Kestrune.ini");
    EXPECT_EQ(call.section, "GetWAD");

    // Yes, and the library saved it: the game starts with it.
    client->getWad.fetchResult = [](const ScriptedGetWad::Fetch& c) {
        WriteFile(fs::path(c.directory) / c.wadName, "E");
        return 1;
    };
    invite(r);
    ASSERT_TRUE(WaitFor([&] { return !client->launcher.started.empty(); }));
    EXPECT_EQ(client->getWad.fetches.size(), 2u);
    const QStringList& args = client->launcher.started[0].arguments;
    // Positions 0 to 3 hold -connect, the address, -iwad and its path, so the PWAD option and its
    // file are at 4 and 5.
    EXPECT_EQ(args.mid(4, 2),
              (QStringList{"-file", QString::fromStdString((fs::path(pwadDir) / "extra.wad").string())}));
    EXPECT_EQ(client->dialogs.shown.size(), 6u); // three invitations and three download questions
    EXPECT_TRUE(errors().empty());
}

TEST_F(JoinWindowTest, ASecondInvitationWaitsUntilTheFirstIsAnswered)
{
    TGameInfo first = joinableRequest();
    TGameInfo second = joinableRequest();
    // Another name for the same machine, so that the two questions and the two launches can be
    // told apart by their address.
    second.HostAddr = "localhost";
    RawIrcUser other(server.port(), "other");
    ASSERT_TRUE(other.registered()) << server.log();
    int asked = 0;
    bool secondWaited = false;
    client->dialogs.answer = [&](const QString&, const QString& text) {
        ++asked;
        if (text.contains(QStringLiteral("Address: 127.0.0.1:"))) {
            // The second arrives while the first box is open: it is not asked inside it.
            other.send("NOTICE " + kClient + " :" + EncodeGameRequest(second) + "\r\n");
            // WaitFor runs the event loop inside the answer, just as an open box would, so the
            // second notice really is handled at this moment. It has to end up in the queue.
            EXPECT_TRUE(WaitFor([&] { return client->window->join().waitingInvitations() == 1; }));
            // Still one question and no launch after the second invitation has arrived. Had it
            // been asked inside the first box, asked would be 2 here.
            secondWaited = asked == 1 && client->launcher.started.empty();
        }
        return true;
    };
    invite(first);
    ASSERT_TRUE(WaitFor([&] { return client->launcher.started.size() == 2; }));
    EXPECT_TRUE(secondWaited);
    EXPECT_EQ(client->launcher.started[0].arguments.at(1), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client->launcher.started[1].arguments.at(1), QStringLiteral("localhost"));
}

TEST_F(JoinWindowTest, InvitationsOfOneReadAreAskedOneAtATimeEachWithItsOwnRequest)
{
    // The second IWAD has its own contents and so its own checksum. If a join took the request or
    // the checksum of its neighbour, it would be refused instead of started.
    const std::string otherIwad = WriteFile(fs::path(iwad).parent_path() / "doom.wad", "another IWAD");
    TGameInfo first = joinableRequest();
    TGameInfo second = joinableRequest();
    second.HostAddr = "localhost";
    second.HostPort = "2343";
    second.IWAD = "doom.wad";
    second.IWADChecksum = FileChecksum(otherIwad);
    // The third is made to fail, and its error box is the sign that all three have been dealt
    // with; the wait below relies on that.
    TGameInfo third = joinableRequest();
    third.IWAD = "tnt.wad";

    std::vector<std::size_t> launchesWhenAsked;
    int open = 0, mostOpen = 0;
    client->dialogs.answer = [&](const QString&, const QString&) {
        // Noting how many games had started at each question gives 0, 1, 2: each accepted
        // invitation is carried out completely before the next one is asked.
        launchesWhenAsked.push_back(client->launcher.started.size());
        mostOpen = std::max(mostOpen, ++open);
        // While the box is open the event loop runs: nothing else may be asked inside it.
        WaitFor([] { return false; }, 100);
        --open;
        return true;
    };

    RawIrcUser s1(server.port(), "sender1"), s2(server.port(), "sender2"), s3(server.port(), "sender3");
    ASSERT_TRUE(s1.registered() && s2.registered() && s3.registered()) << server.log();
    // One after the other, so that they arrive in this order, all unread until the client reads.
    int sent = 0;
    for (auto [user, request] : {std::pair{&s1, &first}, std::pair{&s2, &second}, std::pair{&s3, &third}}) {
        ASSERT_TRUE(user->send("NOTICE " + kClient + " :" + EncodeGameRequest(*request) + "\r\n"));
        ASSERT_TRUE(WaitUnread(*client->window, std::string(TokGameRequest), ++sent)) << server.log();
    }
    ASSERT_TRUE(WaitFor([&] { return errors().size() == 1; })) << server.log();

    EXPECT_EQ(mostOpen, 1);
    EXPECT_EQ(launchesWhenAsked, (std::vector<std::size_t>{0, 1, 2}));
    const auto questions = client->dialogs.ofKind(ShownBox::Question);
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_TRUE(questions[0].text.startsWith(QStringLiteral("Game invite from: sender1\n")));
    EXPECT_TRUE(questions[0].text.contains(QStringLiteral("Address: 127.0.0.1:2342\n")));
    EXPECT_TRUE(questions[1].text.contains(QStringLiteral("Address: localhost:2343\n")));
    EXPECT_TRUE(questions[2].text.contains(QStringLiteral("IWAD: tnt.wad\n")));
    EXPECT_EQ(errors(), (std::vector<std::string>{"You cannot play without tnt.wad aborting."}));
    ASSERT_EQ(client->launcher.started.size(), 2u);
    const std::string names =
        " -extraconfig " + client->folder().toStdString() + "chocolate-doom-lobby-name.cfg";
    EXPECT_EQ(client->launcher.started[0].arguments.join(u' ').toStdString(),
              "-connect 127.0.0.1 -iwad " + iwad + names);
    EXPECT_EQ(client->launcher.started[1].arguments.join(u' ').toStdString(),
              "-connect localhost -iwad " + otherIwad + names);
}

TEST_F(JoinWindowTest, HundredsOfInvitationsInOneReadOpenOneQuestionAtATime)
{
    // Five users send fifty invitations each in one write, then five others one each; the client
    // reads them all at once.
    std::vector<std::unique_ptr<RawIrcUser>> users;
    for (int i = 0; i < 10; ++i) {
        users.push_back(std::make_unique<RawIrcUser>(server.port(), "u" + std::to_string(i)));
        ASSERT_TRUE(users.back()->registered()) << server.log();
    }
    const std::string text = "NOTICE " + kClient + " :krGReq: -connect 127.0.0.1 2342 -iwad doom2.wad X\r\n";
    int lines = 0;
    for (int i = 0; i < 5; ++i) {
        std::string burst;
        for (int k = 0; k < 50; ++k)
            burst += text;
        ASSERT_TRUE(users[i]->send(burst));
        lines += 50;
    }
    // The others after the flood and in this order, so that which of them the queue holds is known.
    for (int i = 5; i < 10; ++i) {
        // For u5 this waits for 250 lines, for u6 for 251, and so on. The server need not keep the
        // order between different connections, so each user writes after the line before has
        // arrived.
        ASSERT_TRUE(WaitUnread(*client->window, std::string(TokGameRequest), lines)) << server.log();
        ASSERT_TRUE(users[i]->send(text));
        ++lines;
    }
    ASSERT_TRUE(WaitUnread(*client->window, std::string(TokGameRequest), lines)) << server.log();

    int open = 0, mostOpen = 0;
    QStringList asked;
    client->dialogs.answer = [&](const QString&, const QString& question) {
        // Keeps the first line of the question, which names the sender, for instance "Game invite
        // from: u5".
        asked << question.section(QLatin1Char('\n'), 0, 0);
        mostOpen = std::max(mostOpen, ++open);
        WaitFor([] { return false; }, 50);
        --open;
        return false;
    };
    // Three answers alone are not enough, since the third is counted while its box is still open;
    // asking() has to be over too. The pause that follows gives a fourth question the time to
    // appear if there were one.
    ASSERT_TRUE(WaitFor([&] { return asked.size() == 3 && !client->window->join().asking(); }));
    WaitFor([] { return false; }, 300); // nothing more comes

    EXPECT_EQ(mostOpen, 1);
    // The flooders are put on hold without a question; of the others, as many as the queue holds
    // are asked in turn, and the rest are each told in the chat.
    EXPECT_EQ(asked, (QStringList{"Game invite from: u5", "Game invite from: u6", "Game invite from: u7"}));
    const std::string chat = client->display();
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(
            chat.find("Game invites from u" + std::to_string(i) + " come faster than anyone could answer"),
            std::string::npos)
            << chat;
    // Three of the last five fit in the queue, u5 to u7, so u8 and u9 are turned away, and the
    // chat has to name them rather than drop them silently.
    for (int i : {8, 9})
        EXPECT_NE(chat.find("Game invite from u" + std::to_string(i) + " was not asked"), std::string::npos)
            << chat;
    EXPECT_EQ(client->window->guard().unshownReports(), 0);
    EXPECT_TRUE(client->window->session().irc().IsConnected());
}

TEST_F(JoinWindowTest, ANulInARequestIsShownAndNeverCutsTheQuestion)
{
    std::string text = EncodeGameRequest(joinableRequest());
    // The length is given because a string built from the literal alone would stop at the NUL.
    // Nine characters are replaced by ten: "doom2", the NUL and ".wad".
    text.replace(text.find("doom2.wad"), 9, std::string("doom2\0.wad", 10));
    // The handler is called directly, because an IRC line cannot carry a NUL. The sender's name is
    // passed by hand in place of the server's prefix.
    client->window->join().sckIRCMessageNotice(kHost, text);
    ASSERT_TRUE(WaitFor([&] { return !client->dialogs.shown.empty(); }));
    const QString& question = client->dialogs.shown[0].text;
    EXPECT_TRUE(question.contains(QStringLiteral("IWAD: doom2\uFFFD.wad\n"))) << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral("Join the game?")));
    EXPECT_FALSE(question.contains(QChar(0)));
}

TEST_F(JoinWindowTest, ProfileRequestsAreAnsweredWithinABudgetAndNeverToAChannel)
{
    std::vector<std::string> sent;
    // Notes to whom a profile answer is about to go. Returning false lets the notice out, as the
    // client's own count further down confirms.
    host->window->session().irc().BeforeNotice = [&](TVortex&, const std::string& to,
                                                     const std::string& text) {
        if (text.starts_with(TokInfoLookup)) sent.push_back(to);
        return false;
    };
    // A nickname that would make several targets, or a channel, is never answered.
    for (const char* nick : {"joiner,#Kestrune", "#Kestrune", "&local"})
        host->window->join().sckIRCMessageNotice(nick, std::string(TokInfoRequest));
    EXPECT_TRUE(sent.empty());

    // Forty requests of one user in a row: one answer. The asking side floods on purpose, past its own
    // pacing (which would spread them over forty seconds); the test server takes them at once.
    client->window->session().irc().PacingOptions.Enabled = false;
    for (int i = 0; i < 40; ++i)
        client->window->session().irc().Notice(kHost, std::string(TokInfoRequest));
    // Sent after the forty requests on the same connection, so when the host has the marker it has
    // received all of them, and a single entry in sent is the final count.
    client->window->session().irc().Notice(kHost, "marker");
    ASSERT_TRUE(WaitFor([&] { return host->receivedNotice("marker"); }));
    EXPECT_EQ(sent, std::vector<std::string>{kClient});
    client->window->session().irc().Notice(kClient, "back");
    ASSERT_TRUE(WaitFor([&] { return client->receivedNotice("back"); }));
    EXPECT_EQ(
        std::count_if(client->received.begin(), client->received.end(),
                      [](const std::string& l) { return l.find(" :-p_info_lookup") != std::string::npos; }),
        1);

    // Half a minute later the same user is answered again.
    host->later();
    client->window->session().irc().Notice(kHost, std::string(TokInfoRequest));
    ASSERT_TRUE(WaitFor([&] { return sent.size() == 2; }));
    EXPECT_TRUE(host->window->session().irc().IsConnected());
}

// The host learns what each invited player did: one chat line per answer, and "no answer" from a
// program that does not answer.
TEST_F(JoinWindowTest, TheHostSeesEachInvitedPlayersAnswer)
{
    // The host is pointed at the client's own directories, so both sides compute their checksums
    // from the same files and the first invitation can be accepted.
    const TprogConfig& clientConfig = client->window->session().settings().ProgConfig;
    host->window->session().changeSettings([&](TSettings& s) {
        s.ProgConfig.IWADPath = clientConfig.IWADPath;
        s.ProgConfig.ChocDoomPath = clientConfig.ChocDoomPath;
        s.ProgConfig.ChocDoomExe = "chocolate-doom";
    });
    Ui::TfrmMain& h = host->ui();
    SetItemIndex(*h.grpGameModeGroup, 1);
    SetItemIndex(*h.grpGameGroup, 1); // doom2.wad
    h.edtIPAddr->setText(QStringLiteral("127.0.0.1"));
    // One round of inviting. The names have to be in the list and drawn before they can be
    // selected, and the old boxes are cleared so that an error found after the click belongs to
    // this round.
    auto invite = [&](const QStringList& players) {
        host->window->chat().clientList().assign(players);
        host->window->chat().flushDisplay();
        SelectEntries(*h.lstKRClients, players);
        client->later();
        host->dialogs.shown.clear();
        h.btnStart->click();
        EXPECT_TRUE(host->dialogs.errors().isEmpty()) << host->dialogs.errors().join(u'\n').toStdString();
    };
    // Counts instead of just searching, so that an answer reported twice fails the test as surely
    // as one that is missing.
    auto lineCount = [&](const std::string& text) {
        const std::string chat = host->display();
        int n = 0;
        for (auto at = chat.find(text); at != std::string::npos; at = chat.find(text, at + 1))
            ++n;
        return n;
    };

    bool accept = true;
    client->dialogs.answer = [&](const QString&, const QString&) { return accept; };
    invite({QString::fromStdString(kClient)});
    ASSERT_TRUE(WaitFor([&] {
        return lineCount("joiner accepted the invitation and is joining the game.") == 1;
    })) << host->display();
    EXPECT_EQ(client->launcher.started.size(), 1u);

    accept = false;
    invite({QString::fromStdString(kClient)});
    ASSERT_TRUE(WaitFor([&] { return lineCount("joiner declined the invitation.") == 1; }))
        << host->display();

    // The invited player's IWAD is another one.
    accept = true;
    // Moves the client to a directory with a doom2.wad of other contents. The name still matches
    // the host's request, so the checksum is what differs, and the host has to be told that
    // reason.
    client->window->session().changeSettings([&](TSettings& s) {
        s.ProgConfig.IWADPath =
            fs::path(WriteFile(fs::path(files.path().toStdString()) / "other" / "doom2.wad", "another IWAD"))
                .parent_path()
                .string();
    });
    invite({QString::fromStdString(kClient)});
    ASSERT_TRUE(WaitFor([&] {
        return lineCount("joiner cannot join: the checksum of doom2.wad there differs from yours.") == 1;
    })) << host->display();
    EXPECT_EQ(client->dialogs.errors().size(), 1);

    // An older program, which never answers, and an answer nobody waits for.
    RawIrcUser old(server.port(), "oldpeer");
    ASSERT_TRUE(old.registered()) << server.log();
    // Shortened only now, for the player who never answers; the rounds above had the normal time,
    // so a slow machine could not turn a real answer into a missed one.
    host->window->host().answerTimeoutMs = 300;
    invite({QStringLiteral("oldpeer")});
    // The host is waiting for oldpeer alone, so this answer from joiner must leave no line. The
    // count of "joiner accepted" therefore stays at the one from the first round.
    client->window->session().irc().Notice(kHost, "krGAck: joined");
    ASSERT_TRUE(WaitFor([&] { return lineCount("oldpeer did not answer the invitation.") == 1; }))
        << host->display();
    EXPECT_EQ(lineCount("joiner accepted"), 1);
    // Longer than the 300 ms timeout, so a second report for the same invitation would have shown
    // up by now.
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(lineCount("did not answer"), 1);
    EXPECT_TRUE(host->window->host().awaitedAnswers().empty());
}

TEST_F(JoinWindowTest, ProfileIsAnsweredFromProgConfigAndShown)
{
    host->window->session().changeSettings([&](TSettings& s) {
        TprogConfig& config = s.ProgConfig;
        config.Location = "Oslo, Norway";
        config.WebURL = "example.org";
        config.Email = "host@example.org";
        config.OtherInfo = "coop";
    });
    QListView* clients = client->ui().lstKRClients;
    // The list shows a channel operator with "@" in front. The request has to go to plain
    // "hoster", or no answer would come back.
    client->window->chat().clientList().assign({QStringLiteral("@hoster")});
    client->window->chat().flushDisplay();

    // Nothing is picked yet: nothing is asked, and the box says what to pick.
    client->ui().Lookup1->trigger();
    EXPECT_EQ(client->dialogs.messages(), QStringList{kLookupWhom});
    clients->setCurrentIndex(clients->model()->index(0, 0));
    client->ui().Lookup1->trigger();
    TfrmPlayerLookup* dialog = client->lookupDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    // Finds the input by its object name. A wrong name gives a null pointer that is used at once,
    // so renaming an input in the form means changing it here too.
    auto field = [&](const char* name) { return dialog->findChild<QLineEdit*>(QLatin1String(name))->text(); };
    EXPECT_EQ(field("edtNickName"), QStringLiteral("hoster"));
    EXPECT_EQ(field("edtLocation"), QStringLiteral("Oslo, Norway"));
    EXPECT_EQ(field("edtWebAddr"), QStringLiteral("example.org"));
    EXPECT_EQ(field("edtEmailAddr"), QStringLiteral("host@example.org"));
    EXPECT_EQ(field("edtPrefGTyp"), QStringLiteral("coop"));
    // One request in all: the first click, with nobody picked, must not have sent one.
    EXPECT_EQ(
        std::count_if(host->received.begin(), host->received.end(),
                      [](const std::string& l) { return l.find("-p_info_request") != std::string::npos; }),
        1);
    // Answering also brings the host's own stored profile up to date from its settings, without a
    // save or a restart.
    EXPECT_EQ(host->window->session().state().OwnPlayerInfo.Location, "Oslo, Norway");

    // Changed but not saved, and asked through the client list's menu once the half minute in which
    // the host answers one asker once has passed for both: the open dialog refreshes.
    host->window->session().changeSettings([](TSettings& s) { s.ProgConfig.Location = "Bergen"; });
    // Both clocks have to move: the host limits how often it answers one asker, and the client
    // limits how often it asks one player. With either left behind, the second lookup would bring
    // nothing new.
    host->later();
    client->later();
    client->window->LookupPlayer1->trigger();
    ASSERT_TRUE(WaitFor([&] { return field("edtLocation") == QStringLiteral("Bergen"); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(client->dialogs.shown.size(), 1u) << "only the box of the first click";
    EXPECT_TRUE(host->dialogs.shown.empty());
}

} // namespace
