// getwad_fetch end to end against the loopback idgames stand-in: search, mirrors, unpacking, the
// traps of the real archive, time-outs and Cancel.
#include "app/Main.h"
#include "getwad/GetWadApi.h"
#include "getwad/GetWadHooks.h"
#include "getwad/GetWadLibrary.h"
#include "getwad/IdgamesServer.h"
#include "getwad/ZipMaker.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// Gives "PWAD" followed by pseudo-random bytes up to the wanted size. Such bytes hardly compress,
// so an archive holding them stays about as large as its content, and the fixed seed makes every
// run use the same data.
std::string noise(std::size_t size)
{
    std::mt19937 rng(8);
    std::string s = "PWAD";
    while (s.size() < size)
        s += char(rng() & 0xff);
    return s;
}

// An unreadable file yields a marker instead of an empty string, so a failed comparison tells a
// missing file from an empty one.
std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

// Hidden and System are included so that dot files and broken symbolic links left behind are seen
// as well. QDir sorts by name by default, which lets callers compare against a fixed list.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
}

QString hit(const QString& dir, const QString& zip)
{
    return QStringLiteral(
               R"({"id":1,"title":"t","dir":"%1","filename":"%2","size":-1,"idgamesurl":"idgames://%1%2"})")
        .arg(dir, zip);
}

// Gives each test its own folder tree, a loopback archive server working from it and an ini file
// pointing the library at that server. files/ holds the archives, search/ the prepared replies,
// out/pwads is the download target, out/outside is a place nothing may be written to, and tmp/
// takes temporary files. Hooks copy failure texts and progress into the fields below.
class FetchTest : public ::testing::Test {
protected:
    // Declared before the server so that the folder is removed only after the server working from
    // it is gone.
    QTemporaryDir tmp;
    std::unique_ptr<IdgamesServer> server;
    // Texts the library reported as failures, in order. Tests that fetch several times clear it
    // between fetches, because they expect an exact count.
    QStringList failures;
    QStringList stages;
    QStringList byteTexts;
    // Optional per-test step, run on each progress report after the texts are recorded. It may
    // press buttons in the dialog while the fetch is still running.
    std::function<void(QDialog&)> onProgress;

    void SetUp() override
    {
        // A proxy set in the developer's environment could take the requests meant for the
        // loopback server.
        for (const char* var : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
            qunsetenv(var);
        for (const char* dir :
             {"files", "search/filename", "search/textfile", "out/pwads", "out/outside", "tmp"})
            ASSERT_TRUE(QDir(tmp.path()).mkpath(dir));
        // Sends temporary files into a folder of this test, where expectOnly() can see whether any
        // were left. The variable holds for the whole process.
        qputenv("TMPDIR", QFile::encodeName(tmp.filePath("tmp")));
        server = std::make_unique<IdgamesServer>(tmp.path());
        ASSERT_TRUE(server->running()) << server->problem().toStdString();
        getwad::TestHooks hooks;
        // The hooks capture this, so they may not outlive the fixture; TearDown() takes them out
        // again.
        hooks.failure = [this](const QString& text) { failures << text; };
        hooks.progress = [this](QDialog& d) {
            const QString stage = d.findChild<QLabel*>("lblStage")->text();
            // Progress is reported repeatedly within one stage, so only a change of text is
            // recorded. Byte texts are all kept, apart from empty ones.
            if (stages.isEmpty() || stages.last() != stage) stages << stage;
            const QString bytes = d.findChild<QLabel*>("lblBytes")->text();
            if (!bytes.isEmpty()) byteTexts << bytes;
            if (onProgress) onProgress(d);
        };
        hooks.settingsFolder = tmp.path();
        getwad::SetTestHooks(hooks);
        // This is the helper that writes the ini file, not the gtest method of nearly the same
        // name. It has to follow the server's start, because the addresses come from the server.
        setUp({mirror("ok")});
    }
    // Runs before the fixture's members are destroyed, so no hook is left pointing at a dead test.
    void TearDown() override { getwad::SetTestHooks({}); }

    QString ini() const { return tmp.filePath("Kestrune.ini"); }
    QString pwads() const { return tmp.filePath("out/pwads"); }
    // The path segment picks how the server behaves. With "ok", the archive levels/a.zip is
    // requested as /m/ok/levels/a.zip, which is also how it shows in requests().
    QString mirror(const QString& how) const { return server->address("m/" + how + "/"); }

    // Rewrites the whole ini file, so nothing from an earlier call survives: an argument left out
    // goes back to its default. Size is in MiB and both time-outs are in seconds;
    // setUp({mirror("ok")}, 1) gives a 1 MiB cap with 5 s idle and 60 s total.
    void setUp(const QStringList& mirrors, int maxMiB = 512, int idle = 5, QString search = {},
               int total = 60)
    {
        if (search.isEmpty()) search = server->address("api/api.php");
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Settings]\r\nNickname=alice\r\n[GetWAD]\r\nSearch_URL=%1\r\nMirrors=%2\r\n"
                               "Max_Size_MB=%3\r\nIdle_Timeout=%4\r\nTotal_Timeout=%5\r\n")
                    .arg(search, mirrors.join(';'))
                    .arg(maxMiB)
                    .arg(idle)
                    .arg(total)
                    .toUtf8());
    }
    // Puts a zip where the mirrors find it under the given archive path, creating the folders on
    // the way. The helper returns void because ASSERT macros need that; a failed one leaves only
    // the helper, not the calling test.
    void publish(const QString& archivePath, const std::vector<ZipEntry>& entries)
    {
        const QString file = tmp.filePath("files/" + archivePath);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        WriteZip(file, entries);
    }
    // Prepares the reply for one search. The file name search is keyed by the name without its
    // extension ("scythe"), the text file search by the full name ("ff_part1.wad"). fileJson may
    // be a single object or an array, as both forms occur in replies.
    void answer(const char* type, const QString& query, const QString& fileJson)
    {
        QFile f(tmp.filePath(QStringLiteral("search/%1/%2.json").arg(type, query)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"content":{"file":%1},"meta":{"version":3}})").arg(fileJson).toUtf8());
    }
    // Calls the library directly and returns its result: nonzero when the file was saved, 0 when
    // it failed or was cancelled. The temporary byte arrays live until the call returns, so the
    // pointers into them stay valid throughout.
    int fetch(const QString& name)
    {
        return getwad_fetch(nullptr, name.toUtf8().constData(), QFile::encodeName(pwads() + "/").constData(),
                            0, QFile::encodeName(ini()).constData(), "GetWAD");
    }
    // As fetch(), with a timer on this thread that notes the longest time it had to wait for a tick: a
    // step of the download done on this thread shows as a long wait.
    int fetchTicking(const QString& name, qint64& longestWaitMs)
    {
        QElapsedTimer clock;
        qint64 last = 0;
        longestWaitMs = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Keeps the longest gap between ticks: ticks at 10, 20 and 1900 ms give 1880.
            longestWaitMs = std::max(longestWaitMs, clock.elapsed() - last);
            last = clock.elapsed();
        });
        clock.start();
        tick.start(10);
        const int result = fetch(name);
        // Counts the time since the last tick as well, otherwise a stall at the very end of the
        // fetch would go unnoticed.
        longestWaitMs = std::max(longestWaitMs, clock.elapsed() - last);
        return result;
    }
    // Nothing may be left anywhere but the requested file in the requested folder.
    void expectOnly(const QStringList& pwadFiles)
    {
        // Because filesIn() also lists hidden entries, a partial or temporary file beside the
        // target fails this too.
        EXPECT_EQ(filesIn(pwads()), pwadFiles);
        EXPECT_TRUE(filesIn(tmp.filePath("out/outside")).isEmpty());
        EXPECT_EQ(filesIn(tmp.filePath("out")), (QStringList{"outside", "pwads"}));
        EXPECT_TRUE(filesIn(tmp.filePath("tmp")).isEmpty())
            << filesIn(tmp.filePath("tmp")).join(',').toStdString();
    }
};

