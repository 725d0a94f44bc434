// The library's parts without network or windows: the search reply, archive entries, settings.
#include "getwad/GetWadSettings.h"
#include "getwad/IdgamesSearch.h"
#include "getwad/WadExtract.h"
#include "getwad/ZipMaker.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// Checks the pieces of a fetch one by one: reading a search reply, building addresses, ordering
// the candidates, picking and unpacking an archive entry, and loading and saving settings. Many
// tests walk a table of cases and print the case's name or input when one fails. Replies and
// candidate lists are built in memory, while archives and settings files go to temporary folders.
// File lists are compared as full archive paths, so folder, name and order are checked together.
QStringList paths(const std::vector<IdgamesFile>& files)
{
    QStringList out;
    for (const auto& f : files)
        out << f.archivePath();
    return out;
}

// The marker text tells a file that cannot be opened from one that is empty.
std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

// The files are those left after filtering, so ok can be true with an empty list.
struct ReplyCase {
    const char* name;
    const char* json;
    bool ok;
    QStringList files;
};

// A reply counts as good when it parses and carries no error. A warning without content is
// therefore a successful search with no hits, while an error object or a web page is a failure.
TEST(SearchReply, TakesArraysSingleObjectsAndErrors)
{
    // In the last case six entries are dropped, for a parent folder, an absolute path, an empty
    // path segment, a slash in the file name, a wrong extension and a percent escape. The seventh
    // is kept, so bad entries do not spoil the rest of the reply.
    const ReplyCase cases[] = {
        {"array",
         R"({"content":{"file":[{"dir":"levels/doom2/a-c/","filename":"av.zip","size":1234},
                                {"dir":"levels/doom/","filename":"av2.zip"}]},"meta":{"version":3}})",
         true,
         {"levels/doom2/a-c/av.zip", "levels/doom/av2.zip"}},
        {"one hit is an object",
         R"({"content":{"file":{"dir":"levels/doom2/megawads/","filename":"scythe.zip"}},"meta":{"version":3}})",
         true,
         {"levels/doom2/megawads/scythe.zip"}},
        {"dir without slash",
         R"({"content":{"file":{"dir":"levels/doom2","filename":"x.zip"}}})",
         true,
         {"levels/doom2/x.zip"}},
        {"warning, no content", R"({"warning":{"type":"Limit","message":"No files returned."}})", true, {}},
        {"error", R"({"error":{"type":"Bad query","message":"Query too short"}})", false, {}},
        {"not json", "<html><body>503</body></html>", false, {}},
        {"unsafe names dropped",
         R"({"content":{"file":[{"dir":"../../etc/","filename":"a.zip"},{"dir":"/abs/","filename":"b.zip"},
             {"dir":"levels//","filename":"c.zip"},{"dir":"levels/","filename":"d/e.zip"},
             {"dir":"levels/","filename":"f.exe"},{"dir":"levels/","filename":"g%2F.zip"},
             {"dir":"levels/doom/","filename":"good.zip"}]}})",
         true,
         {"levels/doom/good.zip"}},
    };
    for (const auto& c : cases) {
        const SearchReply r = ParseSearchReply(QByteArray(c.json));
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(paths(r.files), c.files) << c.name;
    }
    EXPECT_EQ(ParseSearchReply(R"({"error":{"message":"Query too short"}})").message, "Query too short");
    // The size arrives as a string here and must still be read as the number 77. Using at() makes
    // an empty list throw instead of reading past its end.
    EXPECT_EQ(ParseSearchReply(R"({"content":{"file":{"dir":"a/","filename":"x.zip","size":"77"}}})")
                  .files.at(0)
                  .size,
              77);
}

