// VortexSocket on loopback against scripted peers: line framing and its limits, send errors, the ident
// listener, SOCKS5, and the local address of the USER line.
#include "LiveClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <chrono>
#include <deque>
#include <gtest/gtest.h>

namespace {
// A server that accepts one client and lets the test write raw bytes to it.
struct ScriptedServer {
    QTcpServer server;
    // Null until a client has connected, then the latest connection, so a reconnect replaces it.
    // The server object owns the socket.
    QTcpSocket* peer = nullptr;
    // Gathers the bytes of all connections in turn until a test clears it.
    QByteArray received;

    ScriptedServer()
    {
        // Port 0 lets the system pick a free one, so tests do not collide; port() tells which it
        // was.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { received += peer->readAll(); });
        });
    }
    std::string port() const { return std::to_string(server.serverPort()); }
    void write(const QByteArray& bytes)
    {
        peer->write(bytes);
        // Hands the bytes to the system at once instead of waiting for the event loop to come
        // round.
        peer->flush();
    }
    // Searches everything received so far, so text from an earlier step matches too. A test that
    // waits for a second occurrence must clear the buffer first.
    bool waitReceived(const QByteArray& text, int ms = 5000)
    {
        return WaitFor([&] { return received.contains(text); }, ms);
    }
};

// Built in the order socket, client, log, and destroyed in reverse. The constructor only fills in
// options, so a test can change more of them before it connects.
struct Client {
    VortexSocket socket;
    TVortex irc{socket};
    EventLog log{irc, true};
    explicit Client(const std::string& port)
    {
        irc.IrcOptions.ServerHost = "127.0.0.1";
        irc.IrcOptions.ServerPort = port;
        irc.IrcOptions.MyNick = "bob";
    }
    // Looks through the whole history for an exact match and takes nothing out.
    bool saw(const std::string& e) const
    {
        return std::find(log.events.begin(), log.events.end(), e) != log.events.end();
    }
};

// Brings a client into the main phase. A failed assertion leaves only this function; the calling
// test carries on.
void registerOn(ScriptedServer& s, Client& c)
{
    c.irc.Connect();
    ASSERT_TRUE(WaitFor([&] { return s.peer != nullptr; }));
    // NICK is the last of the registration lines, so once it is here the client has sent them all.
    ASSERT_TRUE(s.waitReceived("NICK :bob\r\n"));
    // 376 is what ends registration; 001 alone would leave the client in it.
    s.write(":srv 001 bob :hi\r\n:srv 376 bob :end\r\n");
    ASSERT_TRUE(WaitFor([&] { return c.irc.InMainPhase(); }));
}

TEST(VortexSocket, OverlongLineIsDroppedWholeAndTheNextOneHandled)
{
    ScriptedServer s;
    Client c(s.port());
    registerOn(s, c);
    // With the 18 bytes in front of the text this line is 9,018 bytes long and the next 8,018, so
    // they fall on either side of the limit.
    s.write(":srv PRIVMSG bob :" + QByteArray(9000, 'x') + "\r\n");
    s.write(":srv PRIVMSG bob :" + QByteArray(8000, 'y') + "\r\nPING :after\r\n");
    ASSERT_TRUE(s.waitReceived("PONG after\r\n"));
    // Only events longer than 8,000 characters count, which leaves out the short registration and
    // PING entries.
    const auto longOnes = std::count_if(c.log.events.begin(), c.log.events.end(),
                                        [](const std::string& e) { return e.size() > 8000; });
    EXPECT_EQ(longOnes, 2)
        << "the 8,000-byte line arrives as quote and message, the 9,000-byte one not at all";
    // A dropped line must not leak its tail as a line of its own, so no event may hold even a
    // short run of its text.
    for (const auto& e : c.log.events)
        EXPECT_EQ(e.find("xxxxxxxx"), std::string::npos);
}