TEST_F(FetchTest, SingleObjectHitWadAtDepthInOtherCase)
{
    const std::string wad = WadBytes("scythe", 5000);
    // The wanted file lies two folders deep and in capitals, yet must be saved flat under the name
    // that was asked for.
    publish("levels/doom2/megawads/scythe.zip",
            {{"scythe.txt", "Title: Scythe"}, {"maps/v2/SCYTHE.WAD", wad}});
    answer("filename", "scythe", hit("levels/doom2/megawads/", "scythe.zip"));

    ASSERT_NE(fetch("scythe.wad"), 0) << failures.join('\n').toStdString();
    EXPECT_EQ(readAll(QDir(pwads()).filePath("scythe.wad")), wad);
    expectOnly({"scythe.wad"});
    EXPECT_TRUE(failures.isEmpty());
    const QStringList req = server->requests();
    // One search and one download: a hit by file name makes the text file search unnecessary.
    ASSERT_EQ(req.size(), 2) << req.join('\n').toStdString();
    EXPECT_TRUE(req[0].contains("action=search") && req[0].contains("query=scythe") &&
                req[0].contains("type=filename") && req[0].contains("out=json"))
        << req[0].toStdString();
    EXPECT_EQ(req[1], "/m/ok/levels/doom2/megawads/scythe.zip");
    EXPECT_TRUE(stages.contains("Searching the idgames archive for scythe.wad..."))
        << stages.join('|').toStdString();
    EXPECT_TRUE(
        stages.contains(QStringLiteral("Downloading scythe.zip from 127.0.0.1:%1...").arg(server->port())))
        << stages.join('|').toStdString();
    EXPECT_TRUE(byteTexts.filter("(100%)").size() > 0) << byteTexts.join('|').toStdString();
}

