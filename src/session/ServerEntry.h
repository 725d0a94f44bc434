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
// What the server field's hint says about the entries it takes.
inline constexpr const char* ServerEntryForms =
    "host, host:port, or ircs://host:port for a secure (TLS) connection, port 6697 when none is given";

// Empty optional for text that cannot name a server.
std::optional<ServerEntry> ParseServerEntry(const QString& text);
