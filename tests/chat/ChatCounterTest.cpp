// The chat tab in a main window, no server needed: the client list's selection limit and the "Total:"
// counter, the input line, the names of a names reply.
#include "support/TestWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

class CounterWindow : public ::testing::Test, protected TestWindow {
protected:
    CounterWindow()
    {
        open();
        window->show();
        clients = window->findChild<QListWidget*>("lstKRClients");
        counter = window->findChild<QLineEdit*>("edtMaxPlayers");
        for (int i = 0; i < 9; ++i)
            clients->addItem(QString("client%1").arg(i));
    }
    void click(int row)
    {
        QTest::mouseClick(clients->viewport(), Qt::LeftButton, {},
                          clients->visualItemRect(clients->item(row)).center());
    }
    bool blue() const { return counter->palette().color(QPalette::Text) == QColor(Qt::blue); }

    QListWidget* clients = nullptr;
    QLineEdit* counter = nullptr;
};

TEST_F(CounterWindow, TotalCountsTheUserBlueAtExactlyFourSevenAtMost)
{
    EXPECT_EQ(counter->text(), "1");
    EXPECT_FALSE(blue());
    const struct {
        int row;
        const char* total;
        bool blue;
    } steps[] = {{0, "2", false}, {1, "3", false}, {2, "4", true},  {3, "5", false}, {4, "6", false},
                 {5, "7", false}, {6, "8", false}, {7, "8", false}, {7, "8", false}, {0, "7", false}};
    for (const auto& s : steps) {
        click(s.row);
        EXPECT_EQ(counter->text(), s.total) << s.row;
        EXPECT_EQ(blue(), s.blue) << s.row;
    }
    EXPECT_FALSE(clients->item(7)->isSelected()); // the eighth stays unselected
    EXPECT_FALSE(clients->item(0)->isSelected()); // a second click on a selected one deselects it
    EXPECT_EQ(window->chat().SelectedClients(),
              (QStringList{"client1", "client2", "client3", "client4", "client5", "client6"}));
}

// Each press toggles the one entry pressed: no range by dragging, no select-all, and the counter and
// the limit follow a press whose button is let go elsewhere.
TEST_F(CounterWindow, OnlyAPressTogglesAndAlwaysCounts)
{
    const auto at = [&](int row) { return clients->visualItemRect(clients->item(row)).center(); };
    for (int row = 0; row < 6; ++row)
        click(row);
    ASSERT_EQ(counter->text(), "7");

    QTest::mousePress(clients->viewport(), Qt::LeftButton, {}, at(6));
    for (int row : {7, 8}) {
        QMouseEvent move(QEvent::MouseMove, at(row), clients->viewport()->mapToGlobal(at(row)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(clients->viewport(), &move);
    }
    QTest::mouseRelease(clients->viewport(), Qt::LeftButton, {}, at(8));
    EXPECT_EQ(counter->text(), "8");
    EXPECT_EQ(window->chat().SelectedClients().size(), 7);
    EXPECT_FALSE(clients->item(7)->isSelected());
    EXPECT_FALSE(clients->item(8)->isSelected());

    QTest::mousePress(clients->viewport(), Qt::LeftButton, {}, at(7)); // the eighth, let go elsewhere
    QTest::mouseRelease(clients->viewport(), Qt::LeftButton, {}, at(8));
    EXPECT_FALSE(clients->item(7)->isSelected());
    EXPECT_EQ(counter->text(), "8");

    click(0);
    ASSERT_EQ(counter->text(), "7");
    QTest::keyClick(clients, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->chat().SelectedClients().size(), 6);
    EXPECT_EQ(counter->text(), "7");
}

TEST_F(CounterWindow, InputLineKeepsItsSelectionWhenItLosesTheFocus)
{
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* input = window->findChild<QLineEdit*>("edtInput");
    input->setText("hello world");
    input->setFocus();
    QCoreApplication::processEvents();
    input->setSelection(6, 5);
    clients->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ASSERT_FALSE(input->hasFocus());
    EXPECT_EQ(input->selectedText(), "world");
}

TEST_F(CounterWindow, EachNameOfANamesReplyIsDecodedOnItsOwn)
{
    window->chat().sckIRCIRCNames("@jos\xC3\xA9,Andr\xE9,bob", "#Kestrune", false); // UTF-8 and Windows-1252
    window->chat().sckIRCIRCNames("End of /Names", "#Kestrune", true);
    auto* nicks = window->findChild<QListWidget*>("lstNicknames");
    QStringList entries;
    for (int i = 0; i < nicks->count(); ++i)
        entries << nicks->item(i)->text();
    EXPECT_EQ(entries, (QStringList{u"@jos\u00E9"_qs, u"Andr\u00E9"_qs, "bob"}));
}

TEST_F(CounterWindow, InputLineTakes255CharactersAndNothingWhileDisconnected)
{
    auto* input = window->findChild<QLineEdit*>("edtInput");
    input->setFocus();
    input->setText(QString(300, 'x'));
    EXPECT_EQ(input->text().size(), 255);
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier); // any Enter counts
    EXPECT_TRUE(input->text().isEmpty());
    window->chat().flushDisplay();
    EXPECT_TRUE(window->findChild<QPlainTextEdit*>("richedtDisplay")->document()->isEmpty());
    input->setText("/help");
    QTest::keyClick(input, Qt::Key_Enter);
    window->chat().flushDisplay();
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("richedtDisplay")->document()->blockCount(), 8);
    QTest::keyClick(input, Qt::Key_Return); // an empty field: nothing
    window->chat().flushDisplay();
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("richedtDisplay")->document()->blockCount(), 8);
}

} // namespace
