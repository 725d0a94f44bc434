// The real boxes: plain text only, the window's caption, pipe-separated filters, which addresses may open.
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct SeenBox {
    Qt::TextFormat format = Qt::AutoText;
    QString caption;
    QString text;
};

// Closes the next modal box once it is open, noting what it showed.
SeenBox CloseNextBox(const std::function<void()>& open)
{
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->textFormat(), box->windowTitle(), box->text()};
        box->done(QMessageBox::Yes);
    });
    open();
    return seen;
}

TEST(QtDialogsBoxes, ShowTextAsPlainTextUnderTheWindowCaption)
{
    QMainWindow window;
    window.setWindowTitle("Kestrune - v0.2-beta4.");
    QtDialogs dialogs;
    const QString markup = "<b>File: x.wad</b> does not exist";
    const SeenBox error = CloseNextBox([&] { dialogs.error(&window, markup); });
    EXPECT_EQ(error.format, Qt::PlainText);
    EXPECT_EQ(error.caption, "Kestrune - v0.2-beta4.");
    EXPECT_EQ(error.text, markup);
    const SeenBox message = CloseNextBox([&] { dialogs.message(&window, markup); });
    EXPECT_EQ(message.format, Qt::PlainText);
    bool answer = false;
    const SeenBox question = CloseNextBox(
        [&] { answer = dialogs.askYesNo(&window, "Question", "<i>Join?</i>", Dialogs::Icon::Question); });
    EXPECT_EQ(question.format, Qt::PlainText);
    EXPECT_EQ(question.caption, "Question");
    EXPECT_TRUE(answer);
}

// The configuration dialogs start in folders the program does not create. A missing one must not turn
// into a proposed file name ("krc", "host_configs") that a quick OK would take.
TEST(QtDialogsFiles, AMissingStartFolderOpensItsParentWithNoNameProposed)
{
    QMainWindow window;
    QtDialogs dialogs;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString filter = "Kestrune Server Configuration (*.krc)|*.krc|All Files (*.*)|*.*";
    const std::function<void(const QString&)> opens[] = {
        [&](const QString& dir) { dialogs.openFile(&window, "Open", dir, filter); },
        [&](const QString& dir) { dialogs.saveFile(&window, "Save", dir, filter); },
    };
    for (const auto& open : opens) {
        for (const QString& start : {home.path() + "/krc", home.path()}) {
            QString folder, name = "unset";
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                folder = dialog->directory().absolutePath();
                if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) name = edit->text();
                dialog->reject();
            });
            open(start);
            EXPECT_EQ(folder, home.path()) << start.toStdString();
            EXPECT_EQ(name, "") << start.toStdString();
        }
    }
}

TEST(QtDialogsRules, PipeSeparatedFiltersBecomeQtFilters)
{
    EXPECT_EQ(QtDialogs::QtFilter("WAD Files (*.wad)|*.wad|All Files (*.*)|*.*"),
              "WAD Files (*.wad);;All Files (*.*)");
    EXPECT_EQ(QtDialogs::QtFilter("Kestrune Server Configuration (*.krc)|*.krc|All Files (*.*)|*.*"),
              "Kestrune Server Configuration (*.krc);;All Files (*.*)");
    EXPECT_EQ(QtDialogs::QtFilter("Text (*.txt)"), "Text (*.txt)");
}

TEST(QtDialogsRules, OnlyWebMailAndTheChangeLogOpen)
{
    struct Case {
        QUrl url;
        bool opens;
    };
    const Case cases[] = {
        {QUrl("https://kestrune.example.org/help/"), true},
        {QUrl("http://example.org"), true},
        {QUrl("mailto:alice@example.org"), true},
        {QUrl::fromLocalFile("/opt/kestrune/changelog.txt"), true},
        {QUrl::fromLocalFile("/usr/share/doc/kestrune/help.html"), true},
        {QUrl::fromLocalFile("/tmp/help.html.desktop"), false},
        {QUrl::fromLocalFile("/bin/sh"), false},
        {QUrl("file:///tmp/evil.desktop"), false},
        {QUrl("javascript:alert(1)"), false},
        {QUrl("http://"), false},
        {QUrl("ftp://example.org/x"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtDialogs::MayOpen(c.url), c.opens) << c.url.toString().toStdString();
    // What may not be opened is reported as not opened, so the caller can say so.
    QtDialogs dialogs;
    EXPECT_FALSE(dialogs.openUrl(QUrl::fromLocalFile("/bin/sh")));
}

} // namespace

namespace {

// The window manager draws the caption in the title bar beside an icon and three buttons, each about a
// line high, with some room between: a box only as wide as its short prompt cut "Download WAD file" off.
TEST(QtDialogsBoxes, InputBoxIsWideEnoughForItsCaption)
{
    for (const QString& caption :
         {QStringLiteral("Download WAD file"), QStringLiteral("Add User to Ignore List")}) {
        const auto box = QtDialogs::InputBox(nullptr, caption, QStringLiteral("Name:"), QString());
        box->show();
        QFont bold = box->font();
        bold.setBold(true);
        EXPECT_GE(box->width(),
                  QFontMetrics(bold).horizontalAdvance(caption) + 6 * QFontMetrics(bold).height())
            << caption.toStdString();
        EXPECT_EQ(box->windowTitle(), caption);
        EXPECT_EQ(box->labelText(), QStringLiteral("Name:"));
    }
}

} // namespace
