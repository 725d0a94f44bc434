/*
 * Splits a typed or stored server entry into host and port, refusing the whole text when one part
 * does not fit. Characters are checked first, then the brackets and colons decide where the host
 * ends, and the port is checked last.
 */
#include "session/ServerEntry.h"

std::optional<ServerEntry> ParseServerEntry(const QString& text)
{
    const QString entry = text.trimmed();
    if (entry.isEmpty() || entry.startsWith(QLatin1Char('-'))) return std::nullopt;
    for (const QChar c : entry) {
        const bool allowed = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
                             c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char('[') ||
                             c == QLatin1Char(']');
        if (!allowed) return std::nullopt;
    }
    ServerEntry result;
    qsizetype colon = -1;
    if (entry.startsWith(QLatin1Char('['))) {
        const qsizetype close = entry.indexOf(QLatin1Char(']'));
        if (close < 0) return std::nullopt;
        // "[::1]:6667" gives the host "::1" without its brackets and leaves colon at the one
        // before 6667.
        result.host = entry.mid(1, close - 1);
        if (close + 1 < entry.size()) {
            if (entry[close + 1] != QLatin1Char(':')) return std::nullopt;
            colon = close + 1;
        }
    } else {
        colon = entry.indexOf(QLatin1Char(':'));
        if (colon >= 0 && entry.indexOf(QLatin1Char(':'), colon + 1) >= 0) {
            // With two or more colons no port can be told apart, so an IPv6 address needs brackets
            // to carry one.
            result.host = entry; // a bare IPv6 address
            colon = -1;
        } else {
            result.host = colon >= 0 ? entry.left(colon) : entry;
        }
        if (entry.contains(QLatin1Char('[')) || entry.contains(QLatin1Char(']'))) return std::nullopt;
    }
    if (colon >= 0) {
        bool ok = false;
        const int port = entry.mid(colon + 1).toInt(&ok);
        // A colon with nothing after it fails here too, as empty text is no number.
        if (!ok || port < 1 || port > 65535) return std::nullopt;
        result.port = QString::number(port);
    }
    if (result.host.isEmpty()) return std::nullopt;
    return result;
}
