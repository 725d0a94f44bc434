#include "platform/TextBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

TEST(FromWire, Utf8WhenValidElseWindows1252)
{
    struct Case {
        std::string bytes;
        QString shown;
    };
    const Case cases[] = {
        {"plain", u"plain"_qs},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"café €"_qs},
        {"caf\xE9 \x80 \x93\x96", u"café € “–"_qs}, // Windows-1252 bytes
        {"\xC3\xA9 then \xE9", u"Ã© then é"_qs},    // mixed: not valid UTF-8 as a whole
        {"\xED\xA0\x80", u"í\u00A0\u20AC"_qs},      // an encoded surrogate is not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromWire(c.bytes), c.shown) << c.bytes;
        // The line already holds a non-ASCII character, so an append that replaced or re-decoded
        // the earlier text would show.
        QString line = u"<é> "_qs;
        AppendFromWire(line, c.bytes);
        EXPECT_EQ(line, u"<é> "_qs + c.shown) << c.bytes;
    }
    EXPECT_EQ(ToBytes(u"café €"_qs), "caf\xC3\xA9 \xE2\x82\xAC");
}

// Received text must not ring the bell, start an escape sequence in a log viewer, end the text early,
// hide words or turn the rest of a line around: each such character becomes a mark the reader sees.
TEST(VisibleText, HiddenAndControlCharactersBecomeVisibleMarks)
{
    struct Case {
        const char* name;
        QString in, shown;
    };
    const Case cases[] = {
        {"escape", u"\x1b[31mred"_qs, u"\u241b[31mred"_qs},
        {"bell", u"ding\a"_qs, u"ding\u2407"_qs},
        {"nul", QStringView(u"a\0b", 3).toString(), u"a\u2400b"_qs},
        {"delete", u"x\x7f"_qs, u"x\u2421"_qs},
        {"backspace", u"ab\b\bxy"_qs, u"ab\u2408\u2408xy"_qs},
        {"right-to-left override", u"file\u202Etxt.exe"_qs, u"file\uFFFDtxt.exe"_qs},
        {"left-to-right embedding, pop", u"\u202Aa\u202C"_qs, u"\uFFFDa\uFFFD"_qs},
        {"isolates", u"\u2066a\u2067b\u2068c\u2069"_qs, u"\uFFFDa\uFFFDb\uFFFDc\uFFFD"_qs},
        {"marks", u"\u200Ea\u200F\u061C"_qs, u"\uFFFDa\uFFFD\uFFFD"_qs},
        {"byte-order mark", u"\uFEFFhi"_qs, u"\uFFFDhi"_qs},
        {"C1 control (next line)", u"a\u0085b\u009b"_qs, u"a\uFFFDb\uFFFD"_qs},
        {"object stand-in, annotation", u"\uFFFC\uFFF9"_qs, u"\uFFFD\uFFFD"_qs},
        {"line breaks and tab are blanks", u"a\nb\rc\td\u2028e\u2029f\uFDD0g\uFDD1"_qs, u"a b c d e f g "_qs},
        // What must stay: accents, symbols, other scripts, emoji (a surrogate pair, with a joiner).
        {"ordinary text", u"café € ש \U0001F468\u200D\U0001F467 ␛"_qs,
         u"café € ש \U0001F468\u200D\U0001F467 ␛"_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VisibleText(c.in), c.shown) << c.name;
        for (qsizetype i = 0; i < c.in.size(); ++i)
            EXPECT_EQ(VisibleChar(c.in[i].unicode()), c.shown[i].unicode()) << c.name << " at " << i;
    }
}
