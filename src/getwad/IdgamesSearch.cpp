/*
 * Builds the search request, turns the JSON reply into a list of archives, ranks them and forms
 * their download addresses. ParseSearchReply sends each entry through takeFile, which drops those
 * whose directory or file name fails the checks, and MirrorUrl relies on that when it joins a path
 * to a mirror's root. OrderCandidates works on the parsed list and puts the likeliest archive
 * first. The functions keep no state between calls and do no network access themselves.
 */
#include "getwad/IdgamesSearch.h"

#include "getwad/GetWadSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// Archive paths are short; a longer one is a server's attempt to fill the progress and failure texts.
constexpr qsizetype MaxSegmentLength = 255;
constexpr qsizetype MaxDirLength = 512;
// Texts from the server end up in a message box.
constexpr qsizetype MaxMessageLength = 300;

// The reply's names become part of a download address, so only plain archive names pass.
bool safeSegment(const QString& s)
{
    // The pattern lets dots through because names need them, so "." and ".." must be refused
    // separately; in an address they would change the directory.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_+~.\\-]+$"));
    return s.size() <= MaxSegmentLength && re.match(s).hasMatch() && s != QLatin1String(".") &&
           s != QLatin1String("..");
}

// Edits its argument: "levels/doom2" becomes "levels/doom2/", which lets archivePath() join
// directory and file name directly. An empty directory passes as the archive's root.
bool safeDir(QString& dir)
{
    if (dir.isEmpty()) return true;
    if (dir.size() > MaxDirLength) return false;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const QStringList parts = dir.split(QLatin1Char('/'));
    // The trailing '/' leaves one empty part; any other empty part means "//" or a leading '/'.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (!safeSegment(parts[i])) return false;
    return true;
}

// Accepts the size as a JSON number or as a string of digits. A missing or unreadable value gives
// -1, which callers treat as unknown rather than as zero.
qint64 sizeOf(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The bound lies just under the qint64 maximum of about 9.22e18; converting a double
        // beyond that maximum is undefined in C++.
        if (d > 9e18) return std::numeric_limits<qint64>::max(); // counts as too large, never wraps
        return d >= 0 ? qint64(d) : -1;
    }
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? n : -1;
}

// An unsuitable entry is skipped without a message, so one bad entry does not spoil the rest of
// the reply. The directory check runs first and may add the closing '/'.
void takeFile(const QJsonObject& o, std::vector<IdgamesFile>& out)
{
    IdgamesFile f;
    f.dir = o.value(QLatin1String("dir")).toString();
    f.filename = o.value(QLatin1String("filename")).toString();
    f.size = sizeOf(o.value(QLatin1String("size")));
    f.title = o.value(QLatin1String("title")).toString();
    if (!safeDir(f.dir) || !safeSegment(f.filename) ||
        !f.filename.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return;
    out.push_back(std::move(f));
}

QString shortened(const QString& text)
{
    return text.size() <= MaxMessageLength ? text : text.left(MaxMessageLength) + QStringLiteral("...");
}

// "scythe.wad" gives "scythe" and "a.b.wad" gives "a.b". A name whose only dot comes first, such
// as ".wad", stays whole instead of becoming empty.
QString baseName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

QUrl SearchUrl(const QString& apiAddress, const QString& query, SearchType type)
{
    QUrl url(apiAddress);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("search"));
    q.addQueryItem(QStringLiteral("query"), query);
    q.addQueryItem(QStringLiteral("type"),
                   type == SearchType::FileName ? QStringLiteral("filename") : QStringLiteral("textfile"));
    q.addQueryItem(QStringLiteral("sort"), QStringLiteral("date"));
    q.addQueryItem(QStringLiteral("dir"), QStringLiteral("desc"));
    q.addQueryItem(QStringLiteral("out"), QStringLiteral("json"));
    // Replaces a query already present in the configured address; scheme, host and path stay.
    url.setQuery(q);
    return url;
}

