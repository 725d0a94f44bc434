/*
 * Runs a table of texts through ParseServerEntry, each of which must give the expected host and
 * port or be refused as a whole.
 */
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
    };
    // An empty port means none was written. Ports run from 1 to 65535, so 0 and 70000 are refused.
    // An IPv6 address needs brackets to carry a port: "::1" is all host, "[::1]:6667" is both.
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
    };
    for (const Case& c : cases) {
        const auto entry = ParseServerEntry(QString::fromUtf8(c.text));
        ASSERT_EQ(entry.has_value(), c.ok) << c.text;
        if (entry) {
            EXPECT_EQ(entry->host, c.host) << c.text;
            EXPECT_EQ(entry->port, c.port) << c.text;
        }
    }
}

} // namespace