TEST_F(FetchTest, ArrayHitFromTheTextFileSearchWhenTheZipIsNamedOtherwise)
{
    const std::string wad = WadBytes("ff1", 3000);
    // Holds only the second part, so it is downloaded, found not to contain the wanted file and
    // passed over for the next hit.
    publish("levels/doom2/d-f/ffextra.zip", {{"ffextra.txt", "x"}, {"FF_PART2.WAD", WadBytes("ff2")}});
    publish("levels/doom2/d-f/finalfrg.zip",
            {{"finalfrg.txt", "Filename : FF_PART1.WAD"}, {"FF_PART1.WAD", wad}});
    // There is no reply for the file name search, so the fetch has to go on to the text file
    // search.
    answer("textfile", "ff_part1.wad",
           "[" + hit("levels/doom2/d-f/", "ffextra.zip") + "," + hit("levels/doom2/d-f/", "finalfrg.zip") +
               "]");

    ASSERT_NE(fetch("ff_part1.wad"), 0) << failures.join('\n').toStdString();
    EXPECT_EQ(readAll(QDir(pwads()).filePath("ff_part1.wad")), wad);
    expectOnly({"ff_part1.wad"});
    const QStringList req = server->requests();
    EXPECT_EQ(req.filter("type=filename").size(), 1);
    EXPECT_EQ(req.filter("type=textfile").size(), 1);
    // Both archives were downloaded, in keeping with the first one being the wrong one.
    EXPECT_EQ(req.filter("/m/ok/").size(), 2);
}

TEST_F(FetchTest, HostileEntriesAreNeverWritten)
{
    const QString outside = tmp.filePath("out/outside");
    // Each name ends in evil.wad, so matching on the last path part alone would accept them all.
    // Three try to leave the folder by their path; the other two are links aimed at a file in
    // out/outside.
    const std::vector<ZipEntry> hostile = {
        {"../evil.wad", WadBytes("dotdot")},
        {"../outside/evil.wad", WadBytes("dotdot2")},
        {(outside + "/evil.wad").toStdString(), WadBytes("absolute")},
        {"evil.wad", (outside + "/victim").toStdString(), ZipEntry::Symlink},
        {"link/evil.wad", "../outside/victim", ZipEntry::Hardlink},
    };
    struct Case {
        const char* name;
        bool withGoodEntry;
    };
    for (const Case c : {Case{"hostile only", false}, Case{"hostile, then a good one", true}}) {
        // Starts each round without the file, so a result from an earlier round cannot pass for
        // this one.
        QFile::remove(QDir(pwads()).filePath("evil.wad"));
        failures.clear();
        std::vector<ZipEntry> entries = hostile;
        // Placed last, so the hostile entries have to be passed over before the good one is
        // reached.
        if (c.withGoodEntry) entries.push_back({"deep/down/EVIL.WAD", WadBytes("good")});
        publish("levels/doom2/evil.zip", entries);
        // Confirms that the zip really stores the hostile names. Had the writer cleaned them up,
        // the test would pass without testing anything.
        const auto stored = ListZip(tmp.filePath("files/levels/doom2/evil.zip"));
        ASSERT_EQ(stored.size(), entries.size()) << c.name;
        EXPECT_EQ(stored[0], "../evil.wad");
        EXPECT_EQ(stored[2], (outside + "/evil.wad").toStdString());
        answer("filename", "evil", hit("levels/doom2/", "evil.zip"));

        const int result = fetch("evil.wad");
        if (c.withGoodEntry) {
            EXPECT_NE(result, 0) << c.name;
            // Each entry has its own content, so this shows which one was written, not merely that
            // a file exists.
            EXPECT_EQ(readAll(QDir(pwads()).filePath("evil.wad")), WadBytes("good")) << c.name;
            expectOnly({"evil.wad"});
        } else {
            EXPECT_EQ(result, 0) << c.name;
            ASSERT_EQ(failures.size(), 1) << c.name;
            EXPECT_EQ(failures[0], "The archive levels/doom2/evil.zip does not hold evil.wad.");
            expectOnly({});
        }
        // These are the places "../evil.wad" would reach: out/evil.wad when unpacked from
        // out/pwads, and evil.wad in the root when unpacked from tmp/.
        EXPECT_FALSE(QFile::exists(tmp.filePath("out/evil.wad")));
        EXPECT_FALSE(QFile::exists(tmp.filePath("evil.wad")));
    }
}

