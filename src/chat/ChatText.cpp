#include "chat/ChatText.h"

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

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

QString FromWire(std::string_view bytes)
{
    if (IsAscii(bytes)) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) return text;
    return FromCp1252(bytes);
}

std::string ToWire(const QString& text)
{
    return text.toUtf8().toStdString();
}

bool AsciiSameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

QString StripNickPrefix(const QString& entry)
{
    if (!entry.isEmpty() && (entry.front() == u'@' || entry.front() == u'+')) return entry.mid(1);
    return entry;
}

std::string StripNickPrefix(const std::string& entry)
{
    if (!entry.empty() && (entry.front() == '@' || entry.front() == '+')) return entry.substr(1);
    return entry;
}

std::size_t RelayRoom(std::size_t prefixBytes, std::string_view target, std::size_t framingBytes)
{
    // ":" prefix " PRIVMSG " target " :" text
    const std::size_t fixed = 1 + prefixBytes + 9 + target.size() + 2 + framingBytes;
    // A target so long that nothing fits still gets a few bytes: the server cuts, we do not loop.
    constexpr std::size_t least = 4;
    return fixed + least > RelayLimit ? least : RelayLimit - fixed;
}

std::vector<std::string> SplitAtCharacters(std::string_view text, std::size_t room)
{
    room = std::max<std::size_t>(room, 4); // one UTF-8 character always fits
    std::vector<std::string> pieces;
    while (text.size() > room) {
        std::size_t cut = room;
        // Back off continuation bytes (10xxxxxx) so the cut falls before a character's first byte.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        if (cut == 0) cut = room; // not UTF-8 after all: cut by bytes rather than stall
        pieces.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    pieces.emplace_back(text);
    return pieces;
}
