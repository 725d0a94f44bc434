// What the chat tab shows of the connection, in the whole window on the scripted link: why each end
// came, one line per attempt to come back with the display kept, the Control item while coming back,
// "/connect" and "/nick", the login, the Players list that follows joins by itself, and the window's
// caption.
#include "support/TestLink.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

struct LinkedWindow : TestWindow {
    // Members are destroyed before the base class, and the window lives in the base. Left to the
    // default order the link would go first, which is why the destructor resets the window by
    // hand.
    TestLink link;
    LinkedWindow()
    {
        WindowParts parts;
        // The link has to be handed over in open(), where the window is put together.
        parts.link = &link;
        open(parts);
        session().changeSettings([&](TSettings& s) {
            s.ProgConfig.Nickname = "me";
            s.ProgConfig.AltNick = "me_";
        });
        ui().cmbbxServer->clear();
        ui().cmbbxServer->addItem("irc.test:6667");
        ui().cmbbxServer->setCurrentIndex(0);
        // A short pause without random spread keeps the tests quick and the times predictable. The
        // display still speaks of "1 s", since it does not show fractions of a second.
        session().reconnectPolicy().settings().FirstPause = 30ms;
        session().reconnectPolicy().settings().Spread = 0;
    }
    // The window's engine uses the link to its end: the window goes first.
    ~LinkedWindow() { window.reset(); }
    TLobbySession& session() { return window->session(); }
    // The link carries raw bytes, so the line end is added here. Lines in link.sent have theirs
    // too, which is why the expected texts end in "\r\n".
    void receive(const std::string& line) { link.receive(line + "\r\n"); }
    // Plays the server's side of a login in protocol order: 001 fixes the nickname, 376 ends the
    // message of the day and makes the client ask for the lobby, then come its own JOIN, the names
    // (353) and their end (366). Afterwards the lobby holds the given nickname and bob.
    void welcome(const std::string& nick = "me")
    {
        link.connected();
        receive(":irc.test 001 " + nick + " :Welcome");
        receive(":irc.test 376 " + nick + " :End of MOTD");
        receive(":" + nick + "!~" + nick + "@h JOIN :#Kestrune");
        receive(":irc.test 353 " + nick + " = #Kestrune :" + nick + " bob");
        receive(":irc.test 366 " + nick + " #Kestrune :End of /NAMES list.");
    }
    void type(const QString& text)
    {
        ui().edtInput->setText(text);
        QTest::keyClick(ui().edtInput, Qt::Key_Return);
    }
    QStringList lines()
    {
        window->chat().flushDisplay();
        QStringList out;
        // Cuts each line after the first "]: ", so it relies on every line having its time stamp.
        // Empty lines are left out wherever they stand.
        for (const QString& line : ui().richedtDisplay->toPlainText().split('\n'))
            if (!line.isEmpty()) out << line.mid(line.indexOf("]: ") + 3);
        return out;
    }
    QString caption() { return ui().Connect1->text(); }
    // The lists as their views show them once the pass is over.
    QStringList clients()
    {
        window->chat().flushDisplay();
        return Entries(*ui().lstKRClients);
    }
    QStringList nicks()
    {
        window->chat().flushDisplay();
        return Entries(*ui().lstNicknames);
    }
};

