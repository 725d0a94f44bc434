// The Configuration tab's connection settings through the window: nicknames a server would refuse are
// refused by Save with the reason, the account and the certificate file reach Kestrune.ini, the
// password goes to the secret store and never into the file, and a missing store is told.
#include "platform/PrivateProfile.h"
#include "support/TestCertificates.h"
#include "support/TestWindow.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the file on disk, not the window's settings. The fallback "<missing>" tells a key that was
// never written from one written empty.
QString Value(const TestWindow& t, const char* section, const char* key)
{
    PrivateProfile ini(t.iniPath().toStdString());
    return QString::fromStdString(ini.readString(section, key, "<missing>"));
}

// An open window whose fields already pass the checks of Save. A test then changes what it is
// about, so a message that appears comes from that change.
struct Configured : TestWindow {
    Configured()
    {
        open();
        fillSaveable();
    }
    void save()
    {
        ui().btnSaveMainConfig->click();
        // The wait runs the event loop, so the store's answer has arrived and its message, if
        // there is one, is shown before the test looks.
        QTest::qWait(20); // the secret store answers on the event loop
    }
};

TEST(AccountSettings, NicknamesAServerWouldRefuseAreRefusedBySaveWithTheReason)
{
    struct Case {
        const char* nick;
        const char* alt;
        const char* message;
        const char* focus;
    };
    // Each case breaks one rule: a digit in front, a blank inside, a comma inside. In the last the
    // nickname is good, so the check of the backup nickname is reached and the focus goes to its
    // field.
    const Case cases[] = {
        {"9lives", "alice_",
         "The nickname \"9lives\" cannot be used: it must start with a letter or one of [ ] \\ ` _ ^ { | }.",
         "edtNick"},
        {"two words", "alice_", "The nickname \"two words\" cannot be used: it holds a blank.", "edtNick"},
        {"alice", "alice,bob",
         "The backup nickname \"alice,bob\" cannot be used: it holds \",\"; only letters, digits, - and [ ] "
         "\\ ` "
         "_ ^ { | } are allowed.",
         "edtAltNick"},
    };
    for (const Case& c : cases) {
        Configured t;
        t.window->show();
        t.ui().edtNick->setText(c.nick);
        t.ui().edtAltNick->setText(c.alt);
        // Leaves the page with the nickname fields, so that the 0 expected below shows Save
        // turning back to it.
        t.ui().pcConfig->setCurrentIndex(3);
        t.save();
        ASSERT_EQ(t.dialogs.messages(), QStringList{c.message}) << c.nick;
        EXPECT_EQ(t.ui().pcConfig->currentIndex(), 0) << c.nick;
        ASSERT_NE(t.window->focusWidget(), nullptr);
        EXPECT_EQ(t.window->focusWidget()->objectName(), c.focus);
        // In the first two cases the backup nickname is fine but still not on disk, because Save
        // stopped at the nickname before it.
        EXPECT_NE(Value(t, "Player_Information", "Alt_Nick"), c.alt) << "refused before it is written";
    }
}

TEST(AccountSettings, AccountAndCertificatesAreSavedAndLoaded)
{
    Configured t;
    // A certificate file that really exists is needed, since Save reads it and refuses a path it
    // gets no certificate from.
    const QString pem = QString::fromStdString(TestCertificates::shared().caPath);
    t.ui().edtAccount->setText(" alice ");
    t.ui().edtTlsCaFile->setText(pem);
    t.save();
    EXPECT_TRUE(t.dialogs.messages().isEmpty()) << t.dialogs.messages().join('|').toStdString();
    EXPECT_EQ(Value(t, "Main", "Account_Name"), "alice") << "without the blanks around it";
    EXPECT_EQ(Value(t, "Main", "TLS_CA_File"), pem);
    EXPECT_EQ(t.window->session().settings().Connection.AccountName, "alice");

    // The second window has a folder of its own, so the text must be written there before open()
    // reads the settings.
    TestWindow reopened;
    reopened.writeIni(t.iniText());
    reopened.open();
    EXPECT_EQ(reopened.ui().edtAccount->text(), "alice");
    EXPECT_EQ(reopened.ui().edtTlsCaFile->text(), pem);
    EXPECT_EQ(reopened.window->session().settings().Connection.TlsCaFile, pem.toStdString());
}

