#pragma once
// The text side of private-profile files, without any file access: lookups in and edits of a whole
// INI text held in memory. Section and key names match ignoring (ASCII) letter case; every line an
// edit does not touch comes out byte for byte as it went in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ProfileText {

// Longest value a read returns, as GetPrivateProfileString gives it.
inline constexpr std::size_t MaxValueLength = 2047;

// The value of the first matching key in the sections of that name, surrounding blanks dropped and
// one pair of enclosing quotes (" or ') removed; empty optional when there is no such key.
std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key);
// Find's value as a read of the file returns it: cut to MaxValueLength.
std::optional<std::string> Read(std::string_view text, std::string_view section, std::string_view key);

// Key names of a section in file order, each once (its first spelling).
std::vector<std::string> Keys(std::string_view text, std::string_view section);
// Section names in file order, each once.
std::vector<std::string> Sections(std::string_view text);

// True when the names and value can be stored so that Find gives the value back: no line breaks,
// a key without '=' that does not start like a section or a comment, a section name without ']'.
bool Storable(std::string_view section, std::string_view key, std::string_view value);

// The text with the key set to value. A present key keeps its spelling and its line ending; a new
// key goes after the last line of its section, a new section at the end of the text. `newline` is
// used only when the text has no line ending of its own. Requires Storable(section, key, value).
std::string Set(std::string_view text, std::string_view section, std::string_view key, std::string_view value,
                std::string_view newline);
// The text without any line of that key in the sections of that name.
std::string RemoveKey(std::string_view text, std::string_view section, std::string_view key);
// The text without the sections of that name and their lines.
std::string RemoveSection(std::string_view text, std::string_view section);

// Signed decimal, or hexadecimal after "0x" or "$" (up to 32 bits, read as two's complement).
std::optional<std::int32_t> ParseInteger(std::string_view value);

} // namespace ProfileText