TEST(SearchReply, RequestAsksForJsonByFileNameOrTextFile)
{
    const QUrl url =
        SearchUrl("https://www.doomworld.com/idgames/api/api.php", "scythe", SearchType::FileName);
    // Taking the query apart keeps the test independent of the order of the parameters.
    const QUrlQuery q(url);
    EXPECT_EQ(url.host(), "www.doomworld.com");
    EXPECT_EQ(q.queryItemValue("action"), "search");
    EXPECT_EQ(q.queryItemValue("query"), "scythe");
    EXPECT_EQ(q.queryItemValue("type"), "filename");
    EXPECT_EQ(q.queryItemValue("out"), "json");
    // The text file search keeps the name as given, extension included; only the type parameter is
    // checked here.
    EXPECT_EQ(
        QUrlQuery(SearchUrl("http://h/api.php", "ff_part1.wad", SearchType::TextFile)).queryItemValue("type"),
        "textfile");
    // The extension is cut off before the length is judged: scythe.wad gives "scythe", but AV.WAD
    // leaves just two characters and so gives an empty query.
    EXPECT_EQ(FileNameQuery("scythe.wad"), "scythe");
    EXPECT_EQ(FileNameQuery("AV.WAD"), ""); // the API wants three characters or more
}

// Four entries become three: SCYTHE.zip moves to the front although its case differs, the repeated
// scythex.zip is listed once, and the archive below Ports goes last even though it came first in
// the reply.
TEST(SearchReply, CandidatesNamedLikeTheWadFirstPortsLastEachOnce)
{
    std::vector<IdgamesFile> files = {
        {"levels/doom2/Ports/megawads/", "scythe2.zip", -1, {}},
        {"levels/doom2/megawads/", "scythex.zip", -1, {}},
        {"levels/doom2/megawads/", "SCYTHE.zip", -1, {}},
        {"levels/doom2/megawads/", "scythex.zip", -1, {}},
    };
    EXPECT_EQ(paths(OrderCandidates(files, "scythe.wad")),
              (QStringList{"levels/doom2/megawads/SCYTHE.zip", "levels/doom2/megawads/scythex.zip",
                           "levels/doom2/Ports/megawads/scythe2.zip"}));
    const IdgamesFile f{"levels/doom2/", "x.zip", -1, {}};
    // The mirror address has no slash at its end, so one has to be put in before the folder.
    // Without it the result would run together as idgameslevels.
    EXPECT_EQ(MirrorUrl("https://www.gamers.org/pub/idgames", f).toString(),
              "https://www.gamers.org/pub/idgames/levels/doom2/x.zip");
    // Addresses that are not http or https give an empty URL, which a caller can test for.
    EXPECT_TRUE(MirrorUrl("ftp://ftp.example/idgames/", f).isEmpty());
    EXPECT_TRUE(MirrorUrl("file:///etc/", f).isEmpty());
}

// One ordering case; the wanted WAD is scythe.wad in all of them.
struct OrderCase {
    const char* name;
    std::vector<const char*> paths; // dir + file name, in the reply's order
    QStringList ordered;
    // Counts entries read from the reply, not results. With a limit of 3, the entries a, b, a give
    // two archives, and a wanted archive in fourth place is never seen.
    std::size_t limit = MaxSearchEntries;
};

// Splits at the last slash and leaves the slash with the folder: levels/doom2/x.zip becomes
// "levels/doom2/" and "x.zip". A path without a slash would get an empty folder.
std::vector<IdgamesFile> filesAt(const std::vector<const char*>& paths)
{
    std::vector<IdgamesFile> files;
    for (const QString path : paths) {
        const qsizetype slash = path.lastIndexOf('/');
        files.push_back({path.left(slash + 1), path.mid(slash + 1), -1, {}});
    }
    return files;
}