TEST(AccountSettings, AFileWithoutCertificatesIsRefused)
{
    // A path that leads nowhere and a file with other contents must end alike: the same message,
    // the focus on the field, and no key written.
    for (const bool exists : {false, true}) {
        Configured t;
        t.window->show();
        // A file that is there but holds no certificate: the window's own settings file.
        const QString file = exists ? t.path("notes.txt") : t.path("missing.pem");
        if (exists) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a certificate\n");
        }
        t.ui().edtTlsCaFile->setText(file);
        t.save();
        EXPECT_EQ(t.dialogs.messages(),
                  QStringList{"No certificate could be read from " + file +
                              ": give a PEM file of certificates, or leave the field empty."});
        ASSERT_NE(t.window->focusWidget(), nullptr);
        EXPECT_EQ(t.window->focusWidget(), t.ui().edtTlsCaFile);
        EXPECT_EQ(Value(t, "Main", "TLS_CA_File"), "<missing>");
    }
}

TEST(AccountSettings, ThePasswordGoesToTheSecretStoreAndNeverIntoTheFile)
{
    Configured t;
    t.ui().edtAccount->setText("alice");
    t.ui().edtPassword->setText("s3cret pw");
    t.save();
    EXPECT_TRUE(t.dialogs.messages().isEmpty()) << t.dialogs.messages().join('|').toStdString();
    // The full list is compared, so a second write or a read during Save would fail here too.
    EXPECT_EQ(t.secrets.calls, QStringList{"write irc-account/alice"});
    EXPECT_EQ(t.secrets.secrets.value("irc-account/alice"), "s3cret pw");
    EXPECT_TRUE(t.ui().edtPassword->text().isEmpty()) << "the field keeps no copy";
    EXPECT_TRUE(t.window->session().hasAccountPassword());
    EXPECT_FALSE(t.iniText().contains("s3cret")) << "the password is in Kestrune.ini";

    // An empty field keeps the saved password; Session Save keeps a new one in memory only.
    t.save();
    // Still the one write of the first Save. The field was emptied by that Save, so an empty field
    // has to mean "unchanged" and not "delete the password".
    EXPECT_EQ(t.secrets.calls.size(), 1);
    t.ui().edtPassword->setText("other");
    t.ui().btnTSOConfig->click();
    QTest::qWait(20);
    // The store must keep the old password, since "other" was given for this session alone.
    EXPECT_EQ(t.secrets.calls.size(), 1);
    EXPECT_EQ(t.secrets.secrets.value("irc-account/alice"), "s3cret pw");
}

TEST(AccountSettings, WithoutASecretStoreTheUserIsToldAndNothingIsWritten)
{
    Configured t;
    // Makes the scripted store fail with the error text of a desktop where no secret service runs.
    t.secrets.running = false;
    t.ui().edtAccount->setText("alice");
    t.ui().edtPassword->setText("s3cret pw");
    t.save();
    ASSERT_EQ(t.dialogs.messages().size(), 1);
    EXPECT_TRUE(
        t.dialogs.messages()[0].startsWith("The password could not be saved in the desktop's secret store "
                                           "(The name org.freedesktop.secrets was not provided"))
        << t.dialogs.messages()[0].toStdString();
    EXPECT_FALSE(t.dialogs.messages()[0].contains("s3cret"));
    EXPECT_FALSE(t.iniText().contains("s3cret"));
    // The failed write does not take the password from the session: it can still log in, though
    // the next start will have to ask.
    EXPECT_TRUE(t.window->session().hasAccountPassword()) << "used until the program ends";
}

TEST(AccountSettings, AnotherAccountForgetsThePasswordOfTheFirst)
{
    Configured t;
    t.ui().edtAccount->setText("alice");
    t.ui().edtPassword->setText("pw");
    t.save();
    ASSERT_TRUE(t.window->session().hasAccountPassword());
    // The password field is empty after the first Save, so bob comes without a password. Had the
    // session kept the old one, it would offer alice's password for bob's account.
    t.ui().edtAccount->setText("bob");
    t.save();
    EXPECT_FALSE(t.window->session().hasAccountPassword());
}

TEST(AccountSettings, TheServerFieldsHintNamesTheEntriesItTakes)
{
    TestWindow t;
    t.open();
    EXPECT_TRUE(t.ui().cmbbxServer->toolTip().contains("ircs://host:port"))
        << t.ui().cmbbxServer->toolTip().toStdString();
}
} // namespace
