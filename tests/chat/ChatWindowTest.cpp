// The chat tab against a real ngircd on loopback: a main window offscreen, and plain IRC clients or a
// second window as the other users.
#include "RawIrcClient.h"
#include "app/Main.h"
#include "chat/ChatCommands.h"
#include "chat/IgnoreDialog.h"
#include "chat/NickRules.h"
#include "support/TestIrcServer.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One main window with its own settings folder, pointed at the test server.
class ChatWindow : public TestWindow {
public:
    // The window has to be opened before anything else, since the session and the widgets used
    // below belong to it. Settings go through changeSettings. The server list is cut down to one
    // selected entry that holds the host alone, and the port is set apart from it in
    // IrcOptions.ServerPort. Tests that want an unreachable server therefore only change that
    // port.
    ChatWindow(const TestIrcServer& server, const QString& nick, const QString& altNick = {})
    {
        open();
        window->show();
        window->session().changeSettings([&](TSettings& s) {
            s.ProgConfig.Nickname = nick.toStdString();
            s.ProgConfig.AltNick = altNick.toStdString();
        });
        auto* servers = find<QComboBox>("cmbbxServer");
        servers->clear();
        servers->addItem(QString::fromStdString(server.host()));
        servers->setCurrentIndex(0);
        window->session().irc().IrcOptions.ServerPort = server.portText();
    }

    // findChild matches both the object name and the type, and returns null when either is wrong.
    // Callers use the result without a check, so a widget renamed in the window has to be renamed
    // in these tests too.
    template <typename T> T* find(const char* name) { return window->findChild<T*>(name); }

    // The same action connects and disconnects, so a second connect() on a connected window is how
    // the tests leave the server.
    void connect() { find<QAction>("Connect1")->trigger(); }
    // The first user in the lobby becomes its operator and is listed with '@', so both forms count
    // as joined. A nickname shown with '+' does not match.
    bool waitJoined(const QString& nick)
    {
        return WaitFor([&] { return nickEntries().contains(nick) || nickEntries().contains("@" + nick); });
    }
    // The display's lines without their time stamps.
    QStringList lines()
    {
        // Display changes are held back for the end of the pass. Without the flush the document
        // could lack lines that have already been received.
        window->chat().flushDisplay();
        QStringList out;
        // The match is tied to the start and stops at the first closing bracket, so "[12:34:56]:
        // <bob> a]: b" becomes "<bob> a]: b" and brackets in the message itself survive.
        const QRegularExpression stamp("^\\[[^\\]]*\\]: ");
        // A QTextDocument without text still has one empty block. Leaving out an empty last block
        // makes a cleared display give an empty list, while empty lines in the middle are kept.
        for (QTextBlock b = find<QPlainTextEdit>("richedtDisplay")->document()->begin(); b.isValid();
             b = b.next())
            if (!b.text().isEmpty() || b.next().isValid()) out << QString(b.text()).remove(stamp);
        return out;
    }
    // The text must equal a whole line, and it may stand anywhere in the display. A line that has
    // appeared before is found at once, so a test that waits for something new needs a text not
    // shown yet.
    bool waitLine(const QString& line, int ms = 8000)
    {
        return WaitFor([&] { return lines().contains(line); }, ms);
    }
    // What the lists show once this pass's changes have been told to them.
    QStringList nickEntries()
    {
        window->chat().flushDisplay();
        return Entries(*find<QListView>("lstNicknames"));
    }
    QStringList clientEntries()
    {
        window->chat().flushDisplay();
        return Entries(*find<QListView>("lstKRClients"));
    }
    void clickClient(int row)
    {
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // view. It runs the selection code a real user would. The row must exist, since an invalid
        // index has an empty rectangle.
        auto* clients = find<QListView>("lstKRClients");
        QTest::mouseClick(clients->viewport(), Qt::LeftButton, {},
                          clients->visualRect(clients->model()->index(row, 0)).center());
    }
    void type(const QString& text)
    {
        auto* input = find<QLineEdit>("edtInput");
        // setText puts the whole text in without key events; only the Return that follows submits
        // it.
        input->setText(text);
        QTest::keyClick(input, Qt::Key_Return);
    }
};

// GoogleTest builds a new fixture for each test, so each one starts with its own server, an empty
// lobby and no nicknames taken. Windows and clients are locals of the test body and are gone
// before the server member is destroyed.
class ChatServer : public ::testing::Test {
protected:
    TestIrcServer server;
};

