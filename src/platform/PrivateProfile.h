#pragma once
// Windows private-profile (INI) semantics on any system: sections and keys found ignoring case,
// values read up to 2047 characters, a write changes only its own key and keeps every other line,
// and each write reaches the disk at once through a temporary file renamed over the old one.

#include <cstdint>
#include <string>

class PrivateProfile {
public:
    explicit PrivateProfile(std::string fileName);

    const std::string& fileName() const { return fileName_; }
    bool exists() const;

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue = {}) const;
    std::int32_t readInteger(const std::string& section, const std::string& key,
                             std::int32_t defaultValue) const;
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Throws std::runtime_error naming the file when the write is refused.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
    void writeBool(const std::string& section, const std::string& key, bool value);

private:
    std::string fileName_;
};
