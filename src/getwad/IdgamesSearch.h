#pragma once
// The idgames archive's search API: the request we send and what we take from its reply.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <vector>

// The real archive stops at about a hundred results; entries of a reply after this many are never
// looked at, so a server cannot make the search cost more by sending more.
inline constexpr std::size_t MaxSearchEntries = 500;

struct IdgamesFile {
    QString dir;      // e.g. "levels/doom2/megawads/", always relative and ending in '/'
    QString filename; // the zip, e.g. "scythe.zip"
    qint64 size = -1; // bytes of the zip, -1 when the reply did not say
    QString title;

    QString archivePath() const { return dir + filename; }
};

struct SearchReply {
    bool ok = false;                // false: the reply was an error or not the API's JSON
    QString message;                // the API's error or warning text, cut to a readable length
    std::vector<IdgamesFile> files; // of the first MaxSearchEntries entries, those whose path is safe
                                    // to put in a URL
};

enum class SearchType { FileName, TextFile };

QUrl SearchUrl(const QString& apiAddress, const QString& query, SearchType type);
SearchReply ParseSearchReply(const QByteArray& body);

// The text we search for: the WAD's base name when it has three characters or more (zip names
// usually follow it), else nothing.
QString FileNameQuery(const QString& wadName);

// Zips named like the WAD first, uploads for advanced source ports last, each archive once (its first
// spelling, ignoring case), otherwise in the reply's order. Only the first `limit` entries count.
// O(n log n) in the entries counted.
std::vector<IdgamesFile> OrderCandidates(std::vector<IdgamesFile> files, const QString& wadName,
                                         std::size_t limit = MaxSearchEntries);

// The archive's address on one mirror; empty when the root is not a web address.
QUrl MirrorUrl(const QString& mirrorRoot, const IdgamesFile& file);
