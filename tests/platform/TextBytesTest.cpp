/*
 * Checks how raw bytes become a QString, by FromWire alone and by AppendFromWire onto existing
 * text, and how ToBytes turns text back into UTF-8.
 */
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
