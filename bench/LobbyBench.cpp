// The lobby benchmark: a main window offscreen, its component connected to a loopback feeder that plays
// a 5,000-user join, a Populate List, 100,000 channel lines, a 2,500-user netsplit and 10,000 nickname
// changes. Prints one figure line; bench/lobby takes medians over runs.
//
// Each timed burst starts once the window has shown everything before it, so no display work of an
// earlier burst falls into its time; the "_shown_s" figures run on until the window has shown the burst
// itself (its last display slice in, and the repaint that slice asks for).
//
// Profiling one burst: the "windows_s" line gives each timed burst's start and end on the monotonic
// clock, the clock of `perf record -k mono` (then `perf report --time start,end`). Under callgrind
// each timed burst (of the chat, the last chunk) is dumped as a part of its own, named after it, so
// instruction counts of one burst compare between builds; the memory phases are left out then.
#include "LobbyFeeder.h"
#include "support/TestWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace {

constexpr int Users = 5000;
constexpr int Lines = 100000;
constexpr int Chunk = 10000;
constexpr int SplitUsers = 2500;
constexpr int NickChanges = 10000;
constexpr int FloodLines = 300000;
constexpr int ChurnPairs = 1000000;
constexpr int ChurnChunk = 20000;

// Resident memory now, in MiB (the peak figure cannot show what a long flood leaves behind).
double ResidentMib()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string User(int i)
{
    return "user" + std::to_string(i);
}

enum Phase { Setup, Join, Populate, Chat, Netsplit, Nicks, Flood, Churn, Phases };
const char* const PhaseNames[Phases] = {"setup",    "join",  "populate", "chat",
                                        "netsplit", "nicks", "flood",    "churn"};
std::atomic<int> phase{Setup};

struct Figures {
    double join = 0, populate = 0, netsplit = 0, nicks = 0;
    double joinShown = 0, chatShown = 0, netsplitShown = 0, nicksShown = 0; // until the window has shown it
    double window[Phases][2] = {}; // monotonic seconds at a timed burst's start and end
    double chunk[Lines / Chunk] = {};
    double floodGrowth = 0, churnGrowth = 0;
    std::string failure;
};

double MonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Asked from the feeder's thread, answered on the window's: has the window shown all it was given? The
// question goes at the lowest priority, so the display's slices, the socket's reads and the lists'
// updates queued before it are done first; once nothing waits, it is asked once more, behind the
// repaint the last slice asked for.
class ShownWatch : public QObject {
public:
    explicit ShownWatch(const TChatDisplay& display) : display_(display) {}

    // Blocks until the display has nothing left to show and has been repainted.
    void wait()
    {
        while (ask()) {
        }
        ask();
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != Ask) return QObject::event(e);
        const std::lock_guard lock(mutex_);
        waiting_ = display_.waiting();
        answered_ = true;
        answer_.notify_one();
        return true;
    }

private:
    bool ask()
    {
        std::unique_lock lock(mutex_);
        answered_ = false;
        QCoreApplication::postEvent(this, new QEvent(Ask), Qt::LowEventPriority);
        answer_.wait(lock, [this] { return answered_; });
        return waiting_;
    }

    static inline const QEvent::Type Ask = static_cast<QEvent::Type>(QEvent::registerEventType());
    const TChatDisplay& display_;
    std::mutex mutex_;
    std::condition_variable answer_;
    bool answered_ = false, waiting_ = false;
};

// One timed burst, its window kept and, under callgrind, its cost dumped when dump is set. The time is
// to the answer of a PING sent after the burst, as a server sees it; the window's display catches up
// in slices after that answer has gone. With shown, the time until the window has shown the burst is
// kept there too, from the burst's start or from an earlier moment (the first of a burst's chunks).
// The caller starts a burst on a window that has shown all before it.
double Timed(LobbyFeeder& feeder, ShownWatch& watch, Figures& f, Phase p, const std::string& lines,
             bool dump = true, double* shown = nullptr, double from = 0)
{
    const double start = MonotonicSeconds();
    if (f.window[p][0] == 0) f.window[p][0] = start;
    if (dump) CALLGRIND_ZERO_STATS;
    const double seconds = feeder.burst(lines);
    if (shown != nullptr || (dump && RUNNING_ON_VALGRIND)) {
        watch.wait();
        if (shown != nullptr) *shown = MonotonicSeconds() - (from != 0 ? from : start);
    }
    if (dump && RUNNING_ON_VALGRIND) CALLGRIND_DUMP_STATS_AT(PhaseNames[p]);
    f.window[p][1] = MonotonicSeconds();
    return seconds;
}

