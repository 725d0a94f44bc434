#pragma once
// What the chat tab offers the other subsystems: who is in the lobby, whom the user picked, how the
// server shows us, and a line in the chat display. The host tab and the join handler see only this.

#include <QString>
#include <string>
#include <vector>

class LobbyRoster {
public:
    virtual ~LobbyRoster() = default;
    // "user@host" as the server relays our lines, from our own JOIN or WHO reply; empty while unknown.
    virtual std::string ownUserHost() const = 0;
    // The client list's selected entries, in list order (the players a host invites).
    virtual std::vector<std::string> selectedClients() const = 0;
    // The nickname list's entries with their '@' / '+' marks, in list order.
    virtual std::vector<std::string> nicknames() const = 0;
    // Where the chat server sees a client of the list: the host of its user@host, from its WHO reply;
    // empty while unknown.
    virtual std::string hostOf(const std::string& nick) const = 0;
    // The client list's current entry without its mark; empty when there is none.
    virtual std::string currentClient() const = 0;
    // The player to look up: the entry picked last in the nickname list (selected there) or in the
    // client list (its current entry), without its mark; the other list's when that one has none;
    // empty when neither has one.
    virtual std::string pickedNick() const = 0;
    // One time-stamped line at the end of the chat display.
    virtual void AddDisplayLine(const QString& Text) = 0;
};
