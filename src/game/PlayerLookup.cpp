/*
 * Builds the own profile from the configuration and turns address text from a profile into a URL
 * that may be opened, or into nothing. Both address functions trim the text, match it against
 * patterns and only then let QUrl parse it. An empty optional is the one sign of refusal, so
 * callers have to test it before opening anything.
 */
#include "game/PlayerLookup.h"

#include <QRegularExpression>

TPlayerInfo OwnPlayerInfoFrom(const TprogConfig& config)
{
    TPlayerInfo info;
    info.Nickname = config.Nickname;
    info.Location = config.Location;
    info.EmailAddr = config.Email;
    info.WebAddr = config.WebURL;
    info.OtherInfo = config.OtherInfo;
    return info;
}

std::optional<QUrl> WebAddressUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    static const QRegularExpression web(QStringLiteral("^https?://"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Any other scheme: "name:" that is not a host followed by a port number.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9]+(/|$))"));
    QString candidate = trimmed;
    if (!web.match(trimmed).hasMatch()) {
        if (scheme.match(trimmed).hasMatch()) return std::nullopt;
        candidate = QStringLiteral("http://") + trimmed;
    }
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    // Checks the scheme again as QUrl parsed it, so the result rests on the parsed URL and not on
    // the pattern alone.
    const QString s = url.scheme().toLower();
    if (s != QLatin1String("http") && s != QLatin1String("https")) return std::nullopt;
    return url;
}

std::optional<QUrl> MailAddressUrl(const QString& text)
{
    QString address = text.trimmed();
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) address = address.mid(7);
    // One mail box: a local part and a domain, nothing a mail program would read as headers, further
    // recipients or an attachment.
    static const QRegularExpression box(QStringLiteral("^[^\\s@?&#,;:<>\"'()\\[\\]\\\\/%]+@[A-Za-z0-9.-]+$"));
    if (!box.match(address).hasMatch()) return std::nullopt;
    // The pattern above bars white space from the local part but would let other control
    // characters through, such as 0x01.
    if (address.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")))) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}
