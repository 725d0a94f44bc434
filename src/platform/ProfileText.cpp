/*
 * Finds, changes and removes INI entries in a text held in memory, without touching files. Each
 * call parses the text into lines that carry byte offsets, and the editing functions copy the
 * untouched stretches over byte for byte, so comments, blank lines and odd lines survive. Set and
 * Find are a pair: quotes that one adds the other takes off. Storable is to be asked before Set,
 * which does no checking itself. ParseInteger stands apart and works on a value already read.
 */
#include "platform/ProfileText.h"

#include "base/AsciiCase.h"

#include <unordered_set>

namespace ProfileText {
namespace {

// Other is a line with text but no '=': it is kept by edits and found by no lookup.
enum class Kind { Blank, Section, Comment, Key, Other };

// The views point into the parsed text, so a Line is good only as long as that text lives. Offsets
// are kept beside them so that edits can splice the original bytes.
struct Line {
    std::size_t begin = 0; // first byte of the line
    std::size_t end = 0;   // end of its content, before CR LF or LF
    std::size_t next = 0;  // first byte of the following line
    Kind kind = Kind::Blank;
    std::string_view name;   // section or key name
    std::string_view value;  // raw value of a key line
    bool inSection = false;  // key or other line below a header
    // Means something only when inSection is true; its 0 is otherwise no header.
    std::size_t section = 0; // index of that header line
};

bool isSpace(char c)
{
    // A line feed is missing here because parse has already split on it.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// The lines cover the text without gaps, each beginning where the one before has its next.
// RemoveKey and RemoveSection rely on this to rebuild the text by joining the lines they keep.
std::vector<Line> parse(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    bool inSection = false;
    std::size_t section = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const std::size_t lf = text.find('\n', pos);
        line.next = lf == std::string_view::npos ? text.size() : lf + 1;
        line.end = lf == std::string_view::npos ? text.size() : lf;
        // For "a=1\r\n" end moves from 4 to 3 while next is 5, so replacing up to end leaves the
        // line break as it was.
        if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
        const std::string_view content = trim(text.substr(line.begin, line.end - line.begin));
        if (content.empty()) {
            line.kind = Kind::Blank;
        } else if (content.front() == '[') {
            line.kind = Kind::Section;
            const std::size_t close = content.find(']');
            // A header without ']' takes the rest of the line as its name, and text after the
            // first ']' is ignored: "[abc" and "[abc] x" are both "abc".
            line.name = trim(content.substr(1, close == std::string_view::npos ? close : close - 1));
            inSection = true;
            // The header is pushed further down, so the current size is the index it will get.
            section = lines.size();
        } else if (content.front() == ';') {
            // Tested before '=', so "; a=1" is not taken for a key.
            line.kind = Kind::Comment;
        } else if (const std::size_t eq = content.find('='); eq != std::string_view::npos) {
            line.kind = Kind::Key;
            // The first '=' divides the line: "a=b=c" is key "a" with value "b=c".
            line.name = trim(content.substr(0, eq));
            line.value = trim(content.substr(eq + 1));
        } else {
            line.kind = Kind::Other;
        }
        if (line.kind != Kind::Section) {
            line.inSection = inSection;
            line.section = section;
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

bool keyOf(const std::vector<Line>& lines, const Line& line, std::string_view section, std::string_view key)
{
    // inSection has to be tested before lines[line.section] is looked at. Keys above the first
    // header therefore match no section, not even one with an empty name.
    return line.kind == Kind::Key && line.inSection && SameText(line.name, key) &&
           SameText(lines[line.section].name, section);
}

std::string_view lineEnding(std::string_view text, std::string_view fallback)
{
    // The first line break decides for the whole text, so added lines match it.
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) return fallback;
    return (lf > 0 && text[lf - 1] == '\r') ? std::string_view("\r\n") : std::string_view("\n");
}

// Quotes that reading removes again, so leading or trailing blanks and quotes survive the trip.
std::string encodeValue(std::string_view value)
{
    // A value already in quotes gets a second pair, because Find removes one: "x" in quotes is
    // stored in two pairs and read back with one. A single quote character alone needs none, as
    // Find strips only from two characters up.
    const bool wrap =
        !value.empty() && (isSpace(value.front()) || isSpace(value.back()) ||
                           (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()));
    if (!wrap) return std::string(value);
    return '"' + std::string(value) + '"';
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key)
{
    const std::vector<Line> lines = parse(text);
    for (const Line& line : lines) {
        // The first match wins when a key or a section occurs twice.
        if (!keyOf(lines, line, section, key)) continue;
        std::string_view value = line.value;
        if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> Read(std::string_view text, std::string_view section, std::string_view key)
{
    std::optional<std::string> value = Find(text, section, key);
    // The cut comes after the quotes are gone, so they do not count towards the length.
    if (value && value->size() > MaxValueLength) value->resize(MaxValueLength);
    return value;
}

std::vector<std::string> Keys(std::string_view text, std::string_view section)
{
    const std::vector<Line> lines = parse(text);
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    for (const Line& line : lines) {
        if (line.kind != Kind::Key || !line.inSection || !SameText(lines[line.section].name, section))
            continue;
        // Names are compared in lower case but returned as first spelled in the file.
        if (seen.insert(LowerCase(line.name)).second) keys.emplace_back(line.name);
    }
    return keys;
}

std::vector<std::string> Sections(std::string_view text)
{
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Line& line : parse(text)) {
        if (line.kind != Kind::Section) continue;
        if (seen.insert(LowerCase(line.name)).second) names.emplace_back(line.name);
    }
    return names;
}

// Refuses what parse would not read back the same: a line break would split the entry in two, and
// outer blanks are trimmed off names. Blanks around a value are allowed, since encodeValue
// protects them.
bool Storable(std::string_view section, std::string_view key, std::string_view value)
{
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    // parse ends a section name at the first ']'.
    if (trim(section) != section || section.find(']') != std::string_view::npos) return false;
    if (trim(key) != key || key.find('=') != std::string_view::npos) return false;
    // At the start of a line these would make the key a header or a comment.
    if (!key.empty() && (key.front() == '[' || key.front() == ';')) return false;
    return true;
}

// Tries three places in turn: the key's existing line, the end of an existing section, and a new
// section at the end of the text.
std::string Set(std::string_view text, std::string_view section, std::string_view key, std::string_view value,
                std::string_view newline)
{
    const std::vector<Line> lines = parse(text);
    const std::string encoded = encodeValue(value);

    for (const Line& line : lines) {
        if (!keyOf(lines, line, section, key)) continue;
        std::string out(text.substr(0, line.begin));
        // The name keeps the file's spelling, but blanks around it go: "  Name = old" set to "new"
        // becomes "Name=new". The line break follows from line.end on.
        out += line.name;
        out += '=';
        out += encoded;
        out += text.substr(line.end);
        return out;
    }

    const std::string_view eol = lineEnding(text, newline);
    std::string entry(key);
    entry += '=';
    entry += encoded;
    entry += eol;

    for (std::size_t h = 0; h < lines.size(); ++h) {
        if (lines[h].kind != Kind::Section || !SameText(lines[h].name, section)) continue;
        std::size_t last = h;
        for (std::size_t k = h + 1; k < lines.size() && lines[k].kind != Kind::Section; ++k) {
            // The entry goes after the last line that is not blank, so blank lines before the next
            // header stay there: y=2 added to "[a]", "x=1", "", "[b]" lands right below x=1. A
            // section with only its header gets the entry directly beneath.
            if (lines[k].kind != Kind::Blank) last = k;
        }
        const Line& after = lines[last];
        std::string out(text.substr(0, after.next));
        // A parsed line has at least one byte, so next - 1 stays within the text.
        if (text[after.next - 1] != '\n') out += eol; // the file ended without a line break
        out += entry;
        out += text.substr(after.next);
        return out;
    }

    std::string out(text);
    // Without this the header would be joined to an unfinished last line. An empty text gets no
    // leading blank line.
    if (!out.empty() && out.back() != '\n') out += eol;
    out += '[';
    out += section;
    out += ']';
    out += eol;
    out += entry;
    return out;
}

std::string RemoveKey(std::string_view text, std::string_view section, std::string_view key)
{
    const std::vector<Line> lines = parse(text);
    std::string out;
    out.reserve(text.size());
    for (const Line& line : lines) {
        // Every match goes, not just the first; otherwise a second line with the same key would
        // come to light as its value.
        if (!keyOf(lines, line, section, key)) out += text.substr(line.begin, line.next - line.begin);
    }
    return out;
}

std::string RemoveSection(std::string_view text, std::string_view section)
{
    const std::vector<Line> lines = parse(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const bool header = line.kind == Kind::Section && SameText(line.name, section);
        // Comments, blank lines and odd lines below the header go with it, and so do repeated
        // sections of the same name.
        const bool below =
            line.kind != Kind::Section && line.inSection && SameText(lines[line.section].name, section);
        if (!header && !below) out += text.substr(line.begin, line.next - line.begin);
    }
    return out;
}

std::optional<std::int32_t> ParseInteger(std::string_view value)
{
    bool negative = false;
    // One sign is taken; in "--5" the second '-' fails as a digit.
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    unsigned base = 10;
    // A bare "0x" stays decimal and fails at the 'x', and a bare "$" fails in the same way.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        base = 16;
        value.remove_prefix(2);
    } else if (value.size() > 1 && value[0] == '$') {
        base = 16;
        value.remove_prefix(1);
    }
    if (value.empty()) return std::nullopt;

    std::uint64_t magnitude = 0;
    for (char c : value) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so magnitude is at most 32 bits wide before the next
        // multiplication and the 64-bit value cannot overflow, however long the input.
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    }

    if (base == 16) {
        // Hex spells the 32 bits themselves: $FF000005 is a negative (system) colour.
        auto bits = static_cast<std::uint32_t>(magnitude);
        // Two's complement done on unsigned bits, where wrapping is defined: "-$1" gives
        // 0xFFFFFFFF, which is -1.
        if (negative) bits = ~bits + 1u;
        return static_cast<std::int32_t>(bits);
    }
    if (negative) {
        // The negative range reaches one further than the positive: "-2147483648" is accepted,
        // "2147483648" is not. Negating in 64 bits avoids an overflow at that limit.
        if (magnitude > 0x80000000ull) return std::nullopt;
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude > 0x7FFFFFFFull) return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

} // namespace ProfileText