// Three groups follow one another: the archive named like the WAD, the ordinary ones, then those
// with a folder called ports in their path. Inside a group the reply's order stays. The wanted
// name outranks the ports rule, and duplicates are recognised by folder and name together,
// ignoring case.
TEST(SearchReply, OrderingCases)
{
    const OrderCase cases[] = {
        {"the wanted name first, the rest in the reply's order",
         {"levels/a.zip", "levels/b.zip", "levels/scythe.zip", "levels/c.zip"},
         {"levels/scythe.zip", "levels/a.zip", "levels/b.zip", "levels/c.zip"}},
        {"the wanted name in another case",
         {"levels/x.zip", "levels/SCYTHE.ZIP"},
         {"levels/SCYTHE.ZIP", "levels/x.zip"}},
        {"duplicates ignoring case: the first spelling stays where it was",
         {"levels/A.zip", "levels/b.zip", "levels/a.zip", "LEVELS/a.ZIP", "levels/B.zip"},
         {"levels/A.zip", "levels/b.zip"}},
        {"a duplicate of the wanted name",
         {"levels/x.zip", "levels/Scythe.zip", "levels/scythe.zip"},
         {"levels/Scythe.zip", "levels/x.zip"}},
        {"one name in two folders is two archives",
         {"levels/doom/x.zip", "levels/doom2/x.zip"},
         {"levels/doom/x.zip", "levels/doom2/x.zip"}},
        {"ports last, in their order",
         {"ports/a.zip", "levels/b.zip", "levels/Ports/c.zip", "levels/d.zip"},
         {"levels/b.zip", "levels/d.zip", "ports/a.zip", "levels/Ports/c.zip"}},
        {"the wanted name under ports still comes first",
         {"levels/x.zip", "ports/doom2/scythe.zip"},
         {"ports/doom2/scythe.zip", "levels/x.zip"}},
        {"a folder that only ends in ports is not one",
         {"levels/sports/a.zip", "levels/b.zip"},
         {"levels/sports/a.zip", "levels/b.zip"}},
        {"only the name itself counts, not a longer one",
         {"levels/scythe2.zip", "levels/scythe.wad.zip", "levels/scythe.zip"},
         {"levels/scythe.zip", "levels/scythe2.zip", "levels/scythe.wad.zip"}},
        {"nothing", {}, {}},
        {"entries past the limit are not looked at, the wanted name neither",
         {"levels/a.zip", "levels/b.zip", "levels/a.zip", "levels/scythe.zip"},
         {"levels/a.zip", "levels/b.zip"},
         3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths(OrderCandidates(filesAt(c.paths), "scythe.wad", c.limit)), c.ordered) << c.name;
}

// A large list with many duplicates, checked once with no effective limit and once with the
// default one. The expected order is worked out separately below.
TEST(SearchReply, HundredThousandEntries)
{
    // 50,000 archives, each listed twice (the second time in capitals), with the wanted one last.
    std::vector<IdgamesFile> files;
    for (int i = 0; i < 50000; ++i) {
        // 7919 and 50000 have no common factor, so the product modulo 50000 gives every number
        // from 0 to 49999 exactly once, in scattered order: i = 1 gives w07919.zip and i = 7 gives
        // w05433.zip. The largest product, 395,942,081, still fits a 32-bit int.
        const QString name = QStringLiteral("w%1.zip").arg(i * 7919 % 50000, 5, 10, QLatin1Char('0'));
        files.push_back({QStringLiteral("levels/"), name, -1, {}});
        files.push_back({QStringLiteral("LEVELS/"), name.toUpper(), -1, {}});
    }
    files.push_back({QStringLiteral("levels/"), QStringLiteral("scythe.zip"), -1, {}});
    // The range stops one short of the end, so the wanted archive stays last. The fixed seed gives
    // the same order on every run with the same standard library.
    std::shuffle(files.begin(), files.end() - 1, std::mt19937(5));
    ASSERT_EQ(files.size(), 100001u);

    // What a plain first-seen filter gives, to compare with.
    QStringList firstSeen;
    // Keyed by the lower-case path, while the list keeps the spelling met first.
    QSet<QString> seen;
    for (const auto& f : files)
        if (!seen.contains(f.archivePath().toLower())) {
            seen.insert(f.archivePath().toLower());
            firstSeen << f.archivePath();
        }
    // The wanted archive has no duplicate and was added last, so it is the final element here; it
    // moves to the front, where the ordering puts it.
    firstSeen.removeLast();
    firstSeen.prepend(QStringLiteral("levels/scythe.zip"));

    // Every entry counted: each archive once, its first spelling, in the reply's order.
    EXPECT_EQ(paths(OrderCandidates(files, "scythe.wad", files.size())), firstSeen);

    // As a reply is taken: only the first entries count, so the wanted one at the end is not among them.
    const QStringList capped = paths(OrderCandidates(files, "scythe.wad"));
    // An archive occurs at most twice, so at least half of the entries read are distinct. That
    // puts the result between half the limit and the limit, and a third is a lower bound with room
    // to spare.
    EXPECT_LE(capped.size(), qsizetype(MaxSearchEntries));
    EXPECT_GT(capped.size(), qsizetype(MaxSearchEntries) / 3);
    EXPECT_FALSE(capped.contains("levels/scythe.zip"));
    // The wanted archive sits at index 0 of the expected list but lies beyond the limit, so the
    // comparison starts at index 1.
    EXPECT_EQ(capped, firstSeen.mid(1, capped.size()));
}

// Parsing itself limits the number of files, the length of an error text and the length of names,
// before any ordering takes place.
TEST(SearchReply, LongRepliesAndTextsAreCut)
{
    QByteArray many = R"({"content":{"file":[)";
    // Numbered names make it visible which entries survive. The comma goes before every entry but
    // the first, as JSON allows none at the end.
    for (int i = 0; i < 30000; ++i)
        many += QStringLiteral(R"(%1{"dir":"levels/","filename":"w%2.zip"})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .toUtf8();
    many += "]}}";
    const SearchReply r = ParseSearchReply(many);
    ASSERT_TRUE(r.ok);
    // Must hold before front() and back() are used. Together they show that the first entries are
    // the ones kept: numbers 0 to MaxSearchEntries - 1.
    ASSERT_EQ(r.files.size(), MaxSearchEntries);
    EXPECT_EQ(r.files.front().filename, "w00000.zip");
    EXPECT_EQ(r.files.back().filename,
              QStringLiteral("w%1.zip").arg(MaxSearchEntries - 1, 5, 10, QLatin1Char('0')));

    // One MiB of text, which must come back short but with its beginning intact.
    const QByteArray longText(1 << 20, 'x');
    const SearchReply error = ParseSearchReply(R"({"error":{"message":")" + longText + R"("}})");
    EXPECT_FALSE(error.ok);
    EXPECT_LE(error.message.size(), 310);
    EXPECT_TRUE(error.message.startsWith("xxxx"));

    // With 256 characters this is too long both as a file name and as a folder.
    const QString segment(256, 'a');
    const QString dir = QStringLiteral("levels/").repeated(80); // 560 characters of plain folders
    // Three of the four entries break a length rule: the file name, one folder segment, and the
    // folder path as a whole. The fourth has a segment of 200 characters and is kept, so long
    // names are not refused outright.
    const SearchReply names = ParseSearchReply(
        QStringLiteral(
            R"({"content":{"file":[{"dir":"levels/","filename":"%1.zip"},{"dir":"levels/%1/","filename":"a.zip"},
                          {"dir":"%2","filename":"b.zip"},{"dir":"levels/%3/","filename":"c.zip"}]}})")
            .arg(segment, dir, QString(200, 'd'))
            .toUtf8());
    EXPECT_EQ(paths(names.files), QStringList{"levels/" + QString(200, 'd') + "/c.zip"});
}

