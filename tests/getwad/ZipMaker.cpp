/*
 * Writes and lists zip files through libarchive and makes filler content for them. WriteZip stores
 * the entries in the given order and throws when opening the file or writing a header fails.
 * ListZip reads names back and returns what it got up to the end or the first error, so an
 * unreadable file gives an empty list.
 */
#include "getwad/ZipMaker.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>

void WriteZip(const QString& file, const std::vector<ZipEntry>& entries)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, QFile::encodeName(file).constData()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, 0644);
        switch (e.kind) {
        case ZipEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size has to be known before the header is written, because libarchive takes no
            // more data than declared here.
            archive_entry_set_size(entry, la_int64_t(e.data.size()));
            break;
        case ZipEntry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.c_str());
            break;
        case ZipEntry::Hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.data.c_str());
            break;
        case ZipEntry::Directory:
            archive_entry_set_filetype(entry, AE_IFDIR);
            // Replaces the 0644 set above, since a directory needs its execute bits to be entered.
            archive_entry_set_perm(entry, 0755);
            break;
        }
        if (archive_write_header(a, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
        if (e.kind == ZipEntry::File && !e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

std::vector<std::string> ListZip(const QString& file)
{
    std::vector<std::string> names;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, QFile::encodeName(file).constData(), 65536) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        // The entry belongs to the reader, which reuses it for the next header, so each name is
        // copied out.
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK)
            names.emplace_back(archive_entry_pathname(entry));
    }
    archive_read_free(a);
    return names;
}

// Filler "ab" with size 7 grows to "PWADabab" and is cut to "PWADaba". The filler must not be
// empty when size is above 4, because the loop ends by growth alone.
std::string WadBytes(const std::string& filler, std::size_t size)
{
    std::string wad = "PWAD";
    while (wad.size() < size)
        wad += filler;
    wad.resize(size);
    return wad;
}
