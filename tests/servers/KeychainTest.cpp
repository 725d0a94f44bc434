// QtKeychain against gnome-keyring on the test's own session bus: a password written is read back,
// a missing one is reported as missing, and another service's entry stays apart.
#include "KeychainJobs.h"
#include "support/TestSecretService.h"

#include <gtest/gtest.h>

TEST(Keychain, WritesReadsAndDeletesAPassword)
{
    TestSecretService secrets;
    const KeychainResult written = writePassword("Kestrune-test", "irc.test/alice", "s3cret pw ünï");
    ASSERT_EQ(written.error, QKeychain::NoError) << written.text.toStdString() << secrets.log();

    const KeychainResult read = readPassword("Kestrune-test", "irc.test/alice");
    ASSERT_EQ(read.error, QKeychain::NoError) << read.text.toStdString();
    EXPECT_EQ(read.password, "s3cret pw ünï");

    EXPECT_EQ(readPassword("Kestrune-other", "irc.test/alice").error, QKeychain::EntryNotFound);
    EXPECT_EQ(readPassword("Kestrune-test", "irc.test/bob").error, QKeychain::EntryNotFound);

    ASSERT_EQ(deletePassword("Kestrune-test", "irc.test/alice").error, QKeychain::NoError);
    EXPECT_EQ(readPassword("Kestrune-test", "irc.test/alice").error, QKeychain::EntryNotFound);
}