TEST_F(ChatServer, ConnectsClearsAndShowsTheTopicFirst)
{
    RawIrcClient op(server.port(), "oper");
    ASSERT_TRUE(op.waitRegistered());
    ASSERT_TRUE(op.join());
    // Only the colon before "Tonight" is IRC syntax, marking the last parameter. The second colon
    // belongs to the topic and must come through unchanged.
    op.send("TOPIC #Kestrune :Tonight: doom2 map07");

    ChatWindow alice(server, "alice");
    // The caption starts out with the '&' that marks its shortcut key. The captions set later have
    // none, which is why the check after disconnecting expects plain "Connect".
    EXPECT_EQ(alice.find<QAction>("Connect1")->text(), "&Connect");
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice")) << server.log();
    ASSERT_TRUE(alice.waitLine("* Topic: Tonight: doom2 map07"));
    EXPECT_EQ(alice.lines().front(), "* Topic: Tonight: doom2 map07"); // the join cleared what came before
    EXPECT_EQ(alice.find<QAction>("Connect1")->text(), "Disconnect");
    EXPECT_EQ(alice.nickEntries(), (QStringList{"@oper", "alice"}));

    // Disconnect: the last line and the caption; nobody is listed in a lobby we are out of.
    alice.connect();
    ASSERT_TRUE(alice.waitLine("*** Disconnected."));
    EXPECT_EQ(alice.lines().back(), "*** Disconnected.");
    EXPECT_EQ(alice.find<QAction>("Connect1")->text(), "Connect");
    EXPECT_TRUE(alice.nickEntries().isEmpty());
    EXPECT_TRUE(alice.window->session().irc().Channels.Empty());
}

TEST_F(ChatServer, LinesFromOthersAsTheTableSays)
{
    // The same three users are followed to the end, and each expected nickname list builds on the
    // step before, so a step cannot be moved or dropped alone.
    RawIrcClient bob(server.port(), "bob");
    ASSERT_TRUE(bob.waitRegistered());
    ASSERT_TRUE(bob.join()); // first in: operator
    ChatWindow alice(server, "alice");
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice"));

    bob.send("PRIVMSG #Kestrune :hi <b>there</b>");
    EXPECT_TRUE(alice.waitLine("<bob> hi <b>there</b>"));
    // The \001 bytes are the CTCP marks that turn a message into an action. An octal escape ends
    // after three digits, so the 'A' that follows is not taken into it.
    bob.send("PRIVMSG #Kestrune :\001ACTION waves\001");
    EXPECT_TRUE(alice.waitLine("* bob waves"));
    // IRC nicknames ignore case, so a message to "ALICE" is still a private one to alice and not a
    // line for some other target.
    bob.send("PRIVMSG ALICE :\001ACTION pokes\001");
    EXPECT_TRUE(alice.waitLine("PM * bob pokes"));
    bob.send("PRIVMSG alice :psst");
    EXPECT_TRUE(alice.waitLine("PM <bob> psst"));
    // The two bytes are not valid UTF-8 and have to be read as Windows-1252. There 0x80 is the
    // euro sign, while in Latin-1 it is a control character, so the expected line tells the two
    // apart.
    bob.sendRaw("PRIVMSG #Kestrune :caf\xE9 \x80"); // an older Windows peer
    EXPECT_TRUE(alice.waitLine(QString::fromUtf8("<bob> café €")));

    RawIrcClient carol(server.port(), "carol");
    ASSERT_TRUE(carol.waitRegistered());
    ASSERT_TRUE(carol.join());
    EXPECT_TRUE(alice.waitLine("* carol has joined"));
    EXPECT_EQ(alice.nickEntries(), (QStringList{"@bob", "alice", "carol"}));

    bob.send("MODE #Kestrune +v carol");
    EXPECT_TRUE(alice.waitLine("* bob sets mode +v carol"));
    EXPECT_TRUE(WaitFor([&] { return alice.nickEntries().contains("+carol"); }));
    bob.send("MODE #Kestrune +o carol"); // a voiced user made operator keeps '+'
    EXPECT_TRUE(alice.waitLine("* bob sets mode +o carol"));
    EXPECT_EQ(alice.nickEntries(), (QStringList{"@bob", "alice", "+carol"}));
    // Taking the voice away leaves the bare name: the operator status given while '+' was shown
    // does not bring up an '@' afterwards.
    bob.send("MODE #Kestrune -v carol");
    EXPECT_TRUE(WaitFor([&] { return alice.nickEntries() == QStringList{"@bob", "alice", "carol"}; }));
    bob.send("MODE #Kestrune +o alice");
    // The mark changes in place. alice stays second although "@alice" would sort before "@bob".
    EXPECT_TRUE(WaitFor([&] { return alice.nickEntries() == QStringList{"@bob", "@alice", "carol"}; }));

    carol.send("NICK caroline");
    EXPECT_TRUE(alice.waitLine("* carol is now known as caroline"));
    EXPECT_EQ(alice.nickEntries(), (QStringList{"@bob", "@alice", "caroline"}));
    // A part without a reason still gets its brackets, so the expected line ends in "()".
    carol.send("PART #Kestrune");
    EXPECT_TRUE(alice.waitLine("* caroline has parted ()"));
    carol.join();
    carol.send("PART #Kestrune :see you");
    EXPECT_TRUE(alice.waitLine("* caroline has parted (see you)"));
    carol.join();
    // bob may kick because he was first in and is operator. carol came back as an ordinary user
    // after her part.
    bob.send("KICK #Kestrune caroline :behave");
    EXPECT_TRUE(alice.waitLine("* caroline was kicked by bob (behave)"));
    EXPECT_EQ(alice.nickEntries(), (QStringList{"@bob", "@alice"}));
    bob.send("QUIT :gone fragging");
    // The pattern leaves room around the reason for text the server adds to it. The size must be
    // exactly 1, so a quit reported twice fails as well.
    EXPECT_TRUE(WaitFor([&] {
        return alice.lines()
                   .filter(QRegularExpression("^\\* bob has Quit \\(.*gone fragging.*\\)$"))
                   .size() == 1;
    }));
    EXPECT_EQ(alice.nickEntries(), QStringList{"@alice"});
    // The counter includes the user, so with no player selected it stands at 1.
    EXPECT_EQ(alice.find<QLineEdit>("edtMaxPlayers")->text(), "1");

    // Time stamps: every line starts with one.
    alice.window->chat().flushDisplay();
    // The raw block is read here because lines() removes the stamp under test. The pattern takes
    // both clock styles, "13:05:09" as well as "1:05:09 PM".
    const QString raw = alice.find<QPlainTextEdit>("richedtDisplay")->document()->firstBlock().text();
    EXPECT_TRUE(QRegularExpression("^\\[\\d{1,2}:\\d{2}:\\d{2}( [AaPp][Mm])?\\]: ").match(raw).hasMatch())
        << raw.toStdString();
}

