// The account password in a real Secret Service (gnome-keyring on the test's own session bus): Save
// puts it there and nowhere else, and a window started later logs in with it without asking.
#include "KeychainLobby.h"
#include "support/TestSecretService.h"

#include <gtest/gtest.h>

TEST(KeychainLobby, ASavedPasswordLogsInAtTheNextStartWithoutAsking)
{
    TestSecretService keyring;
    TestInspircd server(WithServices());
    const QString entry = QString("127.0.0.1:%1").arg(server.port());
    QtSecretStore store(QStringLiteral("Kestrune-test"));
    QString ini;
    {
        LobbyWindow first(entry, "alice2", WithStore(store));
        first.fillSaveable("alice2");
        first.ui().edtAccount->setText(TestInspircd::kAccount);
        first.ui().edtPassword->setText(TestInspircd::kPassword);
        first.ui().btnSaveMainConfig->click();
        // The store answers on the event loop; it was asked to keep the password under the account.
        bool stored = false;
        store.read(TLobbySession::SecretKeyFor(TestInspircd::kAccount), [&](const SecretStore::Result& r) {
            stored = r.outcome == SecretStore::Outcome::Ok && r.secret == TestInspircd::kPassword;
        });
        ASSERT_TRUE(WaitFor([&] { return stored; }, 10000)) << keyring.log();
        EXPECT_TRUE(first.dialogs.messages().isEmpty()) << first.dialogs.messages().join('|').toStdString();
        ini = first.iniText();
        EXPECT_FALSE(ini.contains(TestInspircd::kPassword)) << "never in Kestrune.ini";
        EXPECT_TRUE(ini.contains("Account_Name=alice"));
    }
    LobbyWindow later(entry, "alice2", WithStore(store));
    later.writeIni(ini);
    // A new window: the settings file read again, nothing of the password in memory.
    later.window.reset();
    later.open(WithStore(store));
    later.ui().cmbbxServer->clear();
    later.ui().cmbbxServer->addItem(entry);
    later.ui().cmbbxServer->setCurrentIndex(0);
    ASSERT_FALSE(later.session().hasAccountPassword());
    later.connect();
    ASSERT_TRUE(later.waitLobby(20000)) << later.dump().toStdString();
    EXPECT_TRUE(later.lines().contains("*** Logged in as alice.")) << later.dump().toStdString();
    EXPECT_TRUE(later.dialogs.asked().isEmpty()) << later.dialogs.asked().join('|').toStdString();
}
