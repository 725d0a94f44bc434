#include "platform/TextBytes.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes map to the C1 controls, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString FromCp1252(std::string_view bytes)
{
    // The buffer starts uninitialized, so the loop must write every element: one UTF-16 unit per
    // byte, for example 0x80 becomes 0x20AC.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* p = out.data();
    for (unsigned char c : bytes)
        *p++ = QChar(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c));
    return out;
}

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

QString FromWire(std::string_view bytes)
{
    if (IsAscii(bytes)) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless makes a sequence cut off at the end an error instead of held-back state: "caf"
    // followed by 0xE9 fails here and is then read as Windows-1252. ConvertInitialBom keeps a
    // leading byte order mark as a character.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) return text;
    return FromCp1252(bytes);
}

void AppendFromWire(QString& out, std::string_view bytes)
{
    if (IsAscii(bytes))
        out.append(QLatin1StringView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    else
        out.append(FromWire(bytes));
}

char16_t VisibleCharSlow(char16_t c)
{
    constexpr char16_t replacement = 0xFFFD;
    if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r' ? u' ' : char16_t(0x2400 + c);
    if (c == 0x7F) return 0x2421;
    if (c < 0xA0) return replacement; // C1 controls, NEL among them
    if (c < 0x061C) return c;
    switch (c) {
    case 0x061C: // Arabic letter mark
    case 0x200E: // left-to-right and right-to-left marks
    case 0x200F:
    case 0xFEFF: // byte-order mark, zero-width no-break space
    case 0xFFFC: // the document's stand-in for an embedded object
        return replacement;
    case 0x2028: // line and paragraph separators, and the text document's frame marks
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1:
        return u' ';
    default:
        break;
    }
    // Embeddings and overrides (U+202A..U+202E), isolates (U+2066..U+2069), the deprecated format
    // characters after them, and the interlinear annotation marks.
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x206F) || (c >= 0xFFF9 && c <= 0xFFFB))
        return replacement;
    return c;
}

void MakeVisible(QChar* from, QChar* to)
{
    for (QChar* p = from; p != to; ++p) {
        const char16_t c = p->unicode(), shown = VisibleChar(c);
        if (shown != c) *p = QChar(shown);
    }
}

QString VisibleText(QString text)
{
    const auto needs = std::find_if(text.cbegin(), text.cend(),
                                    [](QChar c) { return VisibleChar(c.unicode()) != c.unicode(); });
    if (needs == text.cend()) return text; // no copy of a string that has nothing to hide
    QChar* p = text.data();
    MakeVisible(p, p + text.size());
    return text;
}

QString PeerText(std::string_view bytes)
{
    QString out = FromWire(bytes);
    for (QChar& c : out)
        if (c.unicode() < 32 || c.unicode() == 127) c = QChar(0xFFFD);
    return out;
}