TEST(ConnectionLines, ADropIsComeBackToWithOneLinePerAttemptAndTheDisplayKept)
{
    LinkedWindow w;
    w.ui().Connect1->trigger();
    w.welcome();
    w.receive(":bob!~b@h PRIVMSG #Kestrune :before the split");
    // The reason arrives as an ERROR line before the link closes. It has to be remembered until
    // closed(), where it becomes part of the one line shown.
    w.receive("ERROR :Closing Link: me (Server shutting down)");
    w.link.closed();
    EXPECT_EQ(w.lines().last(),
              "*** Disconnected: the server closed the connection: Closing Link: me (Server "
              "shutting down); reconnecting in 1 s (attempt 1).");
    EXPECT_TRUE(w.nicks().isEmpty()) << "nobody is listed in a lobby we are out of";
    EXPECT_EQ(w.caption(), "Disconnect") << "so the user can stop it";

    // opened gets an entry for each attempt: the first is the user's own, so a size of 2 means the
    // first attempt to come back has started.
    ASSERT_TRUE(WaitFor([&] { return w.link.opened.size() == 2u; }));
    // An attempt that fails while coming back must count on to attempt 2 and not end the series as
    // a failed first connection would.
    w.link.attemptFailed(VortexLinkFailure::Refused, "Connection refused");
    EXPECT_EQ(w.lines().last(),
              "*** Disconnected: no chat server answers at irc.test:6667 (the connection was "
              "refused); reconnecting in 1 s (attempt 2).");
    ASSERT_TRUE(WaitFor([&] { return w.link.opened.size() == 3u; }));
    w.welcome();
    // The display was not cleared for our own attempts: what was said before the drop is still there.
    EXPECT_EQ(w.lines(), (QStringList{"<bob> before the split",
                                      "*** Disconnected: the server closed the connection: Closing Link: me "
                                      "(Server shutting down); reconnecting in 1 s (attempt 1).",
                                      "*** Disconnected: no chat server answers at irc.test:6667 (the "
                                      "connection was refused); reconnecting in 1 s (attempt 2).",
                                      "*** Reconnected."}));
    EXPECT_EQ(w.nicks(), (QStringList{"bob", "me"}));
    EXPECT_EQ(w.caption(), "Disconnect");
}

// The players picked for a game stay picked through a drop, those who are back: as soon as the lobby
// lists them as clients again, however they come back (the lobby's WHO, a later lone join). A server
// going down quits everybody before it closes the link.
TEST(ConnectionLines, ThePickedPlayersStayPickedThroughADrop)
{
    LinkedWindow w;
    // A short Settle makes the WHO that follows joins go out soon, so the test need not wait for
    // it.
    w.session().lobbyRefresh().Settle = 20ms;
    w.ui().Connect1->trigger();
    w.welcome();
    w.receive(":carol!~c@h JOIN :#Kestrune");
    w.receive(":dave!~d@h JOIN :#Kestrune");
    // 352 is one line of a WHO reply. The nickname comes before the "H", and the text after "0" is
    // the real name, which has to be "Kestrune" for the user to be listed as a player.
    for (const char* nick : {"bob", "carol", "dave"})
        w.receive(":irc.test 352 me #Kestrune ~x h irc.test " + std::string(nick) + " H :0 Kestrune");
    ASSERT_EQ(w.clients(), (QStringList{"bob", "carol", "dave"}));
    for (const char* nick : {"bob", "carol"})
        w.window->chat().clientList().select(nick);
    ASSERT_EQ(w.window->chat().SelectedClients(), (QStringList{"bob", "carol"}));

    // On the wire these look like ordinary quits and empty the lists while the connection still
    // stands, so the picks have to be remembered from before the link closes.
    for (const char* nick : {"bob", "carol", "dave"})
        w.receive(":" + std::string(nick) + "!~x@h QUIT :Server going down");
    w.receive("ERROR :Closing Link: me (Server going down)");
    w.link.closed();
    ASSERT_TRUE(WaitFor([&] { return w.link.opened.size() == 2u; }));
    // A second drop before anybody was back forgets nothing.
    w.link.attemptFailed(VortexLinkFailure::Refused, "Connection refused");
    ASSERT_TRUE(WaitFor([&] { return w.link.opened.size() == 3u; }));
    w.welcome(); // bob is there again, carol not yet, dave was never picked
    w.receive(":irc.test 352 me #Kestrune ~x h irc.test bob H :0 Kestrune");
    w.receive(":irc.test 315 me #Kestrune :End of /WHO list.");
    EXPECT_EQ(w.clients(), QStringList{"bob"});
    EXPECT_EQ(w.window->chat().SelectedClients(), QStringList{"bob"});
    // A lone join is answered by a WHO reply with '*' in place of the channel. Picks have to come
    // back through this form too, while dave is listed without being selected.
    w.receive(":dave!~d@h JOIN :#Kestrune");
    w.receive(":irc.test 352 me * ~x h irc.test dave H :0 Kestrune");
    w.receive(":carol!~c@h JOIN :#Kestrune");
    w.receive(":irc.test 352 me * ~x h irc.test carol H :0 Kestrune");
    EXPECT_EQ(w.clients(), (QStringList{"bob", "carol", "dave"}));
    EXPECT_EQ(w.window->chat().SelectedClients(), (QStringList{"bob", "carol"}));
    EXPECT_EQ(w.ui().lstKRClients->selectionModel()->selectedRows().size(), 2) << "shown picked too";
    // Two picked players and the user.
    EXPECT_EQ(w.ui().edtMaxPlayers->text(), "3");

    // A split takes bob away and brings him back; carol leaves the lobby of her own accord.
    w.receive(":bob!~x@h QUIT :irc.test other.test");
    w.receive(":carol!~c@h PART #Kestrune :bye");
    for (const char* nick : {"bob", "carol"}) {
        w.receive(":" + std::string(nick) + "!~x@h JOIN :#Kestrune");
        w.receive(":irc.test 352 me * ~x h irc.test " + std::string(nick) + " H :0 Kestrune");
    }
    EXPECT_EQ(w.window->chat().SelectedClients(), QStringList{"bob"});

    // A connection the user asks for starts afresh.
    w.ui().Connect1->trigger();
    w.link.closed();
    w.ui().Connect1->trigger();
    w.welcome();
    w.receive(":irc.test 352 me #Kestrune ~x h irc.test bob H :0 Kestrune");
    EXPECT_EQ(w.clients(), QStringList{"bob"});
    EXPECT_TRUE(w.window->chat().SelectedClients().isEmpty());
}