TEST(VortexSocket, EndlessLineNeverHoldsMoreThanTheCaps)
{
    ScriptedServer s;
    Client c(s.port());
    registerOn(s, c);
    std::size_t most = 0;
    const QByteArray block(32 * 1024, 'z');
    for (int i = 0; i < 64; ++i) { // 2 MiB without a line end
        s.write(block);
        // A condition that never holds makes this wait its full two milliseconds, giving the
        // client time to read between blocks.
        WaitFor([] { return false; }, 2);
        most = std::max(most, c.socket.heldBytes());
    }
    // Ends the endless line. The answer to the PING behind it shows that reading picks up again at
    // the next line.
    s.write("\r\nPING :alive\r\n");
    ASSERT_TRUE(s.waitReceived("PONG alive\r\n"));
    // The unread bytes in the socket and the unfinished line in the splitter each have a cap, so
    // the sum of the two is the bound.
    EXPECT_LE(most, static_cast<std::size_t>(VortexSocket::ReadBufferCap) + VortexLineSplitter::MaxLine);
    EXPECT_TRUE(c.irc.IsConnected());
}

TEST(VortexSocket, SendAfterTheCloseIsASocketError)
{
    ScriptedServer s;
    Client c(s.port());
    registerOn(s, c);
    s.peer->disconnectFromHost();
    // The client must have noticed the close first, or the line would go out on a connection it
    // still takes for open.
    ASSERT_TRUE(WaitFor([&] { return c.saw("SocketDisconnect()"); }));
    c.irc.Quote("PRIVMSG x :y");
    EXPECT_TRUE(
        WaitFor([&] { return c.saw("SocketError(" + std::to_string(VortexSocket::NotConnected) + ")"); }));
}

// A handler that asks a question runs a nested event loop until it is answered; here it waits until
// `until` holds (five seconds at most, so a failure cannot hang the suite).
void nestedLoopUntil(const std::function<bool()>& until)
{
    QEventLoop loop;
    QTimer poll;
    // The loop is the receiver, so the connection ends with it.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (until()) loop.quit();
    });
    poll.start(1);
    // This quits the loop even if the condition never held, so callers have to check the outcome
    // themselves.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(VortexSocket, LinesOfOneReadReachHandlersWhileAnEarlierOneWaitsInANestedLoop)
{
    ScriptedServer s;
    Client c(s.port());
    registerOn(s, c);
    std::vector<std::string> seen, seenWhileFirstOpen;
    c.irc.OnMessageNotice = [&](TVortex&, const std::string&, const std::string& text) {
        seen.push_back(text);
        // Only the first line opens a nested loop; the other two are handled inside it and return
        // at once.
        if (text != "first") return;
        // The count includes "first" itself, so three means both later lines have come through.
        nestedLoopUntil([&] { return seen.size() >= 3; });
        seenWhileFirstOpen = seen;
    };
    // One write for all three, so that they can reach the client in a single read.
    s.write(":alice!~a@h NOTICE bob :first\r\n:carol!~c@h NOTICE bob :second\r\n"
            ":dave!~d@h NOTICE bob :third\r\n");
    // Eight seconds outlast the nested loop's five. If the later lines stay away, the copy is
    // still made and the comparison below shows what was seen.
    ASSERT_TRUE(WaitFor([&] { return !seenWhileFirstOpen.empty(); }, 8000));
    const std::vector<std::string> inOrder = {"first", "second", "third"};
    EXPECT_EQ(seenWhileFirstOpen, inOrder) << "the later lines are handled while the first handler waits";
    s.write("PING :after\r\n");
    ASSERT_TRUE(s.waitReceived("PONG after\r\n"));
    EXPECT_EQ(seen, inOrder) << "no line is handled twice";
}

