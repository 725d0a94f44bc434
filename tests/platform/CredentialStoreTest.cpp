// The account password in Windows' own credential store, through the program's secret store: what is
// written is read back whole, a key never written or removed is reported as missing, and two
// services stay apart.
#include "platform/QtSecretStore.h"
#include "support/WaitFor.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct Store {
    explicit Store(const QString& service) : store(service) {}
    SecretStore::Result wait(const std::function<void(SecretStore::Done)>& call)
    {
        std::optional<SecretStore::Result> answer;
        call([&answer](const SecretStore::Result& r) { answer = r; });
        EXPECT_TRUE(WaitFor([&] { return answer.has_value(); })) << "no answer from the store";
        return answer.value_or(SecretStore::Result{});
    }
    SecretStore::Result read(const QString& key)
    {
        return wait([&](SecretStore::Done d) { store.read(key, std::move(d)); });
    }
    SecretStore::Result write(const QString& key, const QString& secret)
    {
        return wait([&](SecretStore::Done d) { store.write(key, secret, std::move(d)); });
    }
    SecretStore::Result remove(const QString& key)
    {
        return wait([&](SecretStore::Done d) { store.remove(key, std::move(d)); });
    }
    QtSecretStore store;
};

using Outcome = SecretStore::Outcome;

TEST(CredentialStore, WritesReadsAndRemovesAPassword)
{
    // A key of this run's own: the store outlives the test.
    const QString key =
        QStringLiteral("irc.test/alice-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    Store kestrune(QStringLiteral("Kestrune-test"));
    Store other(QStringLiteral("Kestrune-other"));

    EXPECT_EQ(kestrune.read(key).outcome, Outcome::NotFound);
    const SecretStore::Result written = kestrune.write(key, QStringLiteral("s3cret pw \u00fcn\u00ef"));
    ASSERT_EQ(written.outcome, Outcome::Ok) << written.error.toStdString();

    const SecretStore::Result read = kestrune.read(key);
    ASSERT_EQ(read.outcome, Outcome::Ok) << read.error.toStdString();
    EXPECT_EQ(read.secret, QStringLiteral("s3cret pw \u00fcn\u00ef"));
    EXPECT_EQ(other.read(key).outcome, Outcome::NotFound);

    ASSERT_EQ(kestrune.remove(key).outcome, Outcome::Ok);
    EXPECT_EQ(kestrune.read(key).outcome, Outcome::NotFound);
}

} // namespace