// Anything but a JSON object, or an object with an "error" member, leaves ok false with a message
// that is never empty. A valid reply without files is still ok: it means nothing was found.
SearchReply ParseSearchReply(const QByteArray& body)
{
    SearchReply r;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        r.message = QStringLiteral("The search service did not send a valid reply.");
        return r;
    }
    const QJsonObject root = doc.object();
    if (root.contains(QLatin1String("error"))) {
        r.message = shortened(
            root.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString());
        if (r.message.isEmpty()) r.message = QStringLiteral("The search service reported an error.");
        return r;
    }
    // A warning does not make the reply fail; its text is kept beside whatever files came.
    r.ok = true;
    r.message =
        shortened(root.value(QLatin1String("warning")).toObject().value(QLatin1String("message")).toString());
    // With exactly one hit the API sends the file as an object instead of a one-element array.
    const QJsonValue file = root.value(QLatin1String("content")).toObject().value(QLatin1String("file"));
    if (file.isArray()) {
        const QJsonArray all = file.toArray();
        // Counts the entries looked at, not those accepted, so refused entries use up the
        // allowance too.
        const qsizetype n = std::min<qsizetype>(all.size(), qsizetype(MaxSearchEntries));
        for (qsizetype i = 0; i < n; ++i)
            if (all[i].isObject()) takeFile(all[i].toObject(), r.files);
    } else if (file.isObject()) {
        takeFile(file.toObject(), r.files);
    }
    return r;
}

QString FileNameQuery(const QString& wadName)
{
    const QString base = baseName(wadName);
    // "av.wad" has a base of two characters and gives an empty query, which makes the download job
    // skip the file name search.
    return base.size() >= 3 ? base : QString();
}

// For "scythe.wad", a reply listing ports/x.zip, levels/scythe2.zip and levels/scythe.zip gets the
// ranks 2, 1 and 0, so it is returned in reverse. Archives of equal rank keep the order of the
// reply.
std::vector<IdgamesFile> OrderCandidates(std::vector<IdgamesFile> files, const QString& wadName,
                                         std::size_t limit)
{
    // Cut before sorting, so the limit applies to the reply's own order and bounds the work that
    // follows.
    if (files.size() > limit) files.erase(files.begin() + std::ptrdiff_t(limit), files.end());
    const QString zipName = baseName(wadName) + QStringLiteral(".zip");
    auto rank = [&](const IdgamesFile& f) {
        // The name is tested before the directory: an archive named like the WAD ranks first even
        // below a ports directory.
        if (f.filename.compare(zipName, Qt::CaseInsensitive) == 0) return 0;
        const bool port = f.dir.startsWith(QLatin1String("ports/"), Qt::CaseInsensitive) ||
                          f.dir.contains(QLatin1String("/ports/"), Qt::CaseInsensitive);
        return port ? 2 : 1;
    };
    // Small sort records let the files stay in place until the order is settled; index leads back
    // to the file and also breaks ties.
    struct Key {
        QString path; // case-folded
        int rank;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        keys.push_back({files[i].archivePath().toCaseFolded(), rank(files[i]), i});
    // Duplicates lie next to each other once sorted by path; the first of each in the reply is kept.
    // Sorting instead of comparing every entry with every other keeps a long reply cheap.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.path, a.rank, a.index) < std::tie(b.path, b.rank, b.index);
    });
    // std::unique keeps the first of each run of equal paths. Those share a rank, because ranking
    // ignores case as well, so the lowest index survives.
    keys.erase(
        std::unique(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.path == b.path; }),
        keys.end());
    // The first sort destroyed the reply's order; rank and then index bring it back within each
    // rank.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.rank, a.index) < std::tie(b.rank, b.index);
    });
    std::vector<IdgamesFile> ordered;
    ordered.reserve(keys.size());
    // Each index occurs once in keys, so no file is moved from twice.
    for (const Key& k : keys)
        ordered.push_back(std::move(files[k.index]));
    return ordered;
}

QUrl MirrorUrl(const QString& mirrorRoot, const IdgamesFile& file)
{
    if (!IsWebAddress(mirrorRoot)) return {};
    QString root = mirrorRoot;
    // Without the '/' the archive's directory would run into the last part of the root.
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    return QUrl(root + file.archivePath(), QUrl::StrictMode);
}
