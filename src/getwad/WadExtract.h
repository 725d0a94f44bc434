#pragma once
// Takes one WAD out of a downloaded zip. No path from the archive is ever used for writing: the
// entry is chosen by its last name part and written to the target path given.

#include <QString>
#include <atomic>
#include <functional>
#include <string_view>

enum class ExtractResult { Saved, NotInArchive, TooLarge, NotAWad, BadArchive, WriteFailed, Cancelled };

struct ExtractOutcome {
    ExtractResult result = ExtractResult::BadArchive;
    QString detail; // the entry or the system's error text, for the failure message
};

// True when the entry is a relative path without ".." whose last part equals the wanted name,
// ignoring letter case. Both '/' and '\' separate parts.
bool EntryMatches(std::string_view entryPath, const QString& wantedName);

// Writes the first matching regular-file entry to targetFile through a temporary file in the same
// folder, renamed only when complete. Entries bigger than maxBytes, empty ones, and (for .wad names)
// ones without a WAD header are passed over. `unpacked` hears the bytes written so far, after every
// block, for the progress display. `cancel` is looked at between blocks.
ExtractOutcome ExtractWad(const QString& zipPath, const QString& wantedName, const QString& targetFile,
                          qint64 maxBytes, const std::atomic<bool>& cancel,
                          const std::function<void(qint64 unpacked)>& unpacked = {});