// What was typed but had not left when the connection dropped goes out once the lobby is joined
// again, in the order typed, each line shown as sent late; a nickname change is reported as not sent.
// When no connection comes back, every held line is reported as not sent.
TEST(ConnectionLines, TypedLinesCutOffByADropGoLateOrAreReportedNotSent)
{
    LinkedWindow w;
    // The engine takes its time from the link, so lines held back by the sending limit stay held
    // until advance() is called. Real delays in the test run cannot let more of them out.
    w.link.useClock(w.session().irc());
    w.ui().Connect1->trigger();
    w.welcome();
    w.link.sent.clear();
    for (int i = 0; i < 7; ++i)
        w.type(QString("line %1").arg(i));
    w.type("/msg bob psst");
    w.type("/me waves");
    w.type("/nick newme");
    // Reads link.sent anew at each call, so clearing it starts a new count. The last two
    // characters cut off are the CR and LF.
    const auto privmsgs = [&] {
        std::vector<std::string> out;
        for (const auto& l : w.link.sent)
            if (l.starts_with("PRIVMSG ")) out.push_back(l.substr(0, l.size() - 2));
        return out;
    };
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the 'A' and 'C' of ACTION are such digits.
    const std::vector<std::string> typed = {"PRIVMSG #Kestrune :line 0",
                                            "PRIVMSG #Kestrune :line 1",
                                            "PRIVMSG #Kestrune :line 2",
                                            "PRIVMSG #Kestrune :line 3",
                                            "PRIVMSG #Kestrune :line 4",
                                            "PRIVMSG #Kestrune :line 5",
                                            "PRIVMSG #Kestrune :line 6",
                                            "PRIVMSG bob :psst",
                                            "PRIVMSG #Kestrune :\x01"
                                            "ACTION waves\x01"};
    // How many lines leave at once is not fixed here; the test only needs some sent and some held,
    // and works out the rest from this number. If 4 went, 9 - 4 = 5 are announced as waiting.
    const std::size_t went = privmsgs().size();
    ASSERT_GE(went, 1u);
    ASSERT_LT(went, 5u) << "the rest wait for their turn";

    w.link.closed();
    QStringList shown = w.lines();
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.at(shown.size() - 2),
              QString("*** %1 typed lines had not gone out when the connection was lost; they go once the "
                      "lobby is joined again.")
                  .arg(typed.size() - went));
    // A nickname change is not held for later and is not part of the count above.
    EXPECT_EQ(shown.last(), "*** Not sent, the connection was lost: /nick newme");

    ASSERT_TRUE(WaitFor([&] { return w.link.opened.size() == 2u; }));
    w.link.sent.clear();
    w.welcome();
    // Twenty seconds of link time are enough for the sending limit to let every held line out.
    w.link.advance(std::chrono::seconds(20));
    // The exact rest is expected: no line is lost and none that had already gone is sent twice.
    EXPECT_EQ(privmsgs(), std::vector<std::string>(typed.begin() + static_cast<long>(went), typed.end()));
    const auto join = std::find_if(w.link.sent.begin(), w.link.sent.end(),
                                   [](const std::string& l) { return l.starts_with("Join #Kestrune"); });
    const auto firstLate = std::find_if(w.link.sent.begin(), w.link.sent.end(),
                                        [](const std::string& l) { return l.starts_with("PRIVMSG"); });
    // If no join was sent, join is the end iterator and the comparison fails, so the order check
    // covers that case too.
    EXPECT_LT(join, firstLate) << "after the lobby is joined again";
    shown = w.lines();
    EXPECT_TRUE(shown.contains("<me> line 6 (sent late)")) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains("PM <bob> psst (sent late)"));
    EXPECT_EQ(shown.last(), "* me waves (sent late)");

    // Dropped again with lines waiting, and the user stops coming back: they are not sent, and say so.
    w.link.sent.clear();
    for (int i = 0; i < 9; ++i)
        w.type(QString("again %1").arg(i));
    const std::size_t wentAgain = privmsgs().size();
    ASSERT_LT(wentAgain, 9u);
    w.link.closed();
    // Triggered while the session is coming back, the item stops that, and with it the last chance
    // for the held lines, so each one is now reported.
    w.ui().Connect1->trigger();
    QStringList expected;
    for (std::size_t i = wentAgain; i < 9; ++i)
        expected << QString("*** Not sent, the connection was lost: <me> again %1").arg(i);
    EXPECT_EQ(w.lines().filter("*** Not sent, the connection was lost: <me> again "), expected);
}

