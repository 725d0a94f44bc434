#pragma once
// A server list entry: a host name or address, optionally followed by ":port".

#include <QString>
#include <optional>

struct ServerEntry {
    QString host;
    QString port; // empty: the default port
};

// Empty optional for text that cannot name a server.
std::optional<ServerEntry> ParseServerEntry(const QString& text);