TEST_F(ChatServer, OwnLinesGoOutAndAreEchoed)
{
    RawIrcClient bob(server.port(), "bob");
    ASSERT_TRUE(bob.waitRegistered());
    ASSERT_TRUE(bob.join());
    ChatWindow alice(server, "alice");
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice"));

    // Ordinary text goes out with its blanks untouched. The echo therefore has three blanks after
    // "<alice>": one that separates the name and the two that were typed.
    alice.type("  hello   there");
    EXPECT_TRUE(bob.waitFor(":alice!~alice@127.0.0.1 PRIVMSG #Kestrune :  hello   there"));
    EXPECT_TRUE(alice.waitLine("<alice>   hello   there"));
    EXPECT_TRUE(alice.find<QLineEdit>("edtInput")->text().isEmpty());
    // A command is taken apart into words and joined with single blanks, so "waves   at   you"
    // leaves as "waves at you", unlike plain text.
    alice.type("/me waves   at   you");
    EXPECT_TRUE(bob.waitFor("PRIVMSG #Kestrune :\001ACTION waves at you\001"));
    EXPECT_TRUE(alice.waitLine("* alice waves at you"));
    alice.type("/msg bob hello there");
    EXPECT_TRUE(bob.waitFor("PRIVMSG bob :hello there"));
    // In the echo of our own private message the name in brackets is the recipient, which makes it
    // look the same as a message received from bob.
    EXPECT_TRUE(alice.waitLine("PM <bob> hello there"));
    alice.type("/memsg bob spanks");
    EXPECT_TRUE(bob.waitFor("PRIVMSG bob :\001ACTION spanks\001"));
    // The action as sent, its CTCP marks shown as the control characters they are.
    EXPECT_TRUE(alice.waitLine(QString::fromUtf8("PM <bob> \u2401ACTION spanks\u2401")));
    // The word and the expected line are both read from the first table entry, so rewording that
    // entry needs no change here.
    alice.type(QString::fromStdString(std::string(BanterCommands[0].word)));
    EXPECT_TRUE(alice.waitLine(QString::fromStdString(std::string(BanterCommands[0].line))));

    // 255 multi-byte characters arrive whole, in pieces the server relays uncut.
    const QString longLine(255, QChar(0x20AC));
    // Each euro sign takes 3 bytes in UTF-8, so the text is 765 bytes and cannot fit into one IRC
    // line of 512. It has to be split, and only between characters.
    alice.type(longLine);
    // The pieces are joined in the order bob received them. The prefix starts with a colon but has
    // no blank before it, so the first " :" in a relayed line is where the text begins. Matching
    // on the euro sign leaves out the earlier messages to the lobby.
    EXPECT_TRUE(WaitFor([&] {
        QString got;
        for (const auto& l : bob.received())
            if (l.contains("PRIVMSG #Kestrune :\u20AC")) got += l.mid(l.indexOf(" :") + 2);
        return got == longLine;
    })) << bob.received().join('\n').toStdString();
    // Our prefix as the JOIN showed it (":alice!~alice@127.0.0.1") leaves room for 155 euro signs.
    const auto first = bob.received().filter("PRIVMSG #Kestrune :\u20AC");
    ASSERT_FALSE(first.isEmpty());
    // The prefix is 23 bytes and " PRIVMSG #Kestrune :" another 20, which leaves 510 - 43 = 467
    // bytes. At 3 bytes each that holds 155 characters (465 bytes), and the other 100 go into the
    // next piece.
    EXPECT_EQ(first.front().mid(first.front().indexOf(" :") + 2).size(), 155);
    for (const auto& l : bob.received()) {
        // 510 is the IRC limit of 512 bytes less the closing CR and LF. It is measured in UTF-8
        // bytes, since the number of characters would say nothing here.
        EXPECT_LE(l.toUtf8().size(), 510);
        // ngircd ends a line it had to shorten with this mark, so its presence would mean we sent
        // more than could be relayed.
        EXPECT_FALSE(l.contains("[CUT]"));
    }

    // Words after /clear are ignored. The emptied display is also needed by the next step, which
    // compares the total number of lines with the help text.
    alice.type("/clear extra words");
    EXPECT_TRUE(WaitFor([&] { return alice.lines().isEmpty(); }));
    alice.type("/help");
    ASSERT_TRUE(WaitFor([&] { return alice.lines().size() == static_cast<qsizetype>(HelpLines.size()); }));
    EXPECT_EQ(alice.lines().front(), "*** Kestrune internal command list:");
}