struct EntryCase {
    const char* path;
    bool matches;
};

// Both slash and backslash separate folders, and the last part must equal the wanted name,
// ignoring case. A parent step anywhere, a leading separator or a drive letter rules the entry out
// even when its last part fits; so C:gothic2.wad fails although it has no separator at all.
TEST(ArchiveEntry, OnlyRelativePathsEndingInTheName)
{
    const EntryCase cases[] = {
        {"gothic2.wad", true},
        {"GOTHIC2.WAD", true},
        {"maps/deep/Gothic2.Wad", true},
        {"maps\\win\\GOTHIC2.WAD", true},
        {"gothic2.txt", false},
        {"xgothic2.wad", false},
        {"gothic2.wad/", false},
        {"../gothic2.wad", false},
        {"maps/../../gothic2.wad", false},
        {"..\\gothic2.wad", false},
        {"/tmp/gothic2.wad", false},
        {"\\gothic2.wad", false},
        {"C:gothic2.wad", false},
        {"C:\\doom\\gothic2.wad", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryMatches(c.path, "gothic2.wad"), c.matches) << c.path;
}

// The archive lies beside the out folder, not in it, so whatever is found in out was left there by
// the extraction.
class ExtractTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString zip() const { return tmp.filePath("a.zip"); }
    QString out() const { return tmp.filePath("out/gothic2.wad"); }
    void SetUp() override { ASSERT_TRUE(QDir(tmp.path()).mkdir("out")); }
    // Hidden and system entries are included, so that a leftover temporary file cannot go
    // unnoticed.
    QStringList outFiles() const
    {
        return QDir(tmp.filePath("out"))
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
    }
    // The default cap is 1 MiB, and the stop flag stays false; a test of cancelling has to call
    // ExtractWad itself.
    ExtractOutcome extract(qint64 cap = 1 << 20)
    {
        std::atomic<bool> stop{false};
        return ExtractWad(zip(), "gothic2.wad", out(), cap, stop);
    }
};

