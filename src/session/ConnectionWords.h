#pragma once
// What the chat display says about a connection: why it ended, in a player's words, and whether a
// nickname can be sent to a server at all.

#include "irc/Vortex.h"

#include <optional>
#include <string>
#include <string_view>

// Why the connection to `where` ("host:port") ended; empty when the user ended it.
std::string ConnectionEndText(const TConnectionEnd& end, const std::string& where);

// What is wrong with a nickname, or nothing: servers refuse a nickname that does not start with a
// letter or one of [ ] \ ` _ ^ { | }, or that holds anything but those, digits and '-'.
std::optional<std::string> NicknameProblem(std::string_view nick);
// Whether a nickname can be sent at all: not empty and without control characters, which would end or
// cut the line. One a server may still refuse is worth trying: the refusal gives its reason and the
// backup nickname follows.
bool NicknameSendable(std::string_view nick);
// Longest nickname the fields take; servers cut or refuse longer ones (ngircd's default is 9).
inline constexpr std::size_t MaxNicknameLength = 16;
