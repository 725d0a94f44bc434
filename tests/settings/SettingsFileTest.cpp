// The bytes of Kestrune.ini as Save leaves them, against files kept beside this test: a first Save,
// and a Save over a file that holds lines of its own (comments, other spellings, CR LF, a section of
// the GetWAD library). Other copies of the program read and write the same file, so its bytes and the
// order of its keys stay as they are.
#include "support/TestCertificates.h"
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// A file beside this test, with the places that differ from run to run filled in.
std::string Expected(const char* name, const std::vector<std::pair<QString, QString>>& fill)
{
    QFile file(QStringLiteral(KESTRUNE_SOURCE_DIR "/tests/settings/files/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) return "<" + std::string(name) + " is missing>";
    QByteArray text = file.readAll();
    for (const auto& [mark, value] : fill)
        text.replace(mark.toUtf8(), value.toUtf8());
    return text.toStdString();
}

std::string Written(const TestWindow& t)
{
    QFile file(t.iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<no file>";
}

struct Saving : TestWindow {
    QString wads;
    std::vector<std::pair<QString, QString>> fill;

    explicit Saving(const QString& prepared = {})
    {
        if (!prepared.isEmpty()) writeIni(prepared);
        wads = subfolder("wads");
        open().show();
        fillSaveable();
        fill = {{"@DIR@", dir.path()},
                {"@EXE@", ui().edtChocDoomExe->text()},
                {"@SERVER@", QStringLiteral(KESTRUNE_DEFAULT_SERVER)},
                {"@WEBSITE@", QStringLiteral(KESTRUNE_WEBSITE_URL)}};
    }
    void save()
    {
        window->move(200, 100);
        window->resize(900, 700);
        QCoreApplication::processEvents();
        ui().btnSaveMainConfig->click();
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.asked().join('|').toStdString();
    }
};

TEST(SettingsFile, AFirstSaveWritesTheseBytes)
{
    Saving t;
    const QString ca = QString::fromStdString(TestCertificates::shared().caPath);
    t.fill.emplace_back("@CA@", ca);
    t.ui().edtLocation->setText("Leeds");
    t.ui().edtEmailAddr->setText("alice@example.org");
    t.ui().edtWebAddr->setText("example.org/alice");
    t.ui().edtAddInfo->setText("coop; \"nightmare\"");
    t.ui().edtQuitMsg->setText("see you");
    t.ui().edtAccount->setText("alice");
    t.ui().edtTlsCaFile->setText(ca);
    t.window->session().state().IgnoreList = {"bob", "carol smith"};
    t.dialogs.folders = {t.wads};
    t.ui().btnAddPWADPath->click();
    t.ui().cmbbxServer->setEditText("irc.example.net:6697");
    t.window->settings().cmbbxServerEntered();
    t.ui().chkFlashOnGame->setChecked(true);
    t.ui().chkMinToTray->setChecked(true);
    t.ui().chkDoom191demo->setChecked(true);
    t.ui().chkMapGamePort->setChecked(false);
    t.ui().chkAlertOnHighlight->setChecked(false);
    t.ui().edtChatLines->setValue(2500);
    t.dialogs.colours = {QColor(10, 20, 30)};
    t.ui().btnNickColour->click();
    t.dialogs.fonts = {std::pair{QFont("Courier", 14), QColor(0, 128, 0)}};
    t.ui().btnTextFont->click();
    t.save();
    EXPECT_EQ(Written(t), Expected("first-save.ini", t.fill));
}

TEST(SettingsFile, ASaveOverAFileKeepsItsOwnLines)
{
    Saving t(QStringLiteral("; kept by hand\r\n"
                            "[player_information]\r\n"
                            "nickname = old\r\n"
                            "Location=Hull\r\n"
                            "\r\n"
                            "[Main]\r\n"
                            "Future_Key=keep me\r\n"
                            "DISP_FONT_NAME=Courier\r\n"
                            "Server=0\r\n"
                            "[GetWAD]\r\n"
                            "Mirrors=a;b\r\n"
                            "[Main]\r\n"
                            "Chat_Lines=500\r\n"));
    t.ui().chkBeepOnGame->setChecked(true);
    t.save();
    EXPECT_EQ(Written(t), Expected("save-over-file.ini", t.fill));
}

} // namespace
