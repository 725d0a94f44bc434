#pragma once
// One received IRC line cut into its parts once: prefix, command, parameters, trailing. Every part is a
// view into the text given to parse(), which must outlive the record; nothing is copied or allocated.
//
//     :alice!~a@h PRIVMSG #room :hi there      prefix alice!~a@h, command PRIVMSG,
//                                              params {#room, hi there}, the last one the trailing
//
// Blanks (0x20) separate the parts, and a run of them counts as one. A parameter that begins with ':'
// is the trailing one and takes the rest of the line, blanks and colons included. After 14 middle
// parameters the rest of the line is the trailing one too, colon or not, so a line never holds more
// than 15 parameters however many blanks it has. Other bytes, CR, LF and NUL inside the line among them,
// are data.

#include <array>
#include <cstddef>
#include <string_view>

class IrcLine {
public:
    static constexpr std::size_t MaxParams = 15;

    IrcLine() = default;
    explicit IrcLine(std::string_view text) { parse(text); }

    // Leading and trailing bytes up to and including the blank go first (the line end among them).
    void parse(std::string_view text);

    // The line as parsed: without its line end and outer blanks.
    std::string_view raw() const { return raw_; }
    // Without its ':'; empty when the line has none.
    std::string_view prefix() const { return prefix_; }
    // The first word after the prefix; empty for a line that is only a prefix.
    std::string_view command() const { return command_; }

    std::size_t paramCount() const { return count_; }
    // The i-th parameter (the trailing one without its ':'); empty past the end.
    std::string_view param(std::size_t i) const { return i < count_ ? params_[i] : std::string_view{}; }
    // Whether the last parameter is the trailing one, which may be empty ("PRIVMSG bob :").
    bool hasTrailing() const { return hasTrailing_; }
    // The parameters before the trailing one.
    std::size_t middleCount() const { return count_ - (hasTrailing_ ? 1 : 0); }
    std::string_view trailing() const { return hasTrailing_ ? params_[count_ - 1] : std::string_view{}; }

    // The line from the i-th parameter to its end as it stands: a trailing parameter with its ':', and
    // the blanks between later parameters kept. Empty past the last parameter.
    std::string_view restFrom(std::size_t i) const;

private:
    std::string_view raw_, prefix_, command_;
    std::array<std::string_view, MaxParams> params_{};
    std::size_t count_ = 0;
    bool hasTrailing_ = false;
    bool trailingColon_ = false; // the trailing parameter was opened by ':' (not the 15th without one)
};
