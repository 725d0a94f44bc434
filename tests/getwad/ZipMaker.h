#pragma once
// Builds the test archives, including the hostile entries no honest zip tool would write.

#include <QString>
#include <string>
#include <vector>

struct ZipEntry {
    enum Kind { File, Symlink, Hardlink, Directory };
    std::string path;
    std::string data; // the file's bytes, or the link's target
    Kind kind = File;
};

void WriteZip(const QString& file, const std::vector<ZipEntry>& entries);
// Entry names as stored, to prove a test archive really holds what the test claims.
std::vector<std::string> ListZip(const QString& file);
// A small valid-looking PWAD: the header, then filler.
std::string WadBytes(const std::string& filler, std::size_t size = 64);
