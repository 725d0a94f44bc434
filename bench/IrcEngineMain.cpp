// Main-phase handling of a recorded mix of server lines by TVortex, against a loop that only splits the
// same bytes at LF; then the same lines end to end through VortexSocket on loopback.
#include "irc/Vortex.h"
#include "irc/VortexLineSplitter.h"
#include "irc/VortexSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// One round returns the registry to where it started, so any number of rounds can run: whoever joins
// was not there before (a join of someone present adds nobody).
const char* const kRound[] = {
    ":alice!~alice@10.0.0.2 PRIVMSG #Kestrune :hello everyone, any games tonight?",
    ":kate!~kate@10.0.0.3 JOIN :#Kestrune",
    ":irc1.test 353 me = #Kestrune :@erin +frank gina",
    ":irc1.test 366 me #Kestrune :End of NAMES list",
    ":irc1.test 352 me #Kestrune ~erin 10.0.0.5 irc1.test erin H@ :0 Kestrune",
    ":irc1.test 315 me erin :End of WHO list",
    ":op!~op@10.0.0.9 MODE #Kestrune +v kate",
    ":kate!~kate@10.0.0.3 NICK :kate2",
    ":bob!~bob@10.0.0.4 PRIVMSG #Kestrune :\x02gg\x02 \x03"
    "04,12well played\x03 all",
    ":kate2!~kate@10.0.0.3 PART #Kestrune :bye",
    ":erin!~erin@10.0.0.5 QUIT :Quit: later",
    ":frank!~frank@10.0.0.6 PART #Kestrune",
    ":gina!~gina@10.0.0.7 QUIT :\"gone\"",
    ":alice!~alice@10.0.0.2 PRIVMSG me :a private word",
    ":dave!~dave@10.0.0.8 PRIVMSG #Kestrune :\x01"
    "ACTION waves\x01",
    ":alice!~alice@10.0.0.2 NOTICE me :krGReq: -iwad doom2.wad -players 2",
};

// Takes the engine's queued work after each report, as the socket does, and counts the bytes sent. Like
// the socket it stands for, it asks again only when the engine's epoch moved, reads the clock only when
// the engine's next deadline comes sooner than the one it waits for (the socket's timer; a round is
// over long before any deadline of the engine's passes), and tells the engine the time once a chunk.
struct NullLink : VortexLink {
    std::size_t bytes = 0;
    std::optional<VortexClock::time_point> armedFor;
    std::optional<std::uint64_t> askedEpoch;
    void outputWaiting() override { drain(); }
    void drain()
    {
        askedEpoch = listener_->OutputEpoch();
        auto due = listener_->OutputDue();
        if (!due) {
            armedFor.reset();
            return;
        }
        if (armedFor && *due >= *armedFor) return;
        const auto now = VortexClock::now();
        if (*due <= now) {
            VortexRequest r;
            while (listener_->TakeOutput(r, now))
                if (r.kind == VortexRequest::Kind::Send) bytes += r.line.size();
            askedEpoch = listener_->OutputEpoch();
            due = listener_->OutputDue();
        }
        armedFor = due;
    }
    void read() { listener_->LinkReadAt(VortexClock::now()); }
    void receive(std::string_view line)
    {
        listener_->LinkLine(line);
        if (armedFor && askedEpoch && listener_->OutputEpoch() == askedEpoch) return;
        drain();
    }
};

// The handlers a window binds, doing no more than counting.
std::size_t bindCounters(TVortex& irc, std::size_t& events)
{
    using S = const std::string&;
    irc.OnServerQuote = [&events](TVortex&, S) { ++events; };
    irc.OnMessageChannel = [&events](TVortex&, S, S, S, S, S) { ++events; };
    irc.OnMessagePrivate = [&events](TVortex&, S, S, S, S) { ++events; };
    irc.OnMessageNotice = [&events](TVortex&, S, S) { ++events; };
    irc.OnMessageAction = [&events](TVortex&, S, S, S) { ++events; };
    irc.OnUserJoin = [&events](TVortex&, S, S, S) { ++events; };
    irc.OnUserPart = [&events](TVortex&, S, S, S, S) { ++events; };
    irc.OnUserQuit = [&events](TVortex&, S, S, S, S) { ++events; };
    irc.OnUserNickChange = [&events](TVortex&, S, S) { ++events; };
    irc.OnIRCMode = [&events](TVortex&, S, S, S, S) { ++events; };
    irc.OnIRCNames = [&events](TVortex&, S, S, bool) { ++events; };
    irc.OnIRCWho = [&events](TVortex&, S, S, S, S, S, S, S, S, bool) { ++events; };
    return 0;
}

std::string registration()
{
    std::string s = ":irc1.test 001 me :Welcome\r\n:irc1.test 376 me :End of MOTD command\r\n"
                    ":me!~me@127.0.0.1 JOIN :#Kestrune\r\n:irc1.test 353 me = #Kestrune :@me";
    for (int i = 0; i < 40; ++i)
        s += " user" + std::to_string(i);
    s += " alice bob carol dave op\r\n";
    return s;
}

std::string mix(int rounds)
{
    std::string s;
    for (int r = 0; r < rounds; ++r)
        for (const char* line : kRound) {
            s += line;
            s += "\r\n";
        }
    return s;
}

double seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::size_t lineCount(const std::string& bytes)
{
    std::size_t n = 0;
    for (char c : bytes)
        n += c == '\n';
    return n;
}

