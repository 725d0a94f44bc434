#include "chat/ChatMarks.h"

#include "platform/TextBytes.h"

#include <algorithm>

namespace {

bool EndsAddress(QChar c)
{
    // Blanks end it, and so do the characters an address never holds unquoted.
    return c.isSpace() || c == u'<' || c == u'>' || c == u'"' || c.unicode() < 0x20 || c == QChar(0x7F);
}

bool IsNickCharacter(QChar c)
{
    // Letters, digits and the specials a nickname may hold ("[]\`_^{|}-").
    return c.isLetterOrNumber() || QStringView(u"[]\\`_^{|}-").contains(c);
}

} // namespace

bool MayHoldLink(QStringView text)
{
    // Most lines hold no '/' at all, and a search for one character is the fastest there is.
    for (qsizetype at = text.indexOf(u'/'); at >= 0; at = text.indexOf(u'/', at + 1))
        if (at > 0 && text[at - 1] == u':' && at + 1 < text.size() && text[at + 1] == u'/') return true;
    return false;
}

std::vector<TLink> FindLinks(const QString& text)
{
    std::vector<TLink> links;
    // Most lines hold no address; the search for the scheme ignoring case costs far more.
    if (!MayHoldLink(text)) return links;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype http = text.indexOf(QLatin1String("http"), from, Qt::CaseInsensitive);
        if (http < 0) break;
        qsizetype schemeEnd = -1;
        if (text.mid(http, 7).compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0)
            schemeEnd = http + 7;
        else if (text.mid(http, 8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0)
            schemeEnd = http + 8;
        // "xhttp://" is some other word; the scheme must start one.
        if (schemeEnd < 0 || (http > 0 && text[http - 1].isLetterOrNumber())) {
            from = http + 4;
            continue;
        }
        qsizetype end = schemeEnd;
        while (end < text.size() && !EndsAddress(text[end]))
            ++end;
        // Sentence punctuation and closing brackets that were not opened inside the address stay out.
        while (end > schemeEnd) {
            const QChar last = text[end - 1];
            if (QStringView(u".,;:!?'*").contains(last)) {
                --end;
                continue;
            }
            const QStringView pairs = u"()[]{}";
            const qsizetype closing = pairs.indexOf(last);
            if (closing >= 0 && closing % 2 == 1) {
                const QStringView inside = QStringView(text).mid(schemeEnd, end - schemeEnd);
                if (inside.count(pairs[closing - 1]) < inside.count(last)) {
                    --end;
                    continue;
                }
            }
            break;
        }
        const QUrl url(text.mid(http, end - http), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (end > schemeEnd && url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            links.push_back({http, end - http, url});
        from = std::max(end, schemeEnd);
    }
    return links;
}

bool NamesNick(QStringView text, QStringView nick)
{
    if (nick.isEmpty() || text.size() < nick.size()) return false;
    // Every channel line is asked: candidates are found by the first character in either case in one
    // walk over the text, and only those are compared ignoring case.
    const QChar lower = nick.front().toLower(), upper = nick.front().toUpper();
    const QChar* chars = text.data();
    const qsizetype last = text.size() - nick.size();
    for (qsizetype at = 0; at <= last; ++at) {
        if (chars[at] != lower && chars[at] != upper) continue;
        const qsizetype end = at + nick.size();
        if (text.sliced(at, nick.size()).compare(nick, Qt::CaseInsensitive) == 0 &&
            (at == 0 || !IsNickCharacter(chars[at - 1])) &&
            (end == text.size() || !IsNickCharacter(chars[end])))
            return true;
    }
    return false;
}

std::optional<QString> NoSuchNickLine(std::string_view line)
{
    // ":server 401 me target :No such nick/channel"
    if (line.empty() || line.front() != ':') return std::nullopt;
    const auto space = line.find(' ');
    if (space == std::string_view::npos || line.substr(space + 1, 4) != "401 ") return std::nullopt;
    std::string_view rest = line.substr(space + 5);
    const auto me = rest.find(' ');
    if (me == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(me + 1);
    const auto targetEnd = rest.find(' ');
    const std::string_view target = rest.substr(0, targetEnd);
    if (target.empty()) return std::nullopt;
    std::string_view reason;
    if (targetEnd != std::string_view::npos) {
        reason = rest.substr(targetEnd + 1);
        if (!reason.empty() && reason.front() == ':') reason.remove_prefix(1);
    }
    if (reason.empty()) reason = "No such nick/channel";
    return QStringLiteral("*** ") + FromWire(target) + QStringLiteral(": ") + FromWire(reason);
}
