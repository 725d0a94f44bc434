#pragma once
// The reply to "USERHOST <own nick>" (numeric 302): the address invited players connect to, and our
// own "nick!user@host" as the server relays it, which sizes the invitations.

#include <optional>
#include <string>

// For a 302 line: the text after its first '@' to the end of the line. Nothing for any other line,
// for a reply without '@' (the server knows no such nickname) or with nothing after it.
std::optional<std::string> UserhostReplyAddress(const std::string& line);

// For a 302 line about `myNick` (letter case ignored): "nick!user@host". Empty otherwise.
std::string UserhostReplyPrefix(const std::string& line, const std::string& myNick);