struct ExtractCase {
    const char* name;
    std::vector<ZipEntry> entries;
    ExtractResult result;
    std::string content; // of the written file, when saved
};

// Unusable matches differ in what they lead to: an empty entry is skipped and the search goes on
// to b/gothic2.wad, a directory counts as no match, and a file without WAD content or above the
// cap gets a result of its own. The oversized case asks for 1,048,577 bytes, one more than the
// cap.
TEST_F(ExtractTest, TakesTheFirstUsableMatchAndNothingElse)
{
    const std::string good = WadBytes("good");
    const ExtractCase cases[] = {
        {"at depth, other case",
         {{"gothic2.txt", "text"}, {"a/b/GOTHIC2.WAD", good}},
         ExtractResult::Saved,
         good},
        {"no such entry", {{"gothic2.txt", "text"}, {"other.wad", good}}, ExtractResult::NotInArchive, {}},
        {"empty entry passed over",
         {{"gothic2.wad", ""}, {"b/gothic2.wad", good}},
         ExtractResult::Saved,
         good},
        {"web page named as the WAD", {{"gothic2.wad", "<html>oops</html>"}}, ExtractResult::NotAWad, {}},
        {"directory of that name",
         {{"gothic2.wad/", "", ZipEntry::Directory}},
         ExtractResult::NotInArchive,
         {}},
        {"over the cap", {{"gothic2.wad", WadBytes("0", (1 << 20) + 1)}}, ExtractResult::TooLarge, {}},
    };
    for (const auto& c : cases) {
        // The file saved by an earlier case must go, or a later case that should leave nothing
        // would find it.
        QFile::remove(out());
        WriteZip(zip(), c.entries);
        const ExtractOutcome o = extract();
        EXPECT_EQ(o.result, c.result) << c.name;
        if (c.result == ExtractResult::Saved) {
            EXPECT_EQ(readAll(out()), c.content) << c.name;
            // Just the finished WAD may remain, with no temporary file beside it.
            EXPECT_EQ(outFiles(), QStringList{"gothic2.wad"}) << c.name;
        } else {
            EXPECT_TRUE(outFiles().isEmpty()) << c.name << ": " << outFiles().join(',').toStdString();
        }
    }
}

// The bytes begin with the signature of a zip entry, so the start alone looks right and the damage
// shows only on further reading.
TEST_F(ExtractTest, DamagedArchiveIsReported)
{
    QFile f(zip());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 this is not really a zip archive");
    // Closing writes out buffered data before the extraction opens the same file.
    f.close();
    EXPECT_EQ(extract().result, ExtractResult::BadArchive);
    EXPECT_TRUE(outFiles().isEmpty());
}

// The flag is already set when the call begins. The cap of 8 MiB is well above the 4 MiB asked
// for, so size cannot be the reason for stopping.
TEST_F(ExtractTest, CancelLeavesNothing)
{
    WriteZip(zip(), {{"gothic2.wad", WadBytes("x", 4 << 20)}});
    std::atomic<bool> stop{true};
    EXPECT_EQ(ExtractWad(zip(), "gothic2.wad", out(), 8 << 20, stop).result, ExtractResult::Cancelled);
    EXPECT_TRUE(outFiles().isEmpty());
}