TEST_F(ChatServer, PopulateListFindsKestruneWindowsOnly)
{
    // This third argument only begins with "Kestrune". The other clients in these tests that count
    // as Kestrune windows pass exactly that word, so a similar text must not be enough.
    RawIrcClient plain(server.port(), "plainirc", "Kestrune client, honest");
    ASSERT_TRUE(plain.waitRegistered());
    ASSERT_TRUE(plain.join());
    ChatWindow bob(server, "bobwin");
    bob.connect();
    ASSERT_TRUE(bob.waitJoined("bobwin"));
    ChatWindow alice(server, "alice");
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice"));
    // All three have to be listed before the list is filled. Otherwise plainirc could be missing
    // because it was late and not because it was sorted out.
    ASSERT_TRUE(WaitFor([&] { return alice.nickEntries().size() == 3; }));

    alice.find<QPushButton>("btnRepop")->click();
    // alice runs a Kestrune window as well, but her own list leaves her out.
    ASSERT_TRUE(WaitFor([&] { return alice.clientEntries() == QStringList{"bobwin"}; }));
    // Clicking selects; the counter counts the user too.
    alice.clickClient(0);
    EXPECT_EQ(alice.find<QLineEdit>("edtMaxPlayers")->text(), "2");
    EXPECT_EQ(alice.window->chat().SelectedClients(), QStringList{"bobwin"});
}

// Whatever empties the client list or drops a selection takes the counter with it: it never counts
// players who are no longer selected.
TEST_F(ChatServer, CounterFollowsTheSelectionWhenTheClientListIsRefilled)
{
    // With exactly "Kestrune" as its third argument a plain client is listed like a real window,
    // which lets the test rename it at will.
    RawIrcClient carol(server.port(), "carol", "Kestrune");
    ASSERT_TRUE(carol.waitRegistered());
    ASSERT_TRUE(carol.join());
    ChatWindow alice(server, "alice");
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice"));
    auto* counter = alice.find<QLineEdit>("edtMaxPlayers");
    // Brings the window to the common start of the three cases below: carol listed and selected,
    // counter at 2. It returns a bool for the caller to assert, because the ASSERT macros only
    // work in functions that return void.
    const auto populateAndSelect = [&] {
        alice.find<QPushButton>("btnRepop")->click();
        if (!WaitFor([&] { return alice.clientEntries() == QStringList{"carol"}; })) return false;
        alice.clickClient(0);
        return counter->text() == "2";
    };

    ASSERT_TRUE(populateAndSelect());
    // The check follows without a wait, so the click itself has to bring the counter back to 1,
    // before any reply from the server can refill the list.
    alice.find<QPushButton>("btnRepop")->click();
    EXPECT_EQ(counter->text(), "1");

    ASSERT_TRUE(populateAndSelect());
    carol.send("NICK carol2"); // the renamed entry is left unselected
    ASSERT_TRUE(WaitFor([&] { return alice.clientEntries() == QStringList{"carol2"}; }));
    EXPECT_TRUE(alice.window->chat().SelectedClients().isEmpty());
    EXPECT_EQ(counter->text(), "1");

    // The old nickname is needed again because populateAndSelect waits for a list holding just
    // "carol".
    carol.send("NICK carol");
    ASSERT_TRUE(populateAndSelect());
    alice.connect();
    ASSERT_TRUE(alice.waitLine("*** Disconnected."));
    EXPECT_TRUE(alice.clientEntries().isEmpty()); // out of the lobby, nobody is listed
    EXPECT_EQ(counter->text(), "1");
}

