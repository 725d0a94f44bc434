// The idgames search reply and zip entry names come from the network: parsing must never crash,
// and whatever passes must be safe to put after a mirror root.
#include "getwad/IdgamesSearch.h"
#include "getwad/WadExtract.h"

#include <QSet>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool hasDotDotPart(std::string_view path)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of("/\\", start);
        if (path.substr(start, end == std::string_view::npos ? path.npos : end - start) == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const SearchReply reply = ParseSearchReply(body);
    if (reply.files.size() > MaxSearchEntries) std::abort();
    const std::vector<IdgamesFile> ordered = OrderCandidates(reply.files, QStringLiteral("scythe.wad"));
    if (ordered.size() > reply.files.size()) std::abort();
    QSet<QString> seen;
    for (const IdgamesFile& f : ordered) {
        const QString path = f.archivePath();
        // Each archive once, whatever the case of its spellings.
        if (seen.contains(path.toCaseFolded())) std::abort();
        seen.insert(path.toCaseFolded());
        if (path.startsWith(QLatin1Char('/')) || hasDotDotPart(path.toStdString()) ||
            path.contains(QLatin1Char('\\')))
            std::abort();
        const QUrl url = MirrorUrl(QStringLiteral("https://mirror.example/idgames/"), f);
        if (url.host() != QLatin1String("mirror.example") ||
            !url.path().startsWith(QLatin1String("/idgames/")))
            std::abort();
    }
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    if (EntryMatches(name, QStringLiteral("x.wad")) &&
        (hasDotDotPart(name) || name.front() == '/' || name.front() == '\\'))
        std::abort();
    return 0;
}