TEST(VortexSocket, ConnectInsideANestedHandlerEndsTheDeliveryOfTheOldConnection)
{
    ScriptedServer s;
    Client c(s.port());
    registerOn(s, c);
    std::vector<std::string> seen;
    bool reconnected = false, reconnectedWhileFirstOpen = false;
    c.irc.OnMessageNotice = [&](TVortex& irc, const std::string&, const std::string& text) {
        seen.push_back(text);
        if (text == "first") {
            // "second" is handled inside this loop, where it reconnects; only then does the
            // handler of "first" go on, with its connection already gone.
            nestedLoopUntil([&] { return reconnected; });
            reconnectedWhileFirstOpen = reconnected;
        }
        if (text == "second") {
            irc.Connect();
            reconnected = true;
        }
    };
    // Kept so that the wait below can tell the new connection from the old one.
    QTcpSocket* oldPeer = s.peer;
    s.write(":a!~a@h NOTICE bob :first\r\n:a!~a@h NOTICE bob :second\r\n:a!~a@h NOTICE bob :third\r\n");
    ASSERT_TRUE(WaitFor([&] { return reconnected && s.peer != oldPeer; }, 8000));
    // The buffer is not cleared here, so two NICK lines mean one from each connection.
    ASSERT_TRUE(WaitFor([&] { return s.received.count("NICK :bob\r\n") == 2; }));
    // A grace period in which a wrongly delivered "third" would still turn up.
    WaitFor([] { return false; }, 50);
    EXPECT_TRUE(reconnectedWhileFirstOpen);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}))
        << "the old connection's last line is dropped";
}

TEST(VortexSocket, LinesQueuedWhileAHandlersQuestionIsOpenGoOutMeanwhile)
{
    ScriptedServer s;
    Client c(s.port());
    registerOn(s, c);
    bool bothWhileOpen = false;
    c.irc.OnMessageNotice = [&](TVortex& irc, const std::string& nick, const std::string&) {
        irc.Notice(nick, "asked");
        // The nickname is captured by value, since the handler's parameter is only a reference.
        // The timer fires while the loop below is running.
        QTimer::singleShot(20, [&irc, nick] { irc.Notice(nick, "from a timer"); });
        // Nothing more arrives from the server meanwhile, so no report takes the queue.
        nestedLoopUntil([&] { return s.received.contains("from a timer"); });
        // Looked at before the handler returns. The two lines must stand next to each other in the
        // order they were queued.
        bothWhileOpen = s.received.contains("NOTICE alice :asked\r\nNOTICE alice :from a timer\r\n");
    };
    s.write(":alice!~a@h NOTICE bob :question\r\n");
    ASSERT_TRUE(WaitFor([&] { return bothWhileOpen; }, 8000)) << s.received.toStdString();
}

// An engine stand-in whose queue opens a connection and lets each later line go at its own time.
struct TimedQueue : VortexLinkListener {
    struct Item {
        VortexRequest request;
        VortexClock::time_point due;
    };
    std::deque<Item> items;

    void add(VortexRequest request, VortexClock::time_point due)
    {
        // Appended without sorting by time, so callers add items in the order they should go.
        items.push_back({std::move(request), due});
    }
    void addLine(const std::string& line, VortexClock::time_point due)
    {
        VortexRequest r;
        // The socket gets complete lines, line end included.
        r.line = line + "\r\n";
        add(std::move(r), due);
    }
    void LinkConnected(std::string_view) override {}
    void LinkLine(std::string_view) override {}
    void LinkClosed() override {}
    void LinkError(std::uint16_t) override {}
    void LinkFailed(VortexLinkFailure, std::string_view) override {}
    void LinkBgException(const std::exception&, bool&) override {}
    std::string IdentReply() const override { return {}; }
    void LinkIdentAnswered() override {}
    bool TakeOutput(VortexRequest& out, VortexClock::time_point now) override
    {
        // Only the front item is looked at, so one that is not yet due holds back everything
        // behind it. Nothing is removed on a refusal.
        if (items.empty() || items.front().due > now) return false;
        out = std::move(items.front().request);
        items.pop_front();
        return true;
    }
    std::optional<VortexClock::time_point> OutputDue() const override
    {
        // No value means there is nothing to wait for; otherwise the front item's time tells the
        // socket when to ask again.
        if (items.empty()) return std::nullopt;
        return items.front().due;
    }
};

VortexRequest openTo(const ScriptedServer& s)
{
    VortexRequest r;
    // Connecting goes through the same queue as the lines, so it is taken in its turn ahead of
    // them.
    r.kind = VortexRequest::Kind::Open;
    r.where.Host = "127.0.0.1";
    r.where.Port = s.port();
    return r;
}

