#pragma once
// Text at the chat tab's edge: what users type goes out as UTF-8; what arrives is shown as UTF-8 when
// it is valid UTF-8 and as Windows-1252 otherwise, which is what older Windows peers send.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

QString FromWire(std::string_view bytes);
std::string ToWire(const QString& text);

// Equal when only the letters A to Z differ in case.
bool AsciiSameText(std::string_view a, std::string_view b);

// A nickname list entry without its one leading '@' or '+'.
QString StripNickPrefix(const QString& entry);
std::string StripNickPrefix(const std::string& entry);

// The line length a server relays: prefix, command, target and text within 510 bytes plus CR LF.
inline constexpr std::size_t RelayLimit = 510;
// What a prefix ("nick!user@host") is taken to cost while the server has not shown us ours.
inline constexpr std::size_t UnknownPrefixBytes = 110;

// Bytes left for the text of "PRIVMSG target :text" relayed with a prefix of prefixBytes, after
// framingBytes of CTCP framing (9 for an action).
std::size_t RelayRoom(std::size_t prefixBytes, std::string_view target, std::size_t framingBytes);

// Cuts UTF-8 text into pieces of at most room bytes, never inside a character. Empty text gives one
// empty piece, so a caller always has something to send.
std::vector<std::string> SplitAtCharacters(std::string_view text, std::size_t room);
