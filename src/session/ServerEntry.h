#pragma once
// A server list entry: a host name or address, optionally followed by ":port"; "irc://" in front says
// the same, "ircs://" asks for TLS (port 6697 unless one is given).

#include <QString>
#include <optional>

struct ServerEntry {
    QString host;
    QString port; // empty: the default port (6697 with TLS)
    bool tls = false;
};

inline constexpr int TlsDefaultPort = 6697;

// Empty optional for text that cannot name a server.
std::optional<ServerEntry> ParseServerEntry(const QString& text);