TEST_F(FetchTest, OverTheCapIsRefusedPackedOrUnpacked)
{
    struct Case {
        const char* name;
        std::string wad;
    };
    // The cap is 1 MiB, or 1,048,576 bytes. The first file unpacks to 3,145,728 bytes but packs
    // small, so only counting while unpacking catches it; the second has 1,572,864 bytes that
    // hardly compress, so the download is already too large. Both must give the same message.
    const Case cases[] = {
        {"bomb: tiny zip, 3 MiB inside", WadBytes(std::string(4096, '\0'), 3 << 20)},
        {"the download itself over the cap", noise(1536 * 1024)},
    };
    setUp({mirror("ok")}, 1);
    for (const auto& c : cases) {
        failures.clear();
        publish("levels/doom2/bomb.zip", {{"bomb.wad", c.wad}});
        answer("filename", "bomb", hit("levels/doom2/", "bomb.zip"));
        EXPECT_EQ(fetch("bomb.wad"), 0) << c.name;
        ASSERT_EQ(failures.size(), 1) << c.name;
        EXPECT_EQ(failures[0],
                  "bomb.wad in levels/doom2/bomb.zip is larger than the limit of 1 MiB set in the "
                  "GetWAD setup.");
        expectOnly({});
    }
}

TEST_F(FetchTest, BadMirrorsArePassedOverForTheNextOne)
{
    // A server is started and stopped just to learn a port that was free a moment ago, so
    // connecting to it should be refused.
    quint16 closedPort = 0;
    {
        IdgamesServer gone(tmp.path());
        ASSERT_TRUE(gone.running());
        closedPort = gone.port();
    } // stopped: nothing listens there any more
    const std::string wad = WadBytes("mirror", 2000);
    publish("levels/doom/m.zip", {{"mirrored.wad", wad}});
    answer("filename", "mirrored", hit("levels/doom/", "m.zip"));
    const QString cases[] = {
        QStringLiteral("http://127.0.0.1:%1/m/ok/").arg(closedPort),
        mirror("html"),
        mirror("empty"),
        mirror("missing"),
        QStringLiteral("ftp://127.0.0.1/pub/"),
    };
    // Each bad mirror stands first and a working one second, so a saved file proves that the bad
    // one was passed over.
    for (const QString& first : cases) {
        QFile::remove(QDir(pwads()).filePath("mirrored.wad"));
        setUp({first, mirror("ok")});
        EXPECT_NE(fetch("mirrored.wad"), 0) << first.toStdString() << failures.join('\n').toStdString();
        EXPECT_EQ(readAll(QDir(pwads()).filePath("mirrored.wad")), wad) << first.toStdString();
        expectOnly({"mirrored.wad"});
    }
    // Mirrors that were skipped are not reported as long as a later one delivers.
    EXPECT_TRUE(failures.isEmpty());
    // The log covers all five fetches. Only three of the bad mirrors are on this server; the
    // closed port and the ftp address never reach it.
    EXPECT_EQ(
        server->requests().filter(QRegularExpression("^/m/(html|empty|missing)/levels/doom/m.zip$")).size(),
        3);

    // With no working mirror left, there is one failure text that gives the reason for each mirror
    // tried.
    setUp({mirror("html"), mirror("empty"), mirror("missing")});
    QFile::remove(QDir(pwads()).filePath("mirrored.wad"));
    EXPECT_EQ(fetch("mirrored.wad"), 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("No mirror answered for levels/doom/m.zip."))
        << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains("web page") && failures[0].contains("empty file") &&
                failures[0].contains("HTTP status 404"))
        << failures[0].toStdString();
    expectOnly({});
}