TEST(ConnectionLines, DisconnectStopsComingBack)
{
    LinkedWindow w;
    // The pause is long enough for the attempt to be still pending when the user stops it. The 500
    // ms wait further down outlasts it, so an attempt that was not cancelled would show up in
    // opened.
    w.session().reconnectPolicy().settings().FirstPause = 300ms;
    w.ui().Connect1->trigger();
    w.welcome();
    w.link.closed();
    ASSERT_TRUE(w.session().reconnectPending());
    w.ui().Connect1->trigger();
    EXPECT_EQ(w.lines().last(), "*** Reconnecting stopped.");
    EXPECT_EQ(w.caption(), "Connect");
    QTest::qWait(500);
    EXPECT_EQ(w.link.opened.size(), 1u);

    // "/disconnect" does the same.
    w.ui().Connect1->trigger();
    w.welcome();
    w.link.closed();
    ASSERT_TRUE(w.session().reconnectPending());
    w.type("/disconnect");
    EXPECT_EQ(w.lines().last(), "*** Reconnecting stopped.");
    QTest::qWait(500);
    // Two are the connections the user asked for; neither drop led to another.
    EXPECT_EQ(w.link.opened.size(), 2u);
}

TEST(ConnectionLines, EveryFailedOrEndedConnectionSaysWhy)
{
    // Each case ends a connection that has just been started, in a fresh window, and gives the
    // last line expected. None of them may lead to a new attempt.
    struct Case {
        const char* what;
        std::function<void(LinkedWindow&)> end;
        const char* line;
    };
    const Case cases[] = {
        {"host not found",
         [](LinkedWindow& w) { w.link.attemptFailed(VortexLinkFailure::HostNotFound, "Host not found"); },
         "*** Disconnected: the server name irc.test was not found (Host not found)."},
        {"certificate",
         [](LinkedWindow& w) {
             w.link.attemptFailed(VortexLinkFailure::Tls,
                                  "The host name did not match any of the valid hosts for this certificate");
         },
         "*** Disconnected: the secure connection to irc.test failed: The host name did not match any of the "
         "valid hosts for this certificate."},
        {"our own quit",
         [](LinkedWindow& w) {
             // After our own quit the server sends an ERROR line as well. It only confirms what
             // the user asked for, so no reason is shown.
             w.welcome();
             w.ui().Connect1->trigger();
             w.receive("ERROR :Closing Link: me (Quit: bye)");
             w.link.closed();
         },
         "*** Disconnected."},
    };
    for (const Case& c : cases) {
        LinkedWindow w;
        w.ui().Connect1->trigger();
        c.end(w);
        EXPECT_EQ(w.lines().last(), c.line) << c.what;
        EXPECT_EQ(w.caption(), "Connect") << c.what;
        EXPECT_FALSE(w.session().reconnecting()) << c.what;
    }
}

