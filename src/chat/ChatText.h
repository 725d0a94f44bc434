#pragma once
// The chat tab's text rules: nickname marks and how a long line is cut for sending.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
// The same, but a piece ends at the last blank before the limit when it has one (the blank itself is
// the break and goes), so words arrive whole; a word longer than a piece is cut at a character.
std::vector<std::string> SplitAtBlanks(std::string_view text, std::size_t room);