TEST(VortexSocket, AsksTheEngineAgainWhenItSaysSo)
{
    ScriptedServer s;
    VortexSocket socket;
    TimedQueue queue;
    socket.setListener(&queue);
    const auto now = VortexClock::now();
    queue.add(openTo(s), now);
    queue.addLine("one", now + std::chrono::milliseconds(40));
    queue.addLine("two", now + std::chrono::milliseconds(80));
    queue.addLine("three", now + std::chrono::milliseconds(120));
    // The only call. The lines due after 40, 80 and 120 ms go out only if the socket comes back by
    // itself at the times OutputDue gives.
    socket.outputWaiting();
    EXPECT_TRUE(WaitFor([&] { return s.received == "one\r\ntwo\r\nthree\r\n"; })) << s.received.toStdString();
    // The queue is declared after the socket and so destroyed before it; detaching keeps the
    // socket from holding a dead listener.
    socket.setListener(nullptr);
}

// The socket's timer waits for the soonest deadline it was given; one that moves later lets it fire
// early and ask again, one that comes sooner has to be waited for instead.
TEST(VortexSocket, ADeadlineThatMovesIsStillMet)
{
    using std::chrono::milliseconds;
    // In the first case the timer fires at 40 ms, is refused, and has to wait on until 160. In the
    // second it is set for an hour, so the line meets the three-second wait below only if the new
    // deadline replaces the old.
    struct Case {
        const char* what;
        milliseconds firstDue, movedTo;
    } const cases[] = {
        {"moved later", milliseconds(40), milliseconds(160)},
        {"moved sooner", milliseconds(60 * 60 * 1000), milliseconds(60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer s;
        VortexSocket socket;
        TimedQueue queue;
        socket.setListener(&queue);
        queue.add(openTo(s), VortexClock::now());
        socket.outputWaiting();
        // Waiting for the connection first leaves the line's due time as the only thing that holds
        // it back.
        ASSERT_TRUE(WaitFor([&] { return s.peer != nullptr; }));
        queue.addLine("one", VortexClock::now() + c.firstDue);
        socket.outputWaiting(); // the timer now waits for the first deadline
        const auto moved = VortexClock::now() + c.movedTo;
        // Changed behind the socket's back; it learns of the new time only through the next call.
        queue.items.front().due = moved;
        socket.outputWaiting();
        EXPECT_TRUE(s.waitReceived("one\r\n", 3000)) << "the line never went";
        // Arriving is not enough: a line sent at the first deadline of the "moved later" case
        // would be 120 ms early.
        EXPECT_GE(VortexClock::now(), moved) << "the line went before its time";
        socket.setListener(nullptr);
    }
}

// Lines put the keep-alive off, read by read: a server that keeps talking is never pinged, and one that
// falls silent is pinged once the silence has lasted.
TEST(VortexSocket, ATalkingServerIsNotPingedASilentOneIs)
{
    using namespace std::chrono_literals;
    ScriptedServer s;
    Client c(s.port());
    // Set before connecting, so the silence is measured with this value from the start.
    c.irc.KeepAliveOptions.SilenceBeforePing = 400ms;
    registerOn(s, c);
    s.received.clear();
    // The second clock is restarted at each line and so counts from the last one. The final check
    // asks for 395 ms, leaving five of slack below the 400 set above.
    QElapsedTimer talking, sinceLastLine;
    talking.start();
    // Lines come about every 100 ms for 1.5 seconds, more than three times the silence that would
    // bring a PING.
    while (talking.elapsed() < 1500) {
        s.write(":srv NOTICE bob :still here\r\n");
        sinceLastLine.start();
        WaitFor([] { return false; }, 100);
    }
    EXPECT_FALSE(s.received.contains("PING")) << s.received.toStdString();
    ASSERT_TRUE(s.waitReceived("PING", 5000)) << s.received.toStdString();
    // The client read the last line after it was written, and waits the silence from that read.
    EXPECT_GE(sinceLastLine.nsecsElapsed(), 395'000'000) << "pinged before the silence lasted";
}

// An answer to our keep-alive PING starts the silence clock again: the next PING goes once the silence
// has lasted once more, not when the (much longer) wait for an answer would have ended.
TEST(VortexSocket, AnAnsweredPingStartsTheSilenceAgain)
{
    using namespace std::chrono_literals;
    ScriptedServer s;
    Client c(s.port());
    c.irc.KeepAliveOptions.SilenceBeforePing = 300ms;
    // Far longer than the silence, so the time of the second PING shows which of the two clocks
    // was running.
    c.irc.KeepAliveOptions.PingAnswerTimeout = 20s;
    registerOn(s, c);
    s.received.clear();
    ASSERT_TRUE(s.waitReceived("PING", 5000)) << s.received.toStdString();
    // Without this the next wait would be satisfied by the first PING.
    s.received.clear();
    s.write(":srv PONG srv :srv\r\n");
    QElapsedTimer answered;
    answered.start();
    ASSERT_TRUE(s.waitReceived("PING", 5000)) << "no second PING: " << s.received.toStdString();
    // About 300 ms is expected; three seconds allow for a slow machine and are still far from
    // twenty.
    EXPECT_LT(answered.elapsed(), 3000) << "the second PING waited for the answer's clock";
    EXPECT_TRUE(c.irc.IsConnected());
}

TEST(VortexSocket, FlushPutsWhatIsHeldBackOnTheWire)
{
    ScriptedServer s;
    VortexSocket socket;
    TimedQueue queue;
    socket.setListener(&queue);
    queue.add(openTo(s), VortexClock::now());
    socket.outputWaiting();
    ASSERT_TRUE(WaitFor([&] { return s.peer != nullptr; }));
    // Due in an hour, so ordinary asking would leave it in the queue for the whole test.
    queue.addLine("QUIT :bye", VortexClock::now() + std::chrono::hours(1));
    // The queue hands out only what is due by the time it is given, so flush has to ask with a
    // time at or beyond that hour.
    socket.flush();
    // Checked straight after the call, with no events run in between: the line must be taken
    // within flush itself.
    EXPECT_TRUE(queue.items.empty());
    EXPECT_TRUE(s.waitReceived("QUIT :bye\r\n"));
    socket.setListener(nullptr);
}

TEST(VortexSocket, LocalAddressIsAnAddressWithoutLookup)
{
    const std::string address = VortexSocket::FirstLocalAddress();
    QHostAddress parsed;
    // setAddress accepts only a literal address and does no lookup, so a host name would fail
    // here.
    ASSERT_TRUE(parsed.setAddress(QString::fromStdString(address))) << address;
    // In an IRC line a word that starts with a colon takes in all the rest, so an address such as
    // "::1" would swallow the end of the USER line.
    EXPECT_NE(address.front(), ':');
    // Loopback is acceptable only on a machine that has nothing else.
    bool onlyLoopback = true;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback()) onlyLoopback = false;
    if (onlyLoopback)
        EXPECT_EQ(address, "127.0.0.1");
    else
        EXPECT_FALSE(parsed.isLoopback());
}

TEST(VortexSocket, IdentListenerAnswersAndReports)
{
    for (bool enabled : {false, true}) {
        VortexSocket socket;
        // Has to come before Loaded, which starts the listener. The system picks the port and
        // identPort() tells it.
        socket.setIdentPort(0);
        TVortex irc{socket};
        EventLog log{irc};
        irc.AuthOptions.UseAuth = true;
        irc.AuthOptions.Enabled = enabled;
        irc.AuthOptions.System = "WINDOWS";
        irc.AuthOptions.Ident = "kestrune";
        irc.Loaded();
        ASSERT_NE(socket.identPort(), 0);
        QTcpSocket query;
        // The query only connects and sends nothing; the answer comes all the same.
        query.connectToHost(QHostAddress::LocalHost, socket.identPort());
        QByteArray reply;
        QObject::connect(&query, &QTcpSocket::readyRead, [&] { reply += query.readAll(); });
        ASSERT_TRUE(WaitFor([&] { return reply.endsWith("\r\n"); })) << reply.toStdString();
        EXPECT_EQ(reply.toStdString(), enabled ? "6667, 113 : USERID : WINDOWS : kestrune\r\n"
                                               : "6667, 113 : ERROR : NO-USER\r\n");
        // Exactly two events in this order. The second is waited for, since the reply can reach
        // the query before it is logged.
        EXPECT_TRUE(WaitFor([&] { return log.events.size() == 2; }));
        EXPECT_EQ(log.events, (std::vector<std::string>{"AfterStarted()", "SocketAuth()"}));
    }
}

TEST(VortexSocket, IdentStaysOffWithoutUseAuth)
{
    VortexSocket socket;
    socket.setIdentPort(0);
    TVortex irc{socket};
    irc.Loaded();
    // Zero means no listener. With port 0 requested, a running one would show the number the
    // system gave it.
    EXPECT_EQ(socket.identPort(), 0);
}

// A SOCKS5 proxy that allows "no authentication" and relays one connection.
struct Socks5Proxy {
    QTcpServer server;
    QTcpSocket* client = nullptr;
    QTcpSocket upstream;
    // Bytes from the client not yet used. They may hold part of a message, or data that arrived
    // before the onward connection stood.
    QByteArray pending;
    // Runs 0, 1, 3, 2: waiting for the greeting, waiting for the request, connecting onward,
    // relaying.
    int stage = 0;
    std::string target;

    Socks5Proxy()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [this] { onClient(); });
        });
        QObject::connect(&upstream, &QTcpSocket::readyRead, [this] { client->write(upstream.readAll()); });
        QObject::connect(&upstream, &QTcpSocket::connected, [this] {
            // The length is given because the reply contains zero bytes, at which a plain string
            // would end.
            client->write(QByteArray("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00", 10));
            stage = 2;
            // Passes on what the client sent while the onward connection was being made; exchange
            // empties the buffer in the same step.
            if (!pending.isEmpty()) upstream.write(std::exchange(pending, {}));
        });
    }
    std::string port() const { return std::to_string(server.serverPort()); }

    void onClient()
    {
        pending += client->readAll();
        // The second byte counts the methods offered, so a greeting with one method is 2 + 1 = 3
        // bytes. A shorter piece stays in the buffer until the rest comes.
        if (stage == 0 && pending.size() >= 2 && pending.size() >= 2 + pending[1]) {
            pending.remove(0, 2 + pending[1]);
            client->write(QByteArray("\x05\x00", 2));
            stage = 1;
        }
        // Not an else, because the request may already be behind the greeting. Five bytes are
        // needed before the length byte of a host name can be read.
        if (stage == 1 && pending.size() >= 5) {
            const auto atyp = static_cast<unsigned char>(pending[3]);
            QString host;
            int used = 0;
            // Four bytes of header, four of address and two of port make 10.
            if (atyp == 1 && pending.size() >= 10) {
                host = QHostAddress(qFromBigEndian<quint32>(pending.constData() + 4)).toString();
                used = 10;
            } else if (atyp == 3 && pending.size() >= 7 + pending[4]) {
                host = QString::fromLatin1(pending.mid(5, pending[4]));
                used = 7 + pending[4];
            }
            // The request is incomplete or of another address type: nothing is consumed, and the
            // next read tries again.
            if (used == 0) return;
            // In both forms the port is the last two bytes of the request, high byte first.
            const auto port = qFromBigEndian<quint16>(pending.constData() + used - 2);
            pending.remove(0, used);
            target = host.toStdString() + ":" + std::to_string(port);
            // In this stage neither branch above nor the relay below applies, so further bytes
            // just gather until the connection stands.
            stage = 3;
            upstream.connectToHost(host, port);
        }
        if (stage == 2 && !pending.isEmpty()) upstream.write(std::exchange(pending, {}));
    }
};