TEST_F(ChatServer, LargeLobbyNamesInSeveralLinesAllListed)
{
    std::vector<std::unique_ptr<RawIrcClient>> crowd;
    // Every third client is a Kestrune one: i = 0, 3, ... 87 makes 30 of the 90. The names are
    // padded to two digits and have 8 characters, so with blanks they need about 810 bytes, more
    // than one IRC line can carry.
    for (int i = 0; i < 90; ++i)
        crowd.push_back(std::make_unique<RawIrcClient>(server.port(),
                                                       QString("player%1").arg(i, 2, 10, QChar('0')),
                                                       i % 3 == 0 ? "Kestrune" : "someone"));
    // Registering, joining and waiting are separate loops, so the server works on the whole crowd
    // at once and the test does not wait through each client in turn.
    for (auto& c : crowd)
        ASSERT_TRUE(c->waitRegistered());
    for (auto& c : crowd)
        c->send("JOIN #Kestrune");
    // 366 is the numeric that ends the list of names after a join, so from here on all 90 are
    // known to be in the lobby.
    for (auto& c : crowd)
        ASSERT_TRUE(c->waitFor(" 366 "));
    ChatWindow alice(server, "alice");
    alice.connect();
    // The 90 clients and alice herself.
    ASSERT_TRUE(WaitFor([&] { return alice.nickEntries().size() == 91; })) << alice.nickEntries().size();
    EXPECT_EQ(alice.nickEntries().filter(QRegularExpression("^@player")).size(), 1); // the first one in
    alice.find<QPushButton>("btnRepop")->click();
    EXPECT_TRUE(WaitFor([&] { return alice.clientEntries().size() == 30; })) << alice.clientEntries().size();
}

// With the flood penalties servers ship, a WHO per nickname takes ngircd four seconds each; one WHO for
// the lobby answers at once.
TEST(ChatServerPenalties, PopulateListIsOneWhoForTheLobby)
{
    // This test does not use the fixture, because its server has to be started with other options.
    TestIrcServerOptions options;
    options.keepPenalties = true;
    TestIrcServer server(options);
    std::vector<std::unique_ptr<RawIrcClient>> crowd;
    for (int i = 0; i < 30; ++i)
        crowd.push_back(std::make_unique<RawIrcClient>(server.port(), QString("kr%1").arg(i), "Kestrune"));
    for (auto& c : crowd)
        ASSERT_TRUE(c->waitRegistered());
    for (auto& c : crowd)
        c->send("JOIN #Kestrune");
    for (auto& c : crowd)
        ASSERT_TRUE(c->waitFor(" 366 "));
    ChatWindow alice(server, "alice");
    alice.connect();
    ASSERT_TRUE(WaitFor([&] { return alice.nickEntries().size() == 31; }));
    alice.find<QPushButton>("btnRepop")->click();
    // Thirty separate WHO commands at four seconds each would need about 120 seconds, so the limit
    // of 8 seconds can only be met with a single request for the lobby.
    EXPECT_TRUE(WaitFor([&] { return alice.clientEntries().size() == 30; }, 8000))
        << alice.clientEntries().size();
}

TEST_F(ChatServer, IgnoredSenderIsSilentButStillComesAndGoes)
{
    RawIrcClient bob(server.port(), "Bob");
    ASSERT_TRUE(bob.waitRegistered());
    ASSERT_TRUE(bob.join());
    ChatWindow alice(server, "alice");
    // The entry is written in lower case while the sender is "Bob", so the match has to ignore
    // case. The text is split at the blank into two names.
    alice.window->session().state().IgnoreList = TextToList("bob carol", ' ');
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice"));
    // dave is not ignored. His lines show that messages from others still reach the display.
    RawIrcClient dave(server.port(), "dave");
    ASSERT_TRUE(dave.waitRegistered());
    ASSERT_TRUE(dave.join());
    ASSERT_TRUE(alice.waitLine("* dave has joined"));

    bob.send("PRIVMSG #Kestrune :you cannot see me");
    bob.send("PRIVMSG #Kestrune :\001ACTION hides\001");
    bob.send("PRIVMSG alice :\001ACTION hides\001");
    bob.send("PRIVMSG alice :secret");
    bob.send("NOTICE alice :krGReq: test");
    // One connection keeps its order, so once bob's part is shown, everything he sent before it
    // has been handled. The search for his words further down therefore cannot pass merely because
    // it ran too early.
    bob.send("PART #Kestrune :off");
    ASSERT_TRUE(alice.waitLine("* Bob has parted (off)"));
    bob.join();
    ASSERT_TRUE(alice.waitLine("* Bob has joined"));
    dave.send("PRIVMSG #Kestrune :after bob");
    ASSERT_TRUE(alice.waitLine("<dave> after bob"));
    for (const auto& l : alice.lines())
        EXPECT_FALSE(l.contains("hides") || l.contains("see me") || l.contains("secret")) << l.toStdString();

    // A listed user under a new nickname is shown again.
    bob.send("NICK bobby");
    ASSERT_TRUE(alice.waitLine("* Bob is now known as bobby"));
    bob.send("PRIVMSG #Kestrune :new name");
    EXPECT_TRUE(alice.waitLine("<bobby> new name"));
    bob.send("QUIT :bye");
    EXPECT_TRUE(WaitFor([&] { return !alice.lines().filter("* bobby has Quit").isEmpty(); }));
}

