// With no secret store at all (no session bus, no display to start one from): Save says the password
// was not kept and writes it nowhere, and Connect asks for it, saying why, and logs in with it.
#include "KeychainLobby.h"
#include "support/TestSecretService.h"

#include <gtest/gtest.h>

// Carries one account through two windows whose store has no session bus behind it. The first
// window's Save is checked for its message, and its ini text is the one thing handed on. The
// second window reads that text when it opens, so it knows the account but has no password, and
// its connect must use the queued answer. noBus is declared first, so it is in force before the
// store is made and until the store is gone.
TEST(KeychainLobbyNoBus, ThePasswordIsAskedForAtConnectAndTheUserToldWhy)
{
    TestSecretService::NoSessionBus noBus;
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
        ASSERT_TRUE(WaitFor([&] { return !first.dialogs.messages().isEmpty(); }, 10000));
        const QString told = first.dialogs.messages().front();
        EXPECT_TRUE(told.startsWith("The password could not be saved in the desktop's secret store ("))
            << told.toStdString();
        EXPECT_TRUE(told.contains("D-Bus")) << told.toStdString();
        EXPECT_FALSE(told.contains(TestInspircd::kPassword));
        ini = first.iniText();
        EXPECT_FALSE(ini.contains(TestInspircd::kPassword));
    }
    LobbyWindow later(entry, "alice2", WithStore(store));
    // The constructor has already opened a window, and that one read its settings before this text
    // was written. It is closed first, so that open() loads the handed-on file.
    later.window.reset();
    later.writeIni(ini);
    later.open(WithStore(store));
    later.ui().cmbbxServer->clear();
    later.ui().cmbbxServer->addItem(entry);
    later.ui().cmbbxServer->setCurrentIndex(0);
    // The answer must be queued before connect(), because the password box takes it from here.
    later.dialogs.inputs.push_back(QString(TestInspircd::kPassword));
    later.connect();
    ASSERT_TRUE(later.waitLobby(20000)) << later.dump().toStdString();
    ASSERT_EQ(later.dialogs.shown.size(), 1u);
    EXPECT_EQ(later.dialogs.shown[0].kind, ShownBox::Input);
    EXPECT_TRUE(later.dialogs.shown[0].text.startsWith("No secret store is running ("))
        << later.dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(later.dialogs.shown[0].text.contains("Password for the account alice"));
    EXPECT_TRUE(later.lines().contains("*** Logged in as alice.")) << later.dump().toStdString();
}
