#pragma once
// The reply to "USERHOST <own nick> <players...>" (numeric 302): the address invited players connect
// to, and our own "nick!user@host" as the server relays it, which sizes the invitations.

#include <optional>
#include <string>
#include <vector>

struct UserhostEntry {
    std::string nick; // without the operator mark
    std::string user;
    std::string host;
    bool operator==(const UserhostEntry&) const = default;
};

// The entries of a 302 line (nick ['*'] '=' ('+' | '-') user '@' host, blank-separated); entries
// without '@' or without a host are left out. Nothing for any other line.
std::optional<std::vector<UserhostEntry>> UserhostReplyEntries(const std::string& line);

// For a 302 line: the host of its first entry. Nothing for any other line, or for a reply without
// an entry that names a host (the server knows no such nickname).
std::optional<std::string> UserhostReplyAddress(const std::string& line);

// For a 302 line that holds an entry about `myNick` (letter case ignored): "nick!user@host". Empty
// otherwise.
std::string UserhostReplyPrefix(const std::string& line, const std::string& myNick);

enum class AddressKind {
    Loopback, // this computer only
    Private,  // a local network's (RFC 1918, shared, link-local, unique local)
    Outside,  // anything else, host names included
};

AddressKind ClassifyAddress(const std::string& host);

// Whether a player the chat server sees at `playerHost` is outside our network: at an outside address
// other than ours (one behind our own router shows our address). An unknown host (empty) may be.
bool IsPlayerOutside(const std::string& playerHost, const std::string& ownHost);

struct AddressAdvice {
    std::optional<std::string> address; // what goes into the address field; nothing: leave it
    std::string note;                   // a line for the chat, or empty
};

// The address to give invited players. ownHost: this computer as the chat server sees it;
// playerHosts: the invited players as it sees them (may be empty: not known); routerAddress: the
// router's outside address when the port mapping learnt it, else empty; lanAddresses: this
// computer's own addresses on its networks.
AddressAdvice ChooseGameAddress(const std::string& ownHost, const std::vector<std::string>& playerHosts,
                                const std::string& routerAddress,
                                const std::vector<std::string>& lanAddresses);
