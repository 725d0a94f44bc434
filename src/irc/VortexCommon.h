#pragma once
// Small text functions of the IRC component. Text is bytes; nothing here allocates more than its result.

#include "base/AsciiCase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char CtcpMarker = '\x01';

// Drops leading and trailing bytes up to and including the space (CR, LF and the CTCP marker among them).
std::string_view TrimIrc(std::string_view text);
std::string TrimIrcCopy(std::string_view text);

// Prefix splitters for "nick!user@host"; each trims the prefix first.
std::string NickOfPrefix(std::string_view prefix);
std::string IdentOfPrefix(std::string_view prefix);
std::string HostOfPrefix(std::string_view prefix);
std::string UserHostOfPrefix(std::string_view prefix);

// A 32-bit signed decimal integer, optional sign; an empty text is no number.
bool IsNumber(std::string_view text);
std::optional<std::int32_t> ToInt32(std::string_view text);
std::optional<std::int64_t> ToInt64(std::string_view text);

// Removes bold, underline, reverse, plain and colour codes (with their colour numbers).
std::string StripColors(std::string_view text);
// Whether the text holds any of those codes; most lines hold none, and this is the cheap test first.
bool HasFormatting(std::string_view text);

// The lowest 32 bits of a decimal number as a dotted address; empty when the text is no number.
std::optional<std::string> LongIPToDotted(std::string_view text);

// The text before the first space of list (all of it when there is none); list loses it and the space.
std::string NextWord(std::string& list);

// The user name of the registration, from the nickname: what every server family takes. ircu is the
// strictest: letters, digits and at most two of '-', '_', '.', none of them first, last or doubled, at
// most two groups of digits, a letter somewhere, all within the 9 characters it keeps after its '~'.
// So lower-case letters, digits, '-' and '_' of the nickname, fitted to those rules; "kestrune" when
// nothing usable is left.
std::string UserNameFromNick(std::string_view nick);

// What goes on the wire as one line: the text before the first CR, LF or NUL, at most maxBytes long and
// cut at a UTF-8 character boundary. Servers close the connection of a client that sends longer lines.
std::string_view OneWireLine(std::string_view text, std::size_t maxBytes = 510);
