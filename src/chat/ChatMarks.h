#pragma once
// What the chat display finds in received plain text: web addresses to make clickable, and lines that
// name the user. Nothing here reads markup: links are found in the characters as they arrived.

#include <QString>
#include <QUrl>
#include <optional>
#include <string_view>
#include <vector>

struct TLink {
    qsizetype start = 0;
    qsizetype length = 0;
    QUrl url;
};

// The http and https addresses in text, in order: each runs to the next blank, without the punctuation
// that ends a sentence or closes brackets opened before it. Any other scheme stays plain.
std::vector<TLink> FindLinks(const QString& text);
// False when text holds no "://", so FindLinks would find nothing: the cheap test every line gets.
bool MayHoldLink(QStringView text);

// True when text names nick as a word of its own, ignoring letter case: "bob," and "@bob" do, "bobby"
// does not.
bool NamesNick(QStringView text, QStringView nick);
inline bool NamesNick(const QString& text, const QString& nick)
{
    return NamesNick(QStringView(text), QStringView(nick));
}

// The display line for a server's "no such nick" reply (401), from the raw line; nothing for any
// other line.
std::optional<QString> NoSuchNickLine(std::string_view line);