void Play(LobbyFeeder& feeder, ShownWatch& watch, TfrmMain& window, Figures& f)
{
    feeder.accept();
    feeder.waitFor("NICK");
    feeder.send(":irc.bench 001 bench :Welcome to the bench\r\n:irc.bench 376 bench :End of MOTD\r\n");
    feeder.waitFor("Join #Kestrune");

    std::string join = ":bench!~bench@127.0.0.1 JOIN :#Kestrune\r\n";
    std::string names;
    for (int i = 0; i < Users; ++i) {
        const std::string mark = i % 50 == 0 ? "@" : i % 10 == 0 ? "+" : "";
        names += (names.empty() ? "" : " ") + mark + User(i);
        if (names.size() > 400 || i == Users - 1) {
            join += ":irc.bench 353 bench = #Kestrune :" + names + (i == Users - 1 ? " @bench" : "") + "\r\n";
            names.clear();
        }
    }
    join += ":irc.bench 366 bench #Kestrune :End of NAMES list\r\n";
    phase = Join;
    watch.wait(); // the lines of the registration
    f.join = Timed(feeder, watch, f, Join, join, true, &f.joinShown);

    QMetaObject::invokeMethod(
        &window, [&window] { window.chat().btnRepopClick(); }, Qt::QueuedConnection);
    feeder.waitFor("WHO #Kestrune");
    std::string who;
    for (int i = 0; i < Users; ++i)
        who += ":irc.bench 352 bench #Kestrune ~" + User(i) + " 127.0.0.1 irc.bench " + User(i) +
               " H :0 Kestrune\r\n";
    who += ":irc.bench 315 bench #Kestrune :End of WHO list\r\n";
    f.populate = feeder.burst(who);

    // Each chunk is made on a thread of its own while the one before is timed: made between two chunks,
    // it would leave the window time to catch up on its display outside every chunk's time.
    const auto chunk = [](int c) {
        std::string lines;
        for (int i = c * Chunk; i < (c + 1) * Chunk; ++i) {
            const std::string u = User(i % Users);
            lines += ":" + u + "!~" + u + "@127.0.0.1 PRIVMSG #Kestrune :line " + std::to_string(i) +
                     " of the lobby chatter, anyone up for a game of doom2 map07?\r\n";
        }
        return lines;
    };
    std::future<std::string> next = std::async(std::launch::async, chunk, 0);
    phase = Chat;
    watch.wait(); // the Populate List's lines
    const double chatStart = MonotonicSeconds();
    for (int c = 0; c < Lines / Chunk; ++c) {
        const std::string lines = next.get();
        const bool last = c == Lines / Chunk - 1;
        if (!last) next = std::async(std::launch::async, chunk, c + 1);
        f.chunk[c] = Timed(feeder, watch, f, Chat, lines, last, last ? &f.chatShown : nullptr, chatStart);
    }

    std::string split;
    for (int i = Users - SplitUsers; i < Users; ++i)
        split += ":" + User(i) + "!~" + User(i) + "@127.0.0.1 QUIT :irc.bench irc2.bench\r\n";
    phase = Netsplit;
    f.netsplit = Timed(feeder, watch, f, Netsplit, split, true, &f.netsplitShown);

    std::string nicks;
    const int remaining = Users - SplitUsers;
    for (int round = 0; round < NickChanges / remaining; ++round)
        for (int i = 0; i < remaining; ++i) {
            const std::string from = User(i) + std::string(round, 'x'), to = from + "x";
            nicks += ":" + from + "!~" + User(i) + "@127.0.0.1 NICK :" + to + "\r\n";
        }
    phase = Nicks;
    f.nicks = Timed(feeder, watch, f, Nicks, nicks, true, &f.nicksShown);

    // Memory over a long flood of chat lines, then over users who come and go, each under a name of
    // their own: what the window keeps must not grow with either. A profiling run leaves them out.
    if (RUNNING_ON_VALGRIND) return;
    phase = Flood;
    const double beforeFlood = ResidentMib();
    for (int c = 0; c < FloodLines / Chunk; ++c) {
        std::string lines;
        for (int i = c * Chunk; i < (c + 1) * Chunk; ++i) {
            const std::string u = User(i % SplitUsers);
            lines += ":" + u + "!~" + u + "@127.0.0.1 PRIVMSG #Kestrune :flood " + std::to_string(i) +
                     " of the lobby chatter, anyone up for a game of doom2 map07?\r\n";
        }
        feeder.burst(lines);
    }
    f.floodGrowth = ResidentMib() - beforeFlood;

    phase = Churn;
    const double beforeChurn = ResidentMib();
    for (int c = 0; c < ChurnPairs / ChurnChunk; ++c) {
        std::string lines;
        for (int i = c * ChurnChunk; i < (c + 1) * ChurnChunk; ++i) {
            const std::string n = "churn" + std::to_string(i);
            lines +=
                ":" + n + "!~c@127.0.0.1 JOIN #Kestrune\r\n:" + n + "!~c@127.0.0.1 PART #Kestrune :bye\r\n";
        }
        feeder.burst(lines);
    }
    f.churnGrowth = ResidentMib() - beforeChurn;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestWindow home;
    home.dialogs.onShown = [](const ShownBox& box) {
        if (box.kind == ShownBox::Error) std::fprintf(stderr, "error box: %s\n", qPrintable(box.text));
    };
    TfrmMain& window = home.open();
    window.resize(1000, 752);
    window.show();
    window.session().changeSettings([&](TSettings& s) {
        s.ProgConfig.Nickname = "bench";
        s.ProgConfig.AltNick = "bench_";
    });
    auto* servers = window.findChild<QComboBox*>("cmbbxServer");
    servers->clear();
    servers->addItem("127.0.0.1");
    servers->setCurrentIndex(0);

    LobbyFeeder feeder;
    ShownWatch watch(window.chat().display());
    window.session().irc().IrcOptions.ServerPort = std::to_string(feeder.port());

    Figures f;
    std::atomic<bool> done{false};
    std::thread player([&] {
        try {
            Play(feeder, watch, window, f);
        } catch (const std::exception& e) {
            f.failure = e.what();
        }
        done = true;
    });

    // A zero-interval timer runs when the loop comes round with nothing else to do, so the longest gap
    // between two runs bounds the longest pass from above (a busy stretch of several passes counts whole).
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0, longestIn[Phases] = {};
    int lastPhase = Setup;
    int ticks[Phases] = {};
    QTimer pass;
    pass.setInterval(0);
    QObject::connect(&pass, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last) {
            longest = std::max(longest, now - last);
            // A pass counts for the phase in which it began and the one in which it ended.
            longestIn[lastPhase] = std::max(longestIn[lastPhase], now - last);
            longestIn[phase] = std::max(longestIn[phase], now - last);
        }
        last = now;
        lastPhase = phase;
        ++ticks[lastPhase];
    });
    // The window's first paint is part of its start: done here, it cannot fall into whichever timed
    // burst happens to come first (how soon that is depends on how fast the connection is made).
    QCoreApplication::sendPostedEvents();
    window.repaint();
    QTimer::singleShot(0, [&] {
        window.chat().Connect1Click();
        pass.start();
    });
    while (!done)
        app.processEvents(QEventLoop::AllEvents, 20);
    player.join();
    if (!f.failure.empty()) {
        std::fprintf(stderr, "lobby bench failed: %s\n", f.failure.c_str());
        return 1;
    }
    const auto* clients = window.findChild<QListView*>("lstKRClients");
    const auto* nicksList = window.findChild<QListView*>("lstNicknames");

    double total = 0;
    for (double c : f.chunk)
        total += c;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lists: nicknames=%d clients=%d populate5000_s=%.4f\n", nicksList->model()->rowCount(),
                clients->model()->rowCount(), f.populate);
    std::printf(
        "max_pass_ms by phase (a busy stretch counts where it began and where it ended; idle ticks):");
    for (int p = 0; p < Phases; ++p)
        std::printf(" %s=%.1f(%d)", PhaseNames[p], double(longestIn[p]) / 1e6, ticks[p]);
    std::printf("\n");
    const auto* display = window.findChild<QPlainTextEdit*>("richedtDisplay");
    std::printf("display: lines=%d\n", display->document()->blockCount());
    std::printf("chunks_s:");
    for (double c : f.chunk)
        std::printf(" %.3f", c);
    std::printf("\n");
    std::printf("windows_s:");
    for (int p : {Join, Chat, Netsplit, Nicks})
        std::printf(" %s=%.6f,%.6f", PhaseNames[p], f.window[p][0], f.window[p][1]);
    std::printf("\n");
    // The longest pass over the four timed bursts; the memory phases run as fast as they can.
    qint64 longestTimed = 0;
    for (int p : {Join, Chat, Netsplit, Nicks})
        longestTimed = std::max(longestTimed, longestIn[p]);
    std::printf("lobby: us_per_line=%.2f growth=%.2f max_pass_ms=%.1f join5000_s=%.4f netsplit2500_s=%.4f "
                "nicks10000_s=%.4f peak_mib=%.1f flood_growth_mib=%.1f churn_growth_mib=%.1f "
                "join5000_shown_s=%.4f netsplit2500_shown_s=%.4f lines100000_shown_s=%.4f "
                "nicks10000_shown_s=%.4f\n",
                total / Lines * 1e6, f.chunk[Lines / Chunk - 1] / f.chunk[0], double(longestTimed) / 1e6,
                f.join, f.netsplit, f.nicks, double(usage.ru_maxrss) / 1024.0, f.floodGrowth, f.churnGrowth,
                f.joinShown, f.netsplitShown, f.chatShown, f.nicksShown);
    return 0;
}
