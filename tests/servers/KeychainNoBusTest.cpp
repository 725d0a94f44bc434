// With no session bus at all (no address, no display to start one from), QtKeychain fails at once
// with an error, instead of hanging or storing the password somewhere else.
#include "KeychainJobs.h"
#include "support/TestSecretService.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(KeychainNoBus, WriteAndReadFailClearly)
{
    TestSecretService::NoSessionBus noBus;
    const KeychainResult written = writePassword("Kestrune-test", "irc.test/alice", "pw");
    EXPECT_EQ(written.error, QKeychain::OtherError) << written.text.toStdString();
    EXPECT_TRUE(written.text.contains("D-Bus")) << written.text.toStdString();
    const KeychainResult read = readPassword("Kestrune-test", "irc.test/alice");
    EXPECT_NE(read.error, QKeychain::NoError);
    EXPECT_TRUE(read.password.isEmpty());
}
