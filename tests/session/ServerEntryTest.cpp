#include "session/ServerEntry.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerEntry, HostAndOptionalPort)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        const char* port;
        bool tls = false;
    };
    const Case cases[] = {
        {"localhost", true, "localhost", ""},
        {" irc.example.net:6697 ", true, "irc.example.net", "6697"},
        {"127.0.0.1:6667", true, "127.0.0.1", "6667"},
        {"[::1]:6667", true, "::1", "6667"},
        {"::1", true, "::1", ""},
        {"host:0", false, "", ""},
        {"host:70000", false, "", ""},
        {"host:", false, "", ""},
        {"-exec", false, "", ""},
        {"two words", false, "", ""},
        {"semi;colon", false, "", ""},
        {"", false, "", ""},
        {"[::1", false, "", ""},
        {"ircs://irc.libera.chat", true, "irc.libera.chat", "", true},
        {"IRCS://irc.libera.chat:7000/", true, "irc.libera.chat", "7000", true},
        {"irc://irc.libera.chat:6667", true, "irc.libera.chat", "6667", false},
        {"ircs://[::1]:6697", true, "::1", "6697", true},
        {"ircs://", false, "", ""},
        {"ircs://host/path", false, "", ""},
        {"https://irc.example.net", false, "", ""},
        {"ircs:irc.example.net", false, "", ""},
    };
    for (const Case& c : cases) {
        const auto entry = ParseServerEntry(QString::fromUtf8(c.text));
        ASSERT_EQ(entry.has_value(), c.ok) << c.text;
        if (entry) {
            EXPECT_EQ(entry->host, c.host) << c.text;
            EXPECT_EQ(entry->port, c.port) << c.text;
            EXPECT_EQ(entry->tls, c.tls) << c.text;
        }
    }
}

} // namespace