TEST_F(ChatServer, IgnoreMenuCommandsOnTheCurrentEntry)
{
    RawIrcClient carol(server.port(), "carol");
    ASSERT_TRUE(carol.waitRegistered());
    ASSERT_TRUE(carol.join()); // operator: listed as @carol
    ChatWindow alice(server, "alice");
    auto* add = alice.find<QAction>("Add1");
    auto* nicks = alice.find<QListView>("lstNicknames");
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice"));
    // Row 0 is "@carol". The command works on the current entry and has to store the name without
    // its '@'.
    nicks->setCurrentIndex(nicks->model()->index(0, 0));
    add->trigger();
    // The second trigger checks that a name already in the list is not added twice.
    add->trigger();
    EXPECT_EQ(alice.window->session().state().IgnoreList, TStringList{"carol"});
    alice.window->chat().DeleteUser1Click();
    EXPECT_TRUE(alice.window->session().state().IgnoreList.empty());
    alice.window->chat().AddUser1Click();
    EXPECT_EQ(alice.window->session().state().IgnoreList, TStringList{"carol"});

    alice.connect(); // disconnect: the commands do nothing
    ASSERT_TRUE(alice.waitLine("*** Disconnected."));
    alice.window->chat().DeleteUser1Click();
    EXPECT_EQ(alice.window->session().state().IgnoreList, TStringList{"carol"});
    // With carol still in the list, an add that wrongly worked would look the same as one that did
    // nothing. Emptying the list first makes the difference visible.
    alice.window->session().state().IgnoreList.clear();
    add->trigger();
    EXPECT_TRUE(alice.window->session().state().IgnoreList.empty());

    // The answer has to be in place before the dialog is closed, because close() asks the question
    // during the call.
    alice.dialogs.yesNo = {true};
    alice.find<QAction>("OpenList2")->trigger();
    ASSERT_TRUE(alice.window->chat().ignoreDialog()->isVisible());
    alice.window->chat().ignoreDialog()->close();
    EXPECT_EQ(alice.dialogs.asked().back(), "Save ignore list?");
}

TEST_F(ChatServer, RefusedNicknameFallsBackThenGivesUp)
{
    // The holder registers but never joins: a nickname is taken on the whole server, not only in
    // the lobby.
    RawIrcClient holder(server.port(), "taken");
    ASSERT_TRUE(holder.waitRegistered());
    {
        // The inner scope ends this window before the holders below register, since one of them
        // needs the nickname "backup" that it has just used.
        ChatWindow alice(server, "taken", "backup");
        alice.connect();
        ASSERT_TRUE(alice.waitJoined("backup"));
        EXPECT_EQ(alice.window->session().irc().IrcOptions.MyNick, "backup");
    }
    std::vector<std::unique_ptr<RawIrcClient>> holders;
    // These are all the alternates the window goes through: the backup nickname and then the same
    // with 1, 2 and 3 added. With "taken" held too, every attempt is refused.
    for (const char* n : {"backup", "backup1", "backup2", "backup3"}) {
        holders.push_back(std::make_unique<RawIrcClient>(server.port(), n));
        ASSERT_TRUE(holders.back()->waitRegistered());
    }
    ChatWindow alice(server, "taken", "backup");
    alice.connect();
    ASSERT_TRUE(alice.waitLine(QString::fromLatin1(NoNicknameLine)));
    const QString disconnected = "*** Disconnected: no nickname was accepted (Nickname already in use).";
    ASSERT_TRUE(alice.waitLine(disconnected)) << alice.lines().join('\n').toStdString();
    // Gives a late extra line or an unwanted new attempt time to appear before the display is
    // compared as a whole.
    QTest::qWait(300);
    // Each refusal once, with the server's reason; then the connection ends instead of waiting.
    EXPECT_EQ(alice.lines(), (QStringList{"*** Connecting..",
                                          "taken in use, using alternate backup (Nickname already in use)",
                                          "backup in use, using alternate backup1 (Nickname already in use)",
                                          "backup1 in use, using alternate backup2 (Nickname already in use)",
                                          "backup2 in use, using alternate backup3 (Nickname already in use)",
                                          QString::fromLatin1(NoNicknameLine), disconnected}));
    EXPECT_FALSE(alice.window->session().reconnecting()) << "a refused nickname is not tried again by itself";
}

