// getwad_setup: the dialog shows the stored settings, saves what OK accepts, and Cancel changes nothing.
#include "getwad/GetWadApi.h"
#include "getwad/GetWadHooks.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// googletest builds a new fixture object for each test, so the temporary folder and the settings
// file in it are never shared between tests. A test passes runSetup a callback that plays the
// user, then compares the returned number and the bytes on disk.
class SetupTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString ini() const { return tmp.filePath("Kestrune.ini"); }
    // Search address, size limit and idle timeout are left out on purpose of the file's content,
    // so the dialog has to fill them from its defaults. Nickname stands in a foreign section that
    // a save must keep.
    void SetUp() override
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\r\nNickname=alice\r\n[GetWAD]\r\nMirrors=https://one.example/idgames/\r\n");
    }
    // The callbacks capture locals of the test body by reference. A hook left installed after the
    // test would hold references to variables that no longer exist.
    void TearDown() override { getwad::SetTestHooks({}); }
    QByteArray file() const
    {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The hook has to be installed before getwad_setup is called. The encoded path is a temporary
    // that lives until that call returns. The tests expect nonzero after OK has saved and 0 after
    // a cancel.
    int runSetup(std::function<void(QDialog&)> answer)
    {
        getwad::TestHooks hooks;
        hooks.setup = std::move(answer);
        getwad::SetTestHooks(hooks);
        return getwad_setup(nullptr, 0, QFile::encodeName(ini()).constData(), "GetWAD");
    }
};

TEST_F(SetupTest, ShowsStoredValuesAndSavesWhatOkAccepts)
{
    QString shownMirrors, shownSearch;
    int shownCap = 0;
    const int saved = runSetup([&](QDialog& d) {
        shownMirrors = d.findChild<QPlainTextEdit*>("edtMirrors")->toPlainText();
        shownSearch = d.findChild<QLineEdit*>("edtSearchURL")->text();
        shownCap = d.findChild<QSpinBox*>("spnMaxSize")->value();
        d.findChild<QPlainTextEdit*>("edtMirrors")
            ->setPlainText("https://a.example/idgames/\nhttp://b.example/x/");
        d.findChild<QSpinBox*>("spnMaxSize")->setValue(64);
        d.findChild<QSpinBox*>("spnIdleTimeout")->setValue(9);
        d.findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_NE(saved, 0);
    EXPECT_EQ(shownMirrors, "https://one.example/idgames/");
    EXPECT_EQ(shownSearch, "https://www.doomworld.com/idgames/api/api.php");
    EXPECT_EQ(shownCap, 512);
    const QByteArray text = file();
    EXPECT_TRUE(text.contains("Mirrors=https://a.example/idgames/;http://b.example/x/"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Max_Size_MB=64"));
    EXPECT_TRUE(text.contains("Idle_Timeout=9"));
    EXPECT_TRUE(text.contains("Nickname=alice"));
}

TEST_F(SetupTest, CancelAndUnusableAddressesChangeNothing)
{
    const QByteArray before = file();
    EXPECT_EQ(runSetup([](QDialog& d) {
                  // The edit gives Cancel something to lose: if it saved after all, the file would
                  // differ from the bytes read before.
                  d.findChild<QSpinBox*>("spnMaxSize")->setValue(3);
                  d.findChild<QPushButton*>("btnCancel")->click();
              }),
              0);
    EXPECT_EQ(file(), before);

    QString problem;
    bool stayedOpen = false;
    EXPECT_EQ(runSetup([&](QDialog& d) {
                  d.findChild<QPlainTextEdit*>("edtMirrors")->setPlainText("file:///etc/");
                  d.findChild<QPushButton*>("btnOK")->click();
                  // Visibility and message are read inside the callback, while the dialog still
                  // exists. The refused OK leaves it open, so reject() is what ends this run, with
                  // result 0.
                  stayedOpen = d.isVisible();
                  problem = d.findChild<QLabel*>("lblProblem")->text();
                  d.reject();
              }),
              0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(problem, "\"file:///etc/\" is not an http or https address.");
    EXPECT_EQ(file(), before);
}

TEST_F(SetupTest, DefaultsButtonBringsBackThePublicList)
{
    QString mirrors;
    EXPECT_NE(runSetup([&](QDialog& d) {
                  d.findChild<QPlainTextEdit*>("edtMirrors")->setPlainText("https://gone.example/");
                  d.findChild<QPushButton*>("btnDefaults")->click();
                  mirrors = d.findChild<QPlainTextEdit*>("edtMirrors")->toPlainText();
                  d.findChild<QPushButton*>("btnOK")->click();
              }),
              0);
    EXPECT_TRUE(mirrors.startsWith("https://www.gamers.org/pub/idgames/\n")) << mirrors.toStdString();
    // Five line breaks separate six addresses, as long as the text does not end with a line break.
    EXPECT_EQ(mirrors.count('\n'), 5);
    EXPECT_TRUE(
        file().contains("Mirrors=https://www.gamers.org/pub/idgames/;https://youfailit.net/pub/idgames/;"));
}

} // namespace