// The file does not exist, which must give usable settings rather than an error.
TEST(Settings, DefaultsAreThePublicHttpsAddresses)
{
    QTemporaryDir tmp;
    const GetWadSettings s = LoadGetWadSettings(tmp.filePath("none.ini").toStdString(), "GetWAD");
    EXPECT_EQ(s.searchUrl, "https://www.doomworld.com/idgames/api/api.php");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(s.mirrors.isEmpty());
    for (const QString& m : s.mirrors)
        EXPECT_TRUE(m.startsWith("https://")) << m.toStdString();
    EXPECT_EQ(s.maxSizeMiB, 512);
    // The LL suffix makes the product 64-bit: 512 MiB is 536,870,912 bytes.
    EXPECT_EQ(s.maxSizeBytes(), 512LL * 1024 * 1024);
    EXPECT_GT(s.idleTimeoutSec, 0);
}

// The file also has a section of the program's own, which loading must ignore and saving must
// preserve.
TEST(Settings, ReadFromItsSectionAndWrittenBack)
{
    QTemporaryDir tmp;
    const std::string ini = tmp.filePath("Kestrune.ini").toStdString();
    {
        // The inner block ends the life of this QFile, so its contents are on disk before the
        // settings are loaded.
        QFile f(QString::fromStdString(ini));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[Settings]\r\nNickname=alice\r\n[GetWAD]\r\nSearch_URL=http://127.0.0.1:9/api.php\r\n"
            "Mirrors=http://127.0.0.1:9/a/; http://127.0.0.1:9/b/\r\nMax_Size_MB=0\r\nIdle_Timeout=2\r\n");
    }
    GetWadSettings s = LoadGetWadSettings(ini, "GetWAD");
    EXPECT_EQ(s.searchUrl, "http://127.0.0.1:9/api.php");
    // The space after the semicolon is not part of the second address.
    EXPECT_EQ(s.mirrors, (QStringList{"http://127.0.0.1:9/a/", "http://127.0.0.1:9/b/"}));
    EXPECT_EQ(s.maxSizeMiB, 1); // clamped
    EXPECT_EQ(s.idleTimeoutSec, 2);

    // One list and one number are changed, then read into a fresh object, so the values compared
    // have been through the file.
    s.mirrors = {"https://m.example/idgames/"};
    s.totalTimeoutSec = 77;
    SaveGetWadSettings(ini, "GetWAD", s);
    const GetWadSettings back = LoadGetWadSettings(ini, "GetWAD");
    EXPECT_EQ(back.mirrors, s.mirrors);
    EXPECT_EQ(back.totalTimeoutSec, 77);
    QFile f(QString::fromStdString(ini));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Nickname=alice")); // the program's own keys stay
}

// A bare name goes to the program's folder when that folder exists and otherwise to the user's. A
// name that already contains a folder, absolute or relative, comes back unchanged.
TEST(Settings, BareFileNameLivesWithTheProgramsSettings)
{
    QTemporaryDir program, user;
    EXPECT_EQ(ResolveSettingsFile("Kestrune.ini", program.path(), user.path()),
              QDir(program.path()).filePath("Kestrune.ini").toStdString());
    EXPECT_EQ(ResolveSettingsFile("Kestrune.ini", program.filePath("gone"), user.path()),
              QDir(user.path()).filePath("Kestrune.ini").toStdString());
    EXPECT_EQ(ResolveSettingsFile("/etc/kestrune/K.ini", program.path(), user.path()), "/etc/kestrune/K.ini");
    EXPECT_EQ(ResolveSettingsFile("sub/K.ini", program.path(), user.path()), "sub/K.ini");
}

// Besides other schemes, an address with a user name and password is refused, and so is one
// without a scheme.
TEST(Settings, OnlyHttpAndHttpsAddresses)
{
    EXPECT_TRUE(IsWebAddress("https://www.gamers.org/pub/idgames/"));
    EXPECT_TRUE(IsWebAddress("http://127.0.0.1:8080/m/"));
    EXPECT_FALSE(IsWebAddress("ftp://ftp.example/"));
    EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(IsWebAddress("https://user:pw@host/"));
    EXPECT_FALSE(IsWebAddress("www.gamers.org/pub"));
    // Semicolons and line breaks both separate, spaces are trimmed and empty pieces vanish, so the
    // doubled semicolon at the end adds nothing.
    EXPECT_EQ(SplitMirrors(" a; b\nc ;; "), (QStringList{"a", "b", "c"}));
}

} // namespace