TEST(ConnectionLines, ConnectAndNickFromTheInputLine)
{
    LinkedWindow w;
    w.type("/connect");
    ASSERT_EQ(w.link.opened.size(), 1u);
    w.welcome();
    w.link.sent.clear();
    w.type("/connect");
    EXPECT_EQ(w.lines().last(), "*** Already connected to irc.test:6667.");
    EXPECT_EQ(w.link.opened.size(), 1u);
    EXPECT_TRUE(w.link.sent.empty()) << "it used to disconnect";

    w.type("/nick bob2");
    EXPECT_EQ(w.link.sent, std::vector<std::string>{"Nick :bob2\r\n"});
    // The list and the display change when the server confirms the new nickname, not when the
    // command is typed.
    w.receive(":me!~me@h NICK :bob2");
    EXPECT_EQ(w.lines().last(), "* me is now known as bob2");
    EXPECT_EQ(w.nicks(), (QStringList{"bob", "bob2"}));

    w.link.sent.clear();
    w.type("/nick bob");
    // During login a 433 leads to the backup nickname. Here the user already has a working one, so
    // the refusal is only reported and bob2 stays.
    w.receive(":irc.test 433 bob2 bob :Nickname is already in use");
    EXPECT_EQ(w.lines().last(), "*** The nickname bob was refused: Nickname is already in use");
    EXPECT_EQ(w.link.sent, std::vector<std::string>{"Nick :bob\r\n"}) << "no fallback to the backup nickname";
    EXPECT_EQ(w.session().irc().IrcOptions.MyNick, "bob2");

    // A nickname cannot start with a digit.
    w.type("/nick 9lives");
    EXPECT_EQ(w.ui().edtInput->text(), "/nick 9lives") << "left to be mended";
}

TEST(ConnectionLines, TheCaptionNamesTheNicknameAndServerWhileInTheLobby)
{
    LinkedWindow w;
    const QString plain = DebugMode ? "Kestrune - v0.2-beta4. -DEBUG MODE ON" : "Kestrune - v0.2-beta4.";
    EXPECT_EQ(w.window->windowTitle(), plain);
    w.ui().Connect1->trigger();
    w.link.connected();
    EXPECT_EQ(w.window->windowTitle(), plain) << "not welcomed yet";
    // The nickname the server took, not the one asked for.
    w.receive(":irc.test 433 * me :Nickname is already in use");
    w.receive(":irc.test 001 me_ :Welcome");
    w.receive(":irc.test 376 me_ :End of MOTD");
    EXPECT_EQ(w.window->windowTitle(), "me_ on irc.test - " + plain);
    w.receive(":me_!~me@h NICK :bob2");
    EXPECT_EQ(w.window->windowTitle(), "bob2 on irc.test - " + plain);
    w.receive("ERROR :Closing Link: bob2 (Server shutting down)");
    w.link.closed();
    EXPECT_EQ(w.window->windowTitle(), plain) << "while coming back";
}

TEST(ConnectionLines, TheBackupNicknameLineSaysWhy)
{
    LinkedWindow w;
    w.ui().Connect1->trigger();
    w.link.connected();
    w.link.sent.clear();
    w.receive(":irc.test 433 * me :Nickname is already in use");
    EXPECT_EQ(w.lines().last(), "me in use, using alternate me_ (Nickname is already in use)");
    EXPECT_EQ(w.link.sent, std::vector<std::string>{"Nick :me_\r\n"});
    // It is still there once the join has cleared the display.
    w.receive(":irc.test 001 me_ :Welcome");
    w.receive(":irc.test 376 me_ :End of MOTD");
    // The list has just this entry, so the "Connecting" line did go with the clearing while the
    // reason for the other nickname was kept.
    EXPECT_EQ(w.lines(), QStringList{"me in use, using alternate me_ (Nickname is already in use)"});
}