// Lines per second of the engine on the bytes, the splitter included.
double engineRate(const std::string& bytes, std::size_t& events)
{
    NullLink link;
    TVortex irc{link};
    irc.IrcOptions.IgnoreColors = true;
    irc.IrcOptions.MyNick = "me";
    bindCounters(irc, events);
    irc.Connect();
    irc.LinkConnected({"127.0.0.1", true});
    link.drain();
    VortexLineSplitter reg;
    reg.push(registration());
    for (auto l = reg.next(); !l.empty(); l = reg.next())
        link.receive(l);

    VortexLineSplitter splitter;
    std::size_t lines = 0;
    const auto start = std::chrono::steady_clock::now();
    constexpr std::size_t chunk = 16384;
    for (std::size_t off = 0; off < bytes.size(); off += chunk) {
        splitter.push(std::string_view(bytes).substr(off, chunk));
        link.read();
        for (auto l = splitter.next(); !l.empty(); l = splitter.next()) {
            link.receive(l);
            ++lines;
        }
    }
    const double t = seconds(start);
    if (irc.Channels.Count() != 1 || irc.Channels[0].Users.size() != 46) {
        std::fprintf(stderr, "registry drifted: %zu users\n",
                     irc.Channels.Count() ? irc.Channels[0].Users.size() : std::size_t{0});
        std::exit(1);
    }
    return static_cast<double>(lines) / t;
}

// Lines per second of a loop that finds each LF and hands the line on, nothing more.
double splitRate(const std::string& bytes, std::size_t& sink)
{
    std::size_t lines = 0;
    const auto start = std::chrono::steady_clock::now();
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (lf == nullptr) break;
        std::string_view line(p, static_cast<std::size_t>(lf - p + 1));
        sink += line.size() + static_cast<unsigned char>(line[0]);
        ++lines;
        p = lf + 1;
    }
    const double t = seconds(start);
    return static_cast<double>(lines) / t;
}

// The same mix served by a plain blocking writer on loopback, received by VortexSocket and TVortex.
double socketRate(const std::string& bytes, std::size_t expectedLines)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::fprintf(stderr, "no loopback listener\n");
        std::exit(1);
    }
    const std::string all = registration() + bytes;
    std::thread writer([listener, &all] {
        const int peer = ::accept(listener, nullptr, nullptr);
        char buf[512];
        // Wait for NICK so the registration lines are not answered before they were sent.
        std::string got;
        while (got.find("NICK") == std::string::npos) {
            const auto n = ::recv(peer, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        std::size_t off = 0;
        while (off < all.size()) {
            const auto n = ::send(peer, all.data() + off, all.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<std::size_t>(n);
        }
        ::shutdown(peer, SHUT_WR);
        while (::recv(peer, buf, sizeof buf, 0) > 0) {
        }
        ::close(peer);
    });

    VortexSocket socket;
    TVortex irc{socket};
    irc.IrcOptions.IgnoreColors = true;
    irc.IrcOptions.MyNick = "me";
    irc.IrcOptions.ServerHost = "127.0.0.1";
    irc.IrcOptions.ServerPort = std::to_string(ntohs(a.sin_port));
    std::size_t events = 0, lines = 0;
    bindCounters(irc, events);
    bool closed = false;
    std::chrono::steady_clock::time_point start;
    irc.OnServerQuote = [&](TVortex&, const std::string&) {
        if (lines++ == 0) start = std::chrono::steady_clock::now();
    };
    irc.SocketDisconnect = [&](TVortex&) { closed = true; };
    irc.Connect();
    while (!closed)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double t = seconds(start);
    writer.join();
    ::close(listener);
    if (lines < expectedLines) {
        std::fprintf(stderr, "socket run lost lines: %zu of %zu\n", lines, expectedLines);
        std::exit(1);
    }
    return static_cast<double>(lines) / t;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string bytes = mix(150000); // 2.4 million lines
    const std::size_t lines = lineCount(bytes);
    std::size_t events = 0, sink = 0;
    double bestEngine = 0, bestSplit = 0, bestSocket = 0;
    for (int round = 1; round <= 5; ++round) {
        const double e = engineRate(bytes, events);
        const double s = splitRate(bytes, sink);
        std::printf("round %d: engine %.0f lines/s, split-only %.0f lines/s\n", round, e, s);
        bestEngine = std::max(bestEngine, e);
        bestSplit = std::max(bestSplit, s);
    }
    // For the record: chat lines alone, no registry work, to show what parsing and events cost.
    std::string chat;
    for (int i = 0; i < 2400000; ++i)
        chat += ":alice!~alice@10.0.0.2 PRIVMSG #Kestrune :hello everyone, any games?\r\n";
    double bestChat = 0;
    for (int round = 1; round <= 3; ++round)
        bestChat = std::max(bestChat, engineRate(chat, events));
    std::printf("chat lines only: engine %.0f lines/s\n", bestChat);
    const std::string socketBytes = mix(30000);
    for (int round = 1; round <= 3; ++round) {
        const double r = socketRate(socketBytes, lineCount(socketBytes));
        std::printf("round %d: through VortexSocket %.0f lines/s\n", round, r);
        bestSocket = std::max(bestSocket, r);
    }
    std::printf("(%zu lines per engine round, %zu events, checksum %zu)\n", lines, events, sink % 10);
    std::printf("irc-engine: lines_per_s=%.0f ratio=%.3f socket_lines_per_s=%.0f\n", bestEngine,
                bestEngine / bestSplit, bestSocket);
    return 0;
}