TEST(VortexSocket, SocksServerCarriesTheConnection)
{
    TestIrcServer server;
    Socks5Proxy proxy;
    LiveClient alice(server, "alice");
    alice.irc.SocksOptions.SocksServer = "127.0.0.1";
    alice.irc.SocksOptions.SocksPort = proxy.port();
    alice.irc.Connect();
    ASSERT_TRUE(alice.waitFor("AfterJoined(#Kestrune)")) << alice.dump();
    // Shows that the client really went through the proxy and asked it for the server's address
    // and port.
    EXPECT_EQ(proxy.target, "127.0.0.1:" + server.portText());
}

// What the IRC lines' log category received while it was on.
QStringList gIrcLog;
// Qt takes a plain function here, which is why the lines are collected in a global. Messages of
// other categories are dropped while it is installed.
void KeepIrcLog(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QByteArrayView(context.category) == "kestrune.irc") gIrcLog << text;
}

// With the lines logged (--debug), both directions show, and neither the SASL payload nor the password
// does; off, nothing is logged.
TEST(VortexSocket, TheLogOfTheLinesHidesTheLogin)
{
    ScriptedServer s;
    Client c(s.port());
    c.irc.SaslOptions = {.Account = "alice", .Password = "hunter2"};
    // Zero byte, account, zero byte, password: 1 + 5 + 1 + 7 = 14. The length must be given, as
    // the text begins with a zero.
    const QByteArray payload = QByteArray("\0alice\0hunter2", 14).toBase64();
    gIrcLog.clear();
    const QtMessageHandler before = qInstallMessageHandler(KeepIrcLog);
    // Each answer is written only after the client's line has arrived, so both rounds follow the
    // same order. A failed assertion leaves the lambda, not the test.
    const auto login = [&] {
        c.irc.Connect();
        ASSERT_TRUE(WaitFor([&] { return s.peer != nullptr; }));
        ASSERT_TRUE(s.waitReceived("CAP LS 302\r\n"));
        s.write(":srv CAP * LS :sasl\r\n");
        ASSERT_TRUE(s.waitReceived("CAP REQ :sasl\r\n"));
        s.write(":srv CAP bob ACK :sasl\r\n");
        ASSERT_TRUE(s.waitReceived("AUTHENTICATE PLAIN\r\n"));
        s.write("AUTHENTICATE +\r\n");
        ASSERT_TRUE(s.waitReceived("AUTHENTICATE " + payload + "\r\n"));
        s.write(":srv 903 bob :SASL authentication successful\r\n");
        ASSERT_TRUE(s.waitReceived("CAP END\r\n"));
    };
    // The first round runs before the category is switched on and must leave the log empty.
    login();
    EXPECT_TRUE(gIrcLog.isEmpty()) << gIrcLog.join('\n').toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.irc.debug=true"));
    c.irc.Disconnect(true, "");
    // Without these two resets the second round's waits would be met at once by the first round's
    // connection and text.
    s.peer = nullptr;
    s.received.clear();
    login();
    // Filter and handler are global to the process, so both are put back before the checks and do
    // not affect later tests.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(before);
    const QString all = gIrcLog.join('\n');
    EXPECT_TRUE(gIrcLog.contains(QStringLiteral("out: AUTHENTICATE PLAIN"))) << all.toStdString();
    // The blank in front belongs to the entry: it makes " in:" as wide as "out:".
    EXPECT_TRUE(gIrcLog.contains(QStringLiteral(" in: AUTHENTICATE +"))) << all.toStdString();
    // Only the payload is masked. PLAIN and the server's "+" stay readable, so the course of the
    // login can still be followed.
    EXPECT_TRUE(gIrcLog.contains(QStringLiteral("out: AUTHENTICATE ****"))) << all.toStdString();
    EXPECT_TRUE(gIrcLog.contains(QStringLiteral(" in: :srv 903 bob :SASL authentication successful")));
    EXPECT_FALSE(all.contains(QStringLiteral("hunter2")));
    // The payload is searched for too, since base64 is merely an encoding and would give the
    // password away.
    EXPECT_FALSE(all.contains(QString::fromLatin1(payload)));
}

} // namespace
