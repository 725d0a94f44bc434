// Rules of the settings file that need no window.
#include "settings/SettingsRules.h"

#include <QDir>
#include <QTemporaryDir>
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

TEST(ServerList, SortedIgnoringCaseWithEachHostOnce)
{
    struct Case {
        QStringList entries;
        QStringList sorted;
    };
    const Case cases[] = {
        {{}, {}},
        {{"localhost"}, {"localhost"}},
        {{"localhost", "Zeta.net", "alpha.net", "beta.net"},
         {"alpha.net", "beta.net", "localhost", "Zeta.net"}},
        {{"localhost", "LOCALHOST", "Alpha.net", "alpha.NET"}, {"Alpha.net", "localhost"}},
        {{"b:6697", "b", "a"}, {"a", "b", "b:6697"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortedServerList(c.entries), c.sorted) << c.entries.join(',').toStdString();
}

TEST(SettingsFolder, ProgramFolderWhenWritableElsePerUserFolder)
{
    QTemporaryDir program;
    const QString folder = program.path() + '/';
    EXPECT_EQ(SettingsFolderFor(folder), folder);
    EXPECT_TRUE(QDir(program.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // the probe is gone

    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString fallback = SettingsFolderFor("/proc/");
    EXPECT_TRUE(fallback.startsWith(home.path())) << fallback.toStdString();
    EXPECT_TRUE(fallback.endsWith('/'));
    EXPECT_TRUE(QDir(fallback).exists());
}

} // namespace