TEST_F(ChatServer, NicknameTheServerCannotTakeFallsBackToTheBackup)
{
    // A leading digit, a blank, longer than the server's 30.
    for (const QString& nick : {QString("9bad"), QString("bad nick"), QString(31, 'n')}) {
        ChatWindow alice(server, nick, "backup");
        alice.connect();
        ASSERT_TRUE(alice.waitJoined("backup")) << nick.toStdString();
        EXPECT_EQ(alice.window->session().irc().IrcOptions.MyNick, "backup");
        // Each round leaves the server before the next window asks for the same "backup".
        alice.connect();
        ASSERT_TRUE(alice.waitLine("*** Disconnected."));
    }
}

TEST_F(ChatServer, AnEntryWithItsOwnPortIsConnectedThere)
{
    ChatWindow alice(server, "alice");
    alice.window->session().irc().IrcOptions.ServerPort = "1"; // nothing listens there
    auto* servers = alice.find<QComboBox>("cmbbxServer");
    const QString host = QString::fromStdString(server.host());
    // The window's own port is useless at this point, so joining proves that the port came from
    // the entry. The host is expected without it afterwards.
    servers->setItemText(0, host + ":" + QString::fromStdString(server.portText()));
    servers->setEditText("typed.but.not.taken"); // only the selected entry counts
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice"));
    EXPECT_EQ(alice.window->session().irc().IrcOptions.ServerHost, server.host());
    alice.connect();
    ASSERT_TRUE(alice.waitLine("*** Disconnected."));

    servers->setItemText(0, host); // a plain entry: the window's own port again
    alice.connect();
    // The port of the earlier entry must not stick: the failure has to name port 1. Comparing the
    // whole display also shows that a connection the user starts clears the lines of the one
    // before.
    ASSERT_TRUE(WaitFor([&] {
        return alice.lines() ==
               QStringList{"*** Connecting..", "*** Disconnected: no chat server answers at " + host +
                                                   ":1 (the connection was refused)."};
    })) << alice.lines().join('\n').toStdString();
    EXPECT_EQ(alice.window->session().irc().IrcOptions.ServerPort, "1");
}

TEST_F(ChatServer, FailedConnectionSaysWhyAndIsNotRepeated)
{
    ChatWindow alice(server, "alice");
    alice.window->session().irc().IrcOptions.ServerPort = "1"; // nothing listens there
    alice.connect();
    const QString why =
        "*** Disconnected: no chat server answers at 127.0.0.1:1 (the connection was refused).";
    ASSERT_TRUE(alice.waitLine(why)) << alice.lines().join('\n').toStdString();
    EXPECT_EQ(alice.lines(), (QStringList{"*** Connecting..", why}));
    // The failure is told in the display only, with no message box to answer.
    EXPECT_TRUE(alice.dialogs.asked().isEmpty());
    EXPECT_FALSE(alice.window->session().reconnecting()) << "a first attempt the user chose is not repeated";
    EXPECT_EQ(alice.find<QAction>("Connect1")->text(), "Connect");
}

} // namespace

namespace {

// Highlights from another client: a line naming us and a private message are marked and alert while
// the window is in the background; other lines are not. A private message to nobody shows the
// server's reply; an unknown command says so; an end of the message of the day asked for again does
// not join the lobby a second time.
TEST_F(ChatServer, HighlightsNoSuchNickUnknownCommandsAndOneJoin)
{
    RawIrcClient bob(server.port(), "bob");
    ASSERT_TRUE(bob.waitRegistered());
    ASSERT_TRUE(bob.join());
    ChatWindow alice(server, "alice");
    int alerts = 0;
    // Replacing the two hooks makes alerts countable and lets the test decide whether the window
    // is in front. The second one reads the variable by reference, so setting active later takes
    // effect at once.
    alice.window->chat().AlertWindow = [&](QWidget*, int) { ++alerts; };
    bool active = false;
    alice.window->chat().WindowIsActive = [&] { return active; };
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice"));

    // Tells whether a line is marked. It compares the end of the block because the stamp comes
    // first, and takes the first match, so each message needs its own text. At the end of a block
    // charFormat describes the last character. A line not found is recorded as a failure, since
    // ASSERT cannot be used in a lambda that returns bool.
    const auto bold = [&](const QString& line) {
        alice.window->chat().flushDisplay();
        const QTextDocument* doc = alice.find<QPlainTextEdit>("richedtDisplay")->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.text().endsWith(line)) {
                QTextCursor c(b);
                c.movePosition(QTextCursor::EndOfBlock);
                return c.charFormat().fontWeight() >= QFont::Bold;
            }
        ADD_FAILURE() << "no line " << line.toStdString();
        return false;
    };
    bob.send("PRIVMSG #Kestrune :nothing for you");
    ASSERT_TRUE(alice.waitLine("<bob> nothing for you"));
    EXPECT_FALSE(bold("<bob> nothing for you"));
    EXPECT_EQ(alerts, 0);
    // Our nickname is written in capitals and followed by a comma, and still counts as naming us.
    bob.send("PRIVMSG #Kestrune :ALICE, a game?");
    ASSERT_TRUE(alice.waitLine("<bob> ALICE, a game?"));
    EXPECT_TRUE(bold("<bob> ALICE, a game?"));
    EXPECT_EQ(alerts, 1);
    bob.send("PRIVMSG alice :psst");
    ASSERT_TRUE(alice.waitLine("PM <bob> psst"));
    EXPECT_TRUE(bold("PM <bob> psst"));
    EXPECT_EQ(alerts, 2);
    active = true; // the user is looking: marked, no alert
    bob.send("PRIVMSG alice :again");
    ASSERT_TRUE(alice.waitLine("PM <bob> again"));
    EXPECT_EQ(alerts, 2);
    active = false;
    // The window is in the background again, so only the unticked box can hold the alert back. The
    // line is still marked.
    alice.find<QCheckBox>("chkAlertOnHighlight")->setChecked(false);
    bob.send("PRIVMSG alice :quiet");
    ASSERT_TRUE(alice.waitLine("PM <bob> quiet"));
    EXPECT_TRUE(bold("PM <bob> quiet"));
    EXPECT_EQ(alerts, 2);

