/*
 * Finds the wanted WAD in a zip and unpacks it block by block into the target file. ExtractWad
 * walks the entries in order, lets EntryMatches judge each name, and returns at the first entry
 * that was written completely. An unusable match is recorded through note() and the walk goes on,
 * so a later entry of the same name can still succeed. Output passes through QSaveFile, which
 * leaves an existing target as it was unless commit() succeeds.
 */
#include "getwad/WadExtract.h"

#include <QFile>
#include <QSaveFile>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <vector>

namespace {

// Lets the unique_ptr release the libarchive handle on every return path.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

bool looksLikeWad(const char* head, qsizetype n)
{
    // The length is tested first because a shorter block has no four bytes to compare.
    return n >= 4 && (std::string_view(head, 4) == "PWAD" || std::string_view(head, 4) == "IWAD");
}

// The worst outcome seen so far decides the message when no entry could be used.
void note(ExtractOutcome& worst, ExtractResult r, const QString& detail)
{
    // TooLarge replaces whatever was noted, while other results count only when nothing was noted
    // yet. NotAWad followed by TooLarge reports TooLarge, and so does the reverse order.
    if (worst.result == ExtractResult::NotInArchive || r == ExtractResult::TooLarge) worst = {r, detail};
}

} // namespace

bool EntryMatches(std::string_view path, const QString& wantedName)
{
    // Absolute paths are refused outright, even when their last part would match.
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false; // a drive letter
    std::string_view last;
    std::size_t start = 0;
    // The "<=" allows one more round after a closing separator: "maps/" ends with an empty last
    // part and so does not match, while "maps/scythe.wad" ends with "scythe.wad".
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string_view part =
            path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        // Refused at any position, so "a/../scythe.wad" fails although its last part is right.
        if (part == "..") return false;
        last = part;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return !last.empty() &&
           QString::fromUtf8(last.data(), qsizetype(last.size())).compare(wantedName, Qt::CaseInsensitive) ==
               0;
}

ExtractOutcome ExtractWad(const QString& zipPath, const QString& wantedName, const QString& targetFile,
                          qint64 maxBytes, const std::atomic<bool>& cancel,
                          const std::function<void(qint64 unpacked)>& unpacked)
{
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(zipPath).constData(), 64 * 1024) != ARCHIVE_OK)
        return {ExtractResult::BadArchive, QString::fromUtf8(archive_error_string(a.get()))};

    // Only names ending in .wad are held to the WAD header; other wanted names are taken whatever
    // their contents.
    const bool wantWad = wantedName.endsWith(QLatin1String(".wad"), Qt::CaseInsensitive);
    ExtractOutcome worst{ExtractResult::NotInArchive, {}};
    std::vector<char> buffer(256 * 1024);
    archive_entry* entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        // libarchive's codes are negative and fall with severity, so warnings are let through and
        // just failed or fatal headers end the walk. An earlier note about a matching entry is
        // kept, being more specific than the damage.
        if (rc < ARCHIVE_WARN) {
            if (worst.result == ExtractResult::NotInArchive)
                worst = {ExtractResult::BadArchive, QString::fromUtf8(archive_error_string(a.get()))};
            break;
        }
        if (cancel) return {ExtractResult::Cancelled, {}};
        // The plain name is the fallback when libarchive cannot give the path as UTF-8; an entry
        // with neither is skipped.
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        if (!name || !EntryMatches(name, wantedName)) continue;
        // Links and anything else but a plain file are never followed or created.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) ||
            archive_entry_symlink(entry))
            continue;
        const QString entryName = QString::fromUtf8(name);
        // A declared size over the cap spares the unpacking. An entry that declares none goes on
        // and is measured while it is read.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maxBytes) {
            note(worst, ExtractResult::TooLarge, entryName);
            continue;
        }

        // Opened once an entry has passed the checks on name, type and declared size, so an
        // archive without one creates no file.
        QSaveFile out(targetFile);
        if (!out.open(QIODevice::WriteOnly)) return {ExtractResult::WriteFailed, out.errorString()};
        qint64 total = 0;
        bool checkedHead = false;
        ExtractResult entryResult = ExtractResult::Saved;
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
            if (n == 0) break;
            // Any negative return ends this entry as damaged, even if earlier blocks were fine.
            if (n < 0) {
                entryResult = ExtractResult::BadArchive;
                break;
            }
            if (cancel) {
                out.cancelWriting();
                return {ExtractResult::Cancelled, {}};
            }
            // The stored size can lie, so the bytes themselves are counted against the cap.
            total += n;
            // Tested before the write, so no more than maxBytes reach the temporary file. A total
            // equal to the cap is still allowed.
            if (total > maxBytes) {
                entryResult = ExtractResult::TooLarge;
                break;
            }
            if (!checkedHead) {
                // The header lies in the first block alone, and testing it before the write means
                // a mislabelled entry is dropped without output.
                checkedHead = true;
                if (wantWad && !looksLikeWad(buffer.data(), qsizetype(n))) {
                    entryResult = ExtractResult::NotAWad;
                    break;
                }
            }
            if (out.write(buffer.data(), n) != n) {
                out.cancelWriting();
                return {ExtractResult::WriteFailed, out.errorString()};
            }
            if (unpacked) unpacked(total);
        }
        // An entry without data never reaches the header test, so it is turned down here, whatever
        // the wanted name.
        if (entryResult == ExtractResult::Saved && total == 0) entryResult = ExtractResult::NotAWad;
        if (entryResult != ExtractResult::Saved) {
            out.cancelWriting();
            note(worst, entryResult, entryName);
            // After a read error the walk stops, while a too large or wrong entry leaves the
            // archive readable for the next one.
            if (entryResult == ExtractResult::BadArchive) break;
            continue;
        }
        // The temporary file takes the target's name here; until this succeeds nothing counts as
        // saved.
        if (!out.commit()) return {ExtractResult::WriteFailed, out.errorString()};
        return {ExtractResult::Saved, entryName};
    }
    // Reached when no entry was saved; still NotInArchive if no matching entry was noted and no
    // header failed.
    return worst;
}