TEST_F(FetchTest, NotFoundIsSaidPlainly)
{
    // No reply was prepared, so both searches find nothing and no mirror is asked.
    EXPECT_EQ(fetch("nosuchwad.wad"), 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0], "nosuchwad.wad was not found in the idgames archive.");
    EXPECT_EQ(server->requests().size(), 2); // by file name, then by text file
    expectOnly({});
}

TEST_F(FetchTest, ServersThatNeverAnswerTimeOut)
{
    IdgamesServer silent(tmp.path(), IdgamesServer::Mode::Silent);
    ASSERT_TRUE(silent.running()) << silent.problem().toStdString();
    const QString silentRoot = QStringLiteral("http://127.0.0.1:%1/").arg(silent.port());

    // Here the search itself is silent. An idle limit of 1 s instead of 5 keeps the test short.
    setUp({mirror("ok")}, 512, 1, silentRoot + "api.php");
    EXPECT_EQ(fetch("quiet.wad"), 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("no answer within 1 seconds")) << failures[0].toStdString();
    expectOnly({});

    // A silent mirror costs its time-out, then the next one is used.
    failures.clear();
    publish("levels/doom/quiet.zip", {{"quiet.wad", WadBytes("q")}});
    answer("filename", "quiet", hit("levels/doom/", "quiet.zip"));
    // Leaving out the search address brings back the working search, so now only the first mirror
    // is silent.
    setUp({silentRoot, mirror("ok")}, 512, 1);
    EXPECT_NE(fetch("quiet.wad"), 0) << failures.join('\n').toStdString();
    expectOnly({"quiet.wad"});

    setUp({silentRoot}, 512, 1);
    // The file saved by the step before must go, or expectOnly() would find it after the failed
    // fetch.
    QFile::remove(QDir(pwads()).filePath("quiet.wad"));
    EXPECT_EQ(fetch("quiet.wad"), 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("No mirror answered") &&
                failures[0].contains("no answer within 1 seconds"))
        << failures[0].toStdString();
    expectOnly({});
}

