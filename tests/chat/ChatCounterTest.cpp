// The client list's selection limit and the "Total:" counter in a main window, no server needed.
#include "ScriptedDialogs.h"
#include "app/Main.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

class CounterWindow : public ::testing::Test {
protected:
    CounterWindow()
    {
        deps.programFolder = home.path() + "/";
        deps.settingsFolder = home.path() + "/";
        deps.dialogs = &dialogs;
        window = std::make_unique<TfrmMain>(deps);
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

    QTemporaryDir home;
    ScriptedDialogs dialogs;
    TfrmMainDeps deps;
    std::unique_ptr<TfrmMain> window;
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
    EXPECT_EQ(window->SelectedClients(),
              (QStringList{"client1", "client2", "client3", "client4", "client5", "client6"}));
}

TEST_F(CounterWindow, InputLineTakes255CharactersAndNothingWhileDisconnected)
{
    auto* input = window->findChild<QLineEdit*>("edtInput");
    input->setFocus();
    input->setText(QString(300, 'x'));
    EXPECT_EQ(input->text().size(), 255);
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier); // any Enter counts
    EXPECT_TRUE(input->text().isEmpty());
    window->flushDisplay();
    EXPECT_TRUE(window->findChild<QPlainTextEdit*>("richedtDisplay")->document()->isEmpty());
    input->setText("/help");
    QTest::keyClick(input, Qt::Key_Enter);
    window->flushDisplay();
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("richedtDisplay")->document()->blockCount(), 8);
    QTest::keyClick(input, Qt::Key_Return); // an empty field: nothing
    window->flushDisplay();
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("richedtDisplay")->document()->blockCount(), 8);
}

} // namespace
