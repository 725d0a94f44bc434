/*
 * Reads and writes an INI file by passing its whole text through ProfileText, which does the
 * parsing and editing. Reads go through load and write nothing. Writes fetch the text with
 * loadForWrite, change it in memory and hand it to store, which replaces the file in one step. The
 * object holds only the file name, so nothing is cached between calls, and two writers that
 * overlap can each replace the other's change.
 */
#include "platform/PrivateProfile.h"

#include "platform/ProfileText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <stdexcept>

namespace {

QString qtName(const std::string& fileName)
{
    return QString::fromStdString(fileName);
}

#ifdef _WIN32
// Only for a text that has no line break yet; otherwise Set follows the breaks already there.
constexpr std::string_view NativeNewline = "\r\n";
#else
constexpr std::string_view NativeNewline = "\n";
#endif

} // namespace

PrivateProfile::PrivateProfile(std::string fileName) : fileName_(std::move(fileName)) {}

bool PrivateProfile::exists() const
{
    return QFileInfo(qtName(fileName_)).isFile();
}

std::string PrivateProfile::load() const
{
    QFile file(qtName(fileName_));
    // A missing file and an unreadable one both read as empty, so the callers' defaults apply.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

std::string PrivateProfile::loadForWrite() const
{
    // An existing file we cannot read must not be replaced by what little we know of it.
    QFile file(qtName(fileName_));
    // Only a file that is really absent may start out as empty text.
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Unable to write to " + fileName_);
    return file.readAll().toStdString();
}

int RemoveStaleWriteFiles(const std::string& fileName, int minAgeSeconds)
{
    const QFileInfo target(QString::fromStdString(fileName));
    // The name of a write's temporary file: ours, a dot and six letters or digits. Compared by hand:
    // a regular expression would load its engine at every start for this one look.
    const QString prefix = target.fileName() + u'.';
    const auto ours = [&prefix](const QString& name) {
        // For "a.ini" the prefix is "a.ini.", so "a.ini.Ab3xY9" fits with 6 + 6 characters while
        // "a.ini.backup1" is one too long.
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) return false;
        return std::all_of(name.cbegin() + prefix.size(), name.cend(), [](QChar c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        });
    };
    // With an age of 10, a file changed 4 seconds ago is later than this moment and stays.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minAgeSeconds);
    int removed = 0;
    const QDir folder = target.absoluteDir();
    // Hidden files are asked for because the temporary file of a dot file begins with a dot too.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!ours(entry.fileName()) || entry.isSymLink()) continue;
        if (entry.lastModified().toUTC() > before) continue;
        // A file that cannot be removed is left and not counted.
        if (QFile::remove(entry.absoluteFilePath())) ++removed;
    }
    return removed;
}

void PrivateProfile::store(const std::string& text)
{
    // QSaveFile writes to a temporary file, and commit renames it over the target. If a step
    // before that fails, the temporary file is discarded and the old file stays whole.
    QSaveFile file(qtName(fileName_));
    const bool ok =
        file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
        file.commit();
    if (!ok) throw std::runtime_error("Unable to write to " + fileName_);
}

std::string PrivateProfile::readString(const std::string& section, const std::string& key,
                                       const std::string& defaultValue) const
{
    return ProfileText::Read(load(), section, key).value_or(defaultValue);
}

std::int32_t PrivateProfile::readInteger(const std::string& section, const std::string& key,
                                         std::int32_t defaultValue) const
{
    const std::optional<std::string> value = ProfileText::Read(load(), section, key);
    if (!value) return defaultValue;
    // Text that is present but not a number falls back to the default just as a missing key does.
    return ProfileText::ParseInteger(*value).value_or(defaultValue);
}

bool PrivateProfile::readBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    // The default travels as 1 or 0, so "yes", not being a number, gives it back unchanged.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::string PrivateProfile::text() const
{
    return load();
}

bool PrivateProfile::valueExists(const std::string& section, const std::string& key) const
{
    // A key with an empty value still counts as existing.
    return ProfileText::Find(load(), section, key).has_value();
}

std::vector<std::string> PrivateProfile::readSection(const std::string& section) const
{
    return ProfileText::Keys(load(), section);
}

std::vector<std::string> PrivateProfile::readSections() const
{
    return ProfileText::Sections(load());
}

void PrivateProfile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    // Refused before the file is touched, so it stays as it was.
    if (!ProfileText::Storable(section, key, value))
        throw std::runtime_error("Unable to write to " + fileName_);
    store(ProfileText::Set(loadForWrite(), section, key, value, NativeNewline));
}

void PrivateProfile::writeStrings(const std::vector<Entry>& entries)
{
    if (entries.empty()) return;
    std::string text = loadForWrite();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (!ProfileText::Storable(e.section, e.key, e.value)) {
            // If the second of three entries is refused, the first is written and the third is not
            // tried. With the first refused there is nothing to write.
            if (i > 0) store(text);
            throw std::runtime_error("Unable to write to " + fileName_);
        }
        // Each entry builds on the text left by the one before, so of two for the same key the
        // later one wins.
        text = ProfileText::Set(text, e.section, e.key, e.value, NativeNewline);
    }
    store(text);
}

void PrivateProfile::writeInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    writeString(section, key, std::to_string(value));
}

void PrivateProfile::writeBool(const std::string& section, const std::string& key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void PrivateProfile::deleteKey(const std::string& section, const std::string& key)
{
    const std::string text = loadForWrite();
    const std::string changed = ProfileText::RemoveKey(text, section, key);
    // An unchanged text is not written: removing an absent key neither rewrites the file nor
    // creates a missing one.
    if (changed != text) store(changed);
}

void PrivateProfile::eraseSection(const std::string& section)
{
    const std::string text = loadForWrite();
    const std::string changed = ProfileText::RemoveSection(text, section);
    // As with deleteKey, a section that is not there causes no write.
    if (changed != text) store(changed);
}
