// Rules of the settings file that need no window.
#include "settings/SettingsRules.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks that SortedServerList orders entries regardless of letter case and keeps the first
// spelling of a repeated one: localhost, LOCALHOST, Alpha.net, alpha.NET become Alpha.net,
// localhost. A port makes a different entry, so b and b:6697 both stay.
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

} // namespace