TEST(ConnectionLines, TheLoginIsShown)
{
    // Both outcomes run through the same exchange: the server offers sasl, confirms it, asks for
    // the credentials with "AUTHENTICATE +" and then answers 903 for success or 904 for failure.
    for (const bool ok : {true, false}) {
        LinkedWindow w;
        w.session().changeSettings([&](TSettings& s) { s.Connection.AccountName = "alice"; });
        w.session().setAccountPassword("pw");
        w.ui().Connect1->trigger();
        w.link.connected();
        w.receive(":irc.test CAP * LS :sasl");
        w.receive(":irc.test CAP me ACK :sasl");
        w.receive("AUTHENTICATE +");
        w.receive(ok ? ":irc.test 903 me :SASL authentication successful"
                     : ":irc.test 904 me :SASL authentication failed");
        EXPECT_EQ(w.lines().last(), ok ? "*** Logged in as alice."
                                       : "*** Login as alice failed: SASL authentication failed; connected "
                                         "without an account.");
        // The server holds the login back until it gets CAP END. It has to be sent after a failure
        // too, or the connection would never be welcomed.
        EXPECT_EQ(w.link.lastSent(), "CAP END\r\n");
        // The join clears the display; the login's line stays, as the backup nickname's does.
        w.receive(":irc.test 001 me :Welcome");
        w.receive(":irc.test 376 me :End of MOTD");
        EXPECT_EQ(w.lines(),
                  QStringList{ok ? "*** Logged in as alice."
                                 : "*** Login as alice failed: SASL authentication failed; connected "
                                   "without an account."});
    }
}

TEST(ConnectionLines, ThePlayersListFollowsJoinsByItself)
{
    LinkedWindow w;
    w.session().lobbyRefresh().Settle = 20ms;
    w.ui().Connect1->trigger();
    w.welcome();
    ASSERT_EQ(w.link.lastSent(), "WHO #Kestrune\r\n") << "after the lobby's names";
    w.receive(":irc.test 352 me #Kestrune ~b h irc.test bob H :0 Kestrune");
    w.receive(":irc.test 315 me #Kestrune :End of /WHO list.");
    EXPECT_EQ(w.clients(), QStringList{"bob"}) << "without a click";

    // A netjoin: everybody back at once, one WHO once it settled.
    w.link.sent.clear();
    // Three joins in quick succession must be gathered into one request. The extra 60 ms is three
    // times Settle and would let a second WHO show itself.
    for (const char* nick : {"carol", "dave", "erin"})
        w.receive(":" + std::string(nick) + "!~x@h JOIN :#Kestrune");
    ASSERT_TRUE(WaitFor([&] { return !w.link.sent.empty(); }));
    QTest::qWait(60);
    EXPECT_EQ(w.link.sent, std::vector<std::string>{"WHO #Kestrune\r\n"});
    w.receive(":irc.test 352 me #Kestrune ~x h irc.test carol H :0 Kestrune");
    // dave has another real name and is not listed. bob is missing from this reply and stays
    // listed, so a later WHO adds to the list without emptying it first.
    w.receive(":irc.test 352 me #Kestrune ~x h irc.test dave H :0 an IRC user");
    w.receive(":irc.test 315 me #Kestrune :End of /WHO list.");
    EXPECT_EQ(w.clients(), (QStringList{"bob", "carol"}));
}

TEST(ConnectionLines, WithExtendedJoinThePlayersListNeedsNoWho)
{
    LinkedWindow w;
    w.ui().Connect1->trigger();
    w.link.connected();
    w.receive(":irc.test CAP * LS :extended-join");
    w.receive(":irc.test CAP me ACK :extended-join");
    w.receive(":irc.test 001 me :Welcome");
    w.receive(":irc.test 376 me :End of MOTD");
    // With extended-join a JOIN also carries the account, '*' for none, and the real name. That is
    // enough to tell players from other users, so bob is listed and carol is not without asking
    // the server.
    w.receive(":me!~me@h JOIN #Kestrune * :Kestrune");
    w.link.sent.clear();
    w.receive(":bob!~b@h JOIN #Kestrune bobacct :Kestrune");
    w.receive(":carol!~c@h JOIN #Kestrune * :an IRC user");
    EXPECT_EQ(w.clients(), QStringList{"bob"});
    QTest::qWait(50);
    EXPECT_TRUE(w.link.sent.empty());
}
} // namespace
