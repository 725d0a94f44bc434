#pragma once
// Windows private-profile (INI) semantics on any system: sections and keys found ignoring case,
// values read up to 2047 characters, a write changes only its own key and keeps every other line,
// and each write reaches the disk at once through a temporary file renamed over the old one.
// Every call reads the file afresh, so writes by others (the GetWAD library) are seen at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Removes what interrupted writes of `fileName` left behind: its temporary files, named as the writer
// names them (the file's name, '.', six letters or digits), untouched for at least `minAgeSeconds`
// (a write in progress, of another copy of the program, takes far less). Returns how many went.
int RemoveStaleWriteFiles(const std::string& fileName, int minAgeSeconds = 10);

class PrivateProfile {
public:
    explicit PrivateProfile(std::string fileName);

    const std::string& fileName() const { return fileName_; }
    bool exists() const;

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue = {}) const;
    // Decimal, or hex after "0x" or "$"; anything else gives the default.
    std::int32_t readInteger(const std::string& section, const std::string& key,
                             std::int32_t defaultValue) const;
    // An integer other than 0 is true; a missing or non-numeric value gives the default.
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;

    bool valueExists(const std::string& section, const std::string& key) const;
    // The whole file as it is now (empty when it does not exist), for reading many keys at once.
    std::string text() const;
    // Key names of one section in file order; section names in file order.
    std::vector<std::string> readSection(const std::string& section) const;
    std::vector<std::string> readSections() const;

    // A refused write throws std::runtime_error with the text "Unable to write to <file name>".
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
    void writeBool(const std::string& section, const std::string& key, bool value);
    // Several keys in one read and one write of the file, in order. A key that cannot be stored
    // throws as writeString does, the keys before it written.
    struct Entry {
        std::string_view section, key, value;
    };
    void writeStrings(const std::vector<Entry>& entries);
    void deleteKey(const std::string& section, const std::string& key);
    void eraseSection(const std::string& section);

private:
    std::string load() const;
    std::string loadForWrite() const;
    void store(const std::string& text);

    std::string fileName_;
};
