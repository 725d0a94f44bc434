#pragma once
// Text crosses between bytes (protocol and settings code) and the widgets (QString) here. What we
// write and what we keep on disk is UTF-8; what other users send is shown as UTF-8 when it is valid
// UTF-8 and as Windows-1252 otherwise, which is what older Windows peers send.

#include <QString>
#include <string>
#include <string_view>

inline QString FromBytes(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Received text: UTF-8 when valid, else Windows-1252.
QString FromWire(std::string_view bytes);
// Received text inside a line of ours (the chat display, the log): each control character, which could
// end or change that line (or drive the terminal a log is read in), becomes U+FFFD.
QString PeerText(std::string_view bytes);
// The same, appended to out: a line built from several received parts then costs no string per part.
void AppendFromWire(QString& out, std::string_view bytes);

// What a received character is shown as. Control characters are shown as their pictures (U+2400 on:
// a bell as ␇, an escape as ␛, a NUL as ␀); bidirectional formatting characters, the byte-order mark
// and the C1 controls as U+FFFD: none of them may ring, hide text or turn the rest of a line around.
// Line breaks and tabs become blanks. Everything else is itself.
char16_t VisibleCharSlow(char16_t c);
inline char16_t VisibleChar(char16_t c)
{
    // Every character of every shown line is asked: most are printable ASCII.
    if (c >= 0x20 && c < 0x7F) return c;
    return VisibleCharSlow(c);
}
// The same for a run of characters, in place.
void MakeVisible(QChar* from, QChar* to);
QString VisibleText(QString text);