    // The reply comes from the server, so the pattern fixes the nickname and leaves the rest of
    // the wording open.
    alice.type("/msg nobodyhere hello");
    EXPECT_TRUE(WaitFor([&] {
        return !alice.lines().filter(QRegularExpression("^\\*\\*\\* nobodyhere: .*[Nn]o such")).isEmpty();
    })) << alice.lines().join('\n').toStdString();
    alice.type("/join #elsewhere");
    EXPECT_TRUE(alice.waitLine("*** Unknown command: /join (type /help)"));
    // bob is in the lobby and would have seen the text if an unknown command were sent as ordinary
    // chat.
    EXPECT_FALSE(bob.hasLine("#elsewhere"));

    const int before = int(alice.lines().size());
    // The reply to MOTD ends with the same numeric that starts the lobby join after login, so it
    // must only count the first time.
    alice.window->session().irc().Quote("MOTD");
    bob.send("PRIVMSG #Kestrune :after the motd");
    ASSERT_TRUE(alice.waitLine("<bob> after the motd"));
    EXPECT_FALSE(alice.lines().contains("*** Connected."));
    // A second join would have cleared the display and left fewer lines than before.
    EXPECT_GT(alice.lines().size(), before); // nothing cleared the display
}

// A link in a line from another user is clickable and opens through the allow-list; markup in the
// same line stays text.
TEST_F(ChatServer, ALinkFromAnotherUserOpensMarkupStaysText)
{
    RawIrcClient bob(server.port(), "bob");
    ASSERT_TRUE(bob.waitRegistered());
    ASSERT_TRUE(bob.join());
    ChatWindow alice(server, "alice");
    alice.connect();
    ASSERT_TRUE(alice.waitJoined("alice"));
    // The address stands in brackets and right before a closing tag, so the link has to end at
    // "map07" and take in neither.
    bob.send("PRIVMSG #Kestrune :see <a href=\"javascript:x\">(https://example.org/map07)</a> ok");
    ASSERT_TRUE(alice.waitLine("<bob> see <a href=\"javascript:x\">(https://example.org/map07)</a> ok"));
    alice.window->chat().flushDisplay();
    auto* display = alice.find<QPlainTextEdit>("richedtDisplay");
    // A wide display keeps the line from wrapping, and the events have to run so that the layout
    // is current before positions are read from it.
    display->resize(900, 400);
    QCoreApplication::processEvents();
    const QTextBlock last = display->document()->lastBlock();
    const int at = int(last.text().indexOf("example.org"));
    QTextCursor c(last);
    // indexOf counts from the start of the block while the cursor counts from the start of the
    // document, so the block's own position is added.
    c.setPosition(last.position() + at);
    // cursorRect is the thin caret before the character. Two pixels to the right land inside the
    // link, in the viewport coordinates that anchorAt and the click both use.
    const QPoint point = display->cursorRect(c).center() + QPoint(2, 0);
    EXPECT_EQ(display->anchorAt(point), "https://example.org/map07");
    QTest::mouseClick(display->viewport(), Qt::LeftButton, {}, point);
    // This has to stop the test on failure, because front() on an empty container is undefined.
    ASSERT_EQ(alice.dialogs.opened.size(), 1u);
    EXPECT_EQ(alice.dialogs.opened.front(), QUrl("https://example.org/map07"));
    // The markup around it is no link of any kind.
    c.setPosition(last.position() + int(last.text().indexOf("javascript")));
    EXPECT_TRUE(display->anchorAt(display->cursorRect(c).center()).isEmpty());

    // With no browser on the machine the click says so, with the address to copy.
    alice.dialogs.desktopOpens = false;
    QTest::mouseClick(display->viewport(), Qt::LeftButton, {}, point);
    ASSERT_TRUE(alice.waitLine("*** No web browser could be started for the link; copy its address into one: "
                               "https://example.org/map07"));
}

} // namespace