TEST_F(FetchTest, CancelStopsQuietlyLeavesNothingAndTheLoopKeepsRunning)
{
    publish("levels/doom/slow.zip", {{"slow.wad", noise(256 * 1024)}});
    answer("filename", "slow", hit("levels/doom/", "slow.zip"));
    setUp({mirror("slow")});
    // Counts a timer owned by the caller, to show that its events are still handled while fetch()
    // blocks.
    int ticks = 0;
    QTimer caller;
    QObject::connect(&caller, &QTimer::timeout, [&] { ++ticks; });
    caller.start(20);
    onProgress = [&](QDialog& d) {
        // Waits until data is arriving and the caller's timer has fired more than twice.
        // Cancelling earlier could hit the search stage, or leave the check on ticks below to
        // chance.
        if (d.findChild<QLabel*>("lblStage")->text().startsWith("Downloading") &&
            d.findChild<QLabel*>("lblBytes")->text().contains("KiB") && ticks > 2)
            d.findChild<QPushButton*>("btnCancel")->click();
    };
    // Cancel returns 0 like a failure, but reports no failure text, since the user asked for it.
    EXPECT_EQ(fetch("slow.wad"), 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_GT(ticks, 2); // the caller's timers ran while the download did
    expectOnly({});
}

// Far above what a busy machine adds to a 10 ms timer (a sanitizer build on a loaded machine was seen
// near 1 s), below what one blocking read of a trickling server costs (its 2 s between bytes) and far
// below what parsing or ordering a hostile reply on the window's thread took (tens of seconds);
// bench/getwad-stall measures the real figure.
constexpr qint64 StallBoundMs = 1500;

// Builds a complete search reply in which the entry at wantedAt names the wanted zip and the
// others get numbered fillers; entry 7 becomes w00007.zip. The comma goes before each entry but
// the first, which keeps the JSON valid.
QByteArray searchReplyOf(int entries, const QString& wantedZip, int wantedAt)
{
    QByteArray reply = R"({"content":{"file":[)";
    for (int i = 0; i < entries; ++i) {
        const QString zip =
            i == wantedAt ? wantedZip : QStringLiteral("w%1.zip").arg(i, 5, 10, QLatin1Char('0'));
        reply += QStringLiteral(R"(%1{"dir":"levels/","filename":"%2"})")
                     .arg(i ? QStringLiteral(",") : QString(), zip)
                     .toUtf8();
    }
    return reply + R"(]},"meta":{"version":3}})";
}

TEST_F(FetchTest, HugeSearchRepliesLeaveTheWindowResponsive)
{
    const std::string wad = WadBytes("huge", 3000);
    publish("levels/huge.zip", {{"HUGE.WAD", wad}});
    struct Case {
        const char* name;
        QByteArray reply;
        const char* failure; // empty: saved
    };
    QByteArray oversized = searchReplyOf(110000, "huge.zip", 3);
    const Case cases[] = {
        {"30,000 entries, the wanted one among them", searchReplyOf(30000, "huge.zip", 20), ""},
        {"more than a search reply can be", oversized,
         "The idgames search sent a reply too large to be a search result."},
    };
    // Guards the test data. An entry takes about 42 bytes with its comma, so 30,000 make about
    // 1.26 million bytes, and 110,000 make about 4.6 million, above the 4,194,304 checked next.
    ASSERT_GT(cases[0].reply.size(), 1200000);
    ASSERT_GT(oversized.size(), 4 << 20);
    for (const auto& c : cases) {
        failures.clear();
        QFile::remove(QDir(pwads()).filePath("huge.wad"));
        // Written directly rather than with answer(), because the reply already contains the outer
        // JSON object.
        QFile f(tmp.filePath("search/filename/huge.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.reply);
        // Closed here because f stays in scope during the fetch, and buffered data might otherwise
        // not be on disk yet.
        f.close();

        qint64 longestWaitMs = 0;
        const int result = fetchTicking("huge.wad", longestWaitMs);
        // Checked for both replies, as refusing an oversized one may not hold up the window
        // either.
        EXPECT_LT(longestWaitMs, StallBoundMs) << c.name;
        if (*c.failure) {
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_EQ(failures, QStringList{c.failure}) << c.name;
            expectOnly({});
        } else {
            EXPECT_NE(result, 0) << c.name << failures.join('\n').toStdString();
            EXPECT_EQ(readAll(QDir(pwads()).filePath("huge.wad")), wad) << c.name;
            expectOnly({"huge.wad"});
        }
    }
    // Only the wanted archive was fetched: ordering put it first among the 30,000.
    EXPECT_EQ(server->requests().filter("/m/ok/").size(), 1);
}

TEST_F(FetchTest, TricklingServersCanBeCancelledAtOnceOrEndAtTheTotalLimit)
{
    // At one byte every 2 s, 8192 bytes would take over four and a half hours, so the archive
    // never completes and each case ends by its own stop.
    publish("levels/drip.zip", {{"drip.wad", noise(8192)}});
    answer("filename", "drip", hit("levels/", "drip.zip"));
    // How a case ends: the Cancel button, the program's event loop being told to exit, or the
    // total time limit running out.
    enum class End { Cancel, Quit, TotalLimit };
    struct Case {
        const char* name;
        QString search; // relative to the stand-in
        QString mirror;
        End end;
        const char* failure; // with TotalLimit
    };
    const Case cases[] = {
        {"search trickles, Cancel", "trickle/api.php", "m/ok/", End::Cancel, ""},
        {"mirror trickles, Cancel", "api.php", "m/trickle/", End::Cancel, ""},
        {"mirror trickles, the program quits", "api.php", "m/trickle/", End::Quit, ""},
        {"search trickles under the idle limit", "trickle/api.php", "m/ok/", End::TotalLimit,
         "The idgames search did not answer (not done within 3 seconds)."},
        {"mirror trickles under the idle limit", "api.php", "m/trickle/", End::TotalLimit,
         "No mirror answered for levels/drip.zip.\n\n127.0.0.1:<port>: not done within 3 seconds"},
    };
    for (const auto& c : cases) {
        failures.clear();
        byteTexts.clear();
        // One byte every 2 s never lets the 5 s idle limit strike.
        setUp({server->address(c.mirror)}, 512, 5, server->address(c.search),
              c.end == End::TotalLimit ? 3 : 60);
        // Stays invalid until start(), so isValid() also tells whether the stop was already
        // requested. That makes the callback act only once per case.
        QElapsedTimer sinceStop;
        bool shownWithCancel = false;
        onProgress = [&](QDialog& d) {
            // The first bytes have come: the dialog shows them, and Cancel is there to press.
            const QString shown = d.findChild<QLabel*>("lblBytes")->text();
            if (sinceStop.isValid() || shown.isEmpty() || shown.startsWith("0 bytes")) return;
            auto* cancel = d.findChild<QPushButton*>("btnCancel");
            shownWithCancel = d.isVisible() && cancel->isVisible() && cancel->isEnabled();
            // Nothing is pressed in this case; the callback has only recorded that Cancel was
            // there to use.
            if (c.end == End::TotalLimit) return;
            // Started before the click, because the click takes effect at once and could bring
            // this callback back in before the next line.
            sinceStop.start();
            if (c.end == End::Cancel)
                cancel->click();
            else
                QCoreApplication::exit(0);
        };
        qint64 longestWaitMs = 0;
        EXPECT_EQ(fetchTicking("drip.wad", longestWaitMs), 0) << c.name;
        EXPECT_TRUE(shownWithCancel) << c.name << ": " << byteTexts.join('|').toStdString();
        EXPECT_LT(longestWaitMs, StallBoundMs) << c.name;
        if (c.end != End::TotalLimit) {
            // A case whose callback never acted must end here, since the elapsed time of a timer
            // that was never started means nothing.
            ASSERT_TRUE(sinceStop.isValid()) << c.name;
            // Left alone, the fetch would go on for the minute the total limit allows.
            EXPECT_LT(sinceStop.elapsed(), 15000) << c.name;
            EXPECT_TRUE(failures.isEmpty()) << c.name << failures.join('\n').toStdString();
        } else {
            // The port is chosen at run time, so the expected text carries a placeholder that is
            // filled in here.
            EXPECT_EQ(failures, QStringList{QString::fromUtf8(c.failure).replace(
                                    "<port>", QString::number(server->port()))})
                << c.name;
        }
        expectOnly({});
        if (c.end == End::Quit) {
            // exit() leaves every later event loop of this thread ending at once, until the
            // application's own loop has run and ended once more.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
        }
    }
}

TEST_F(FetchTest, DownloadsCutShortAreNeverSaved)
{
    const std::string wad = noise(64 * 1024);
    publish("levels/cut.zip", {{"cut.wad", wad}});
    answer("filename", "cut", hit("levels/", "cut.zip"));
    // Each way of cutting the transfer is tried twice: as the only mirror, where the fetch must
    // fail and leave nothing, and in front of a working one, where the complete file must arrive.
    for (const char* how : {"cut", "cutnolen"}) {
        failures.clear();
        setUp({mirror(how)});
        EXPECT_EQ(fetch("cut.wad"), 0) << how;
        ASSERT_EQ(failures.size(), 1) << how;
        EXPECT_TRUE(failures[0].startsWith("No mirror answered for levels/cut.zip."))
            << failures[0].toStdString();
        expectOnly({});

        failures.clear();
        setUp({mirror(how), mirror("ok")});
        EXPECT_NE(fetch("cut.wad"), 0) << how << failures.join('\n').toStdString();
        // Compared inside EXPECT_TRUE so that a mismatch does not print 64 KiB of binary data into
        // the log.
        EXPECT_TRUE(readAll(QDir(pwads()).filePath("cut.wad")) == wad) << how;
        expectOnly({"cut.wad"});
        // Leaves the folder empty for the next round, which begins by expecting no files at all.
        QFile::remove(QDir(pwads()).filePath("cut.wad"));
    }
}

TEST_F(FetchTest, NamesAndFoldersThatCouldEscapeAreRefused)
{
    // Covers a parent path, a subfolder, a drive prefix, the parent folder itself and an empty
    // name. Each must be refused with exactly one failure text.
    for (const char* name : {"../evil.wad", "sub/x.wad", "C:x.wad", "..", ""}) {
        failures.clear();
        EXPECT_EQ(fetch(QString::fromUtf8(name)), 0) << name;
        EXPECT_EQ(failures.size(), 1) << name;
    }
    failures.clear();
    // A harmless name with a target folder that does not exist, so the folder is the only ground
    // for refusal.
    EXPECT_EQ(getwad_fetch(nullptr, "x.wad", QFile::encodeName(tmp.filePath("nowhere/")).constData(), 0,
                           QFile::encodeName(ini()).constData(), "GetWAD"),
              0);
    EXPECT_EQ(failures.size(), 1);
    // Covers every call above: a bad name or folder is refused before anything is sent to the
    // server.
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(FetchTest, TheProgramsBindingLoadsTheLibraryAndFetches)
{
    QString error;
    // Loads the library from the folder of the test program, so the fetch goes through the
    // program's own binding instead of the direct call in fetch().
    auto binding = GetWadLibrary::load(QCoreApplication::applicationDirPath(), &error);
    ASSERT_TRUE(binding) << error.toStdString();
    publish("levels/doom2/bound.zip", {{"BOUND.WAD", WadBytes("b")}});
    answer("filename", "bound", hit("levels/doom2/", "bound.zip"));
    EXPECT_NE(
        binding->fetch(nullptr, "bound.wad", (pwads() + "/").toStdString(), ini().toStdString(), "GetWAD"),
        0);
    expectOnly({"bound.wad"});

    // The test's folder holds no library, so loading must fail and say why.
    EXPECT_FALSE(GetWadLibrary::load(tmp.path(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FetchTest, TheMenuFetchesIntoTheFirstPwadFolderThroughTheLibrary)
{
    const std::string wad = WadBytes("menu", 4000);
    publish("levels/doom2/s-u/scythe.zip", {{"scythe.txt", "x"}, {"SCYTHE.WAD", wad}});
    answer("filename", "scythe", hit("levels/doom2/s-u/", "scythe.zip"));
    QString error;
    auto binding = GetWadLibrary::load(QCoreApplication::applicationDirPath(), &error);
    ASSERT_TRUE(binding) << error.toStdString();
    // Created up front because it serves both as the program folder and as the last search folder,
    // and is checked for stray files at the end.
    ASSERT_TRUE(QDir(tmp.path()).mkpath("program"));
    // Not the shared test window: its own temporary folder would be one more file in TMPDIR.
    ScriptedDialogs dialogs;
    // Dialogs, launcher and binding are all declared before the window that is given them, so they
    // are destroyed after it.
    RecordingLauncher launcher;
    // The settings folder holds the Kestrune.ini with the GetWAD section.
    TfrmMain window(TfrmMainDeps{.programFolder = tmp.filePath("program/"),
                                 .settingsFolder = tmp.path() + '/',
                                 .dialogs = dialogs,
                                 .launcher = launcher,
                                 .getWad = *binding});
    auto* folders = window.findChild<QListWidget*>("lstPWADSearch");
    folders->clear();
    // Three folders are offered, and only the first may receive the file; the other two must stay
    // empty.
    folders->addItems({pwads(), tmp.filePath("out/outside"), tmp.filePath("program")});
    // Drops any box shown while the window was being built, so that asked() reports only what the
    // menu action causes.
    dialogs.shown.clear();
    // Queued before the action because trigger() runs the whole fetch before it returns, including
    // the prompt this answers.
    dialogs.inputs.push_back(QStringLiteral("scythe.wad"));

    window.findChild<QAction*>("FetchWAD1")->trigger();
    EXPECT_EQ(readAll(QDir(pwads()).filePath("scythe.wad")), wad) << failures.join('\n').toStdString();
    expectOnly({"scythe.wad"});
    EXPECT_TRUE(filesIn(tmp.filePath("program")).isEmpty());
    // Expects two boxes in order: the prompt for the name, then the message with the full path in
    // the platform's own separators.
    EXPECT_EQ(dialogs.asked(),
              (QStringList{"Download WAD file|Enter WAD name:",
                           "scythe.wad was saved as " +
                               QDir::toNativeSeparators(QDir(pwads()).filePath("scythe.wad"))}));
    EXPECT_TRUE(failures.isEmpty());
}

} // namespace
