// The chat tab in a main window, no server needed: the client list's selection limit and the "Total:"
// counter, the input line, the names of a names reply.
#include "chat/ChatCommands.h"
#include "chat/ChatLog.h"
#include "support/TestWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
// What ends a line of the chat log on this system. The log test reads the file without
// QIODevice::Text, so Qt leaves the CR in and the expected text must carry it.
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

// Opens the main window with nine clients, client0 to client8, and keeps the client list and the
// counter at hand. Seven may be selected at once, so rows 0 to 6 can fill the limit, row 7 is the
// one too many and row 8 is a spare to drag to.
class CounterWindow : public ::testing::Test, protected TestWindow {
protected:
    CounterWindow()
    {
        open();
        window->show();
        clients = window->findChild<QListView*>("lstKRClients");
        counter = window->findChild<QLineEdit*>("edtMaxPlayers");
        QStringList names;
        for (int i = 0; i < 9; ++i)
            names << QString("client%1").arg(i);
        window->chat().clientList().assign(names);
        window->chat().flushDisplay();
    }
    // In coordinates of the viewport, which is why the mouse events go to viewport() and not to
    // the list itself.
    QRect rect(int row) const { return clients->visualRect(clients->model()->index(row, 0)); }
    bool isSelected(int row) const
    {
        return clients->selectionModel()->isSelected(clients->model()->index(row, 0));
    }
    void click(int row) { QTest::mouseClick(clients->viewport(), Qt::LeftButton, {}, rect(row).center()); }
    bool blue() const { return counter->palette().color(QPalette::Text) == QColor(Qt::blue); }

    QListView* clients = nullptr;
    QLineEdit* counter = nullptr;
};

// Walks a row of clicks through the counter, which is the selected clients plus the user: 1 with
// nobody selected, 4 and blue with three, 8 with seven. Two clicks on row 7 then change nothing,
// and a second click on row 0 brings 8 down to 7.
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
    EXPECT_FALSE(isSelected(7)); // the eighth stays unselected
    EXPECT_FALSE(isSelected(0)); // a second click on a selected one deselects it
    // A place is free again after row 0 was deselected, yet client7 is not in: a refused click is
    // not made up for later.
    EXPECT_EQ(window->chat().SelectedClients(),
              (QStringList{"client1", "client2", "client3", "client4", "client5", "client6"}));
}

// Each press toggles the one entry pressed: no range by dragging, no select-all, and the counter and
// the limit follow a press whose button is let go elsewhere.
TEST_F(CounterWindow, OnlyAPressTogglesAndAlwaysCounts)
{
    const auto at = [&](int row) { return rect(row).center(); };
    for (int row = 0; row < 6; ++row)
        click(row);
    ASSERT_EQ(counter->text(), "7");

    QTest::mousePress(clients->viewport(), Qt::LeftButton, {}, at(6));
    for (int row : {7, 8}) {
        // Built by hand as a move with the left button held: button is NoButton, as for any move,
        // and buttons names the left one. Without that the view would see mere hovering and the
        // drag would prove nothing.
        QMouseEvent move(QEvent::MouseMove, at(row), clients->viewport()->mapToGlobal(at(row)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(clients->viewport(), &move);
    }
    QTest::mouseRelease(clients->viewport(), Qt::LeftButton, {}, at(8));
    EXPECT_EQ(counter->text(), "8");
    EXPECT_EQ(window->chat().SelectedClients().size(), 7);
    EXPECT_FALSE(isSelected(7));
    EXPECT_FALSE(isSelected(8));

    QTest::mousePress(clients->viewport(), Qt::LeftButton, {}, at(7)); // the eighth, let go elsewhere
    QTest::mouseRelease(clients->viewport(), Qt::LeftButton, {}, at(8));
    EXPECT_FALSE(isSelected(7));
    EXPECT_EQ(counter->text(), "8");

    // Frees one place first, 8 down to 7, so that a Ctrl+A that selected one more would show in
    // the numbers; at the limit it could pass unseen.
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
    // A plain QLineEdit drops its selection when the focus leaves for a reason like this one, so
    // the kept "world" (5 characters from position 6) is the input line's own doing.
    clients->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ASSERT_FALSE(input->hasFocus());
    EXPECT_EQ(input->selectedText(), "world");
}

TEST_F(CounterWindow, EachNameOfANamesReplyIsDecodedOnItsOwn)
{
    // One reply, two encodings: C3 A9 is valid UTF-8, a lone E9 is not. Decoding the whole line
    // one way would spoil one of the two names. The false says that the list is not finished.
    window->chat().sckIRCIRCNames("@jos\xC3\xA9,Andr\xE9,bob", "#Kestrune", false); // UTF-8 and Windows-1252
    // Ends the list; its text must not turn up as an entry.
    window->chat().sckIRCIRCNames("End of /Names", "#Kestrune", true);
    window->chat().flushDisplay();
    const QStringList entries = Entries(*window->findChild<QListView*>("lstNicknames"));
    EXPECT_EQ(entries, (QStringList{u"@jos\u00E9"_qs, u"Andr\u00E9"_qs, "bob"}));
}

// A paste longer than the line takes is cut by the line; the note beside it says how much was left
// out, and near the limit how much room is left.
TEST_F(CounterWindow, TheInputLineSaysWhatDidNotFit)
{
    auto* input = window->findChild<QLineEdit*>("edtInput");
    auto* note = window->findChild<QLabel*>("lblInputRoom");
    input->setFocus();
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false behind
    // another tab, whatever the note does.
    EXPECT_TRUE(note->isHidden());
    QGuiApplication::clipboard()->setText(QString(400, 'p'));
    QTest::keySequence(input, QKeySequence::Paste);
    QApplication::processEvents();
    EXPECT_EQ(input->text(), QString(255, 'p'));
    EXPECT_FALSE(note->isHidden());
    // 400 pasted less the 255 that fit. The next key is counted alone, 1 and not 146, since the
    // note speaks of the last attempt.
    EXPECT_EQ(note->text(), "145 characters did not fit: the line holds 255");
    QTest::keyClick(input, Qt::Key_X);
    QApplication::processEvents();
    EXPECT_EQ(note->text(), "1 character did not fit: the line holds 255") << "a key on a full line, too";
    QTest::keyClick(input, Qt::Key_Backspace);
    EXPECT_EQ(note->text(), "1 left");
    input->clear();
    EXPECT_TRUE(note->isHidden());
}

TEST_F(CounterWindow, InputLineTakes255CharactersAndKeepsThemWhileDisconnected)
{
    auto* input = window->findChild<QLineEdit*>("edtInput");
    auto* display = window->findChild<QPlainTextEdit*>("richedtDisplay");
    input->setFocus();
    input->setText(QString(300, 'x'));
    EXPECT_EQ(input->text().size(), 255);
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier); // any Enter counts
    EXPECT_EQ(input->text(), QString(255, 'x')) << "nothing typed is lost while there is no connection";
    window->chat().flushDisplay();
    // An empty document has one block as well, so the text is checked too. endsWith leaves room
    // for what the display puts in front of the line.
    ASSERT_EQ(display->document()->blockCount(), 1);
    EXPECT_TRUE(
        display->document()->firstBlock().text().endsWith(QString::fromLatin1(NotConnectedLine.data())));
    QTest::keyClick(input, Qt::Key_Return);
    window->chat().flushDisplay();
    EXPECT_EQ(display->document()->blockCount(), 2) << "each Enter says it once";
    input->setText("/help");
    QTest::keyClick(input, Qt::Key_Enter);
    EXPECT_TRUE(input->text().isEmpty());
    window->chat().flushDisplay();
    // The two lines from before plus one block for each help line. Unlike chat text, the command
    // works without a connection and empties the field.
    const int afterHelp = 2 + static_cast<int>(HelpLines.size());
    EXPECT_EQ(display->document()->blockCount(), afterHelp);
    QTest::keyClick(input, Qt::Key_Return); // an empty field: nothing
    window->chat().flushDisplay();
    EXPECT_EQ(display->document()->blockCount(), afterHelp);
}

} // namespace

namespace {

// Opens the window with the chat tab in front and the focus in the input line, since a widget on a
// hidden tab cannot hold the focus these tests check. Of the three nicknames two begin with "bo",
// one of them behind an operator's @, and one with "ca".
class ChatKeys : public ::testing::Test, protected TestWindow {
protected:
    ChatKeys()
    {
        open();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        ui().pcMain->setCurrentWidget(ui().tabChat);
        window->chat().nicknameList().assign({"@bob", "bobby", "carol"});
        window->chat().flushDisplay();
        input = ui().edtInput;
        input->setFocus();
        QCoreApplication::processEvents();
    }
    QLineEdit* input = nullptr;
};

// At the start of the line a completed name gets ": " after it, further on it does not. The second
// Tab goes back to the typed "bo" and takes its next match, so "bob: " is replaced and not added
// to.
TEST_F(ChatKeys, TabCompletesAndCyclesEmptyLineTabMovesOn)
{
    input->setText("bo");
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_EQ(input->text(), "bob: ");
    EXPECT_TRUE(input->hasFocus());
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_EQ(input->text(), "bobby: ");
    input->setText("hi ca");
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_EQ(input->text(), "hi carol");
    input->setText("hi zz"); // no match: the focus moves on, the line stays
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_EQ(input->text(), "hi zz");
    EXPECT_FALSE(input->hasFocus());
    input->setFocus();
    input->clear();
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_FALSE(input->hasFocus());
}

TEST_F(ChatKeys, UpAndDownWalkWhatWasSent)
{
    // Commands fill the history because chat text would stay in the field without a connection.
    // Two Ups give /clear, then /help; two Downs pass /clear again and return to "half", the line
    // that was not sent.
    for (const char* line : {"/help", "/clear"}) {
        input->setText(line);
        QTest::keyClick(input, Qt::Key_Return);
    }
    input->setText("half");
    QTest::keyClick(input, Qt::Key_Up);
    EXPECT_EQ(input->text(), "/clear");
    QTest::keyClick(input, Qt::Key_Up);
    EXPECT_EQ(input->text(), "/help");
    QTest::keyClick(input, Qt::Key_Down);
    QTest::keyClick(input, Qt::Key_Down);
    EXPECT_EQ(input->text(), "half");
}

TEST_F(ChatKeys, CtrlFFindsInTheDisplayIgnoringCase)
{
    for (int i = 0; i < 3000; ++i)
        window->chat().AddDisplayLine(QStringLiteral("line %1").arg(i));
    window->chat().AddDisplayLine("Needle here");
    window->chat().AddDisplayLine("a needle again");
    window->chat().flushDisplay();
    QTest::keyClick(input, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(ui().pnlFind->isVisible());
    ASSERT_TRUE(ui().edtFind->hasFocus());
    QTest::keyClicks(ui().edtFind, "NEEDLE");
    QTest::keyClick(ui().edtFind, Qt::Key_Return);
    // textCursor() returns a copy, so both helpers ask for it anew at each call to see where the
    // last search went.
    const auto found = [&] { return ui().richedtDisplay->textCursor().selectedText(); };
    const auto block = [&] { return ui().richedtDisplay->textCursor().block().text(); };
    EXPECT_EQ(found(), "Needle");
    EXPECT_TRUE(block().endsWith("Needle here"));
    QTest::keyClick(ui().edtFind, Qt::Key_Return);
    EXPECT_TRUE(block().endsWith("a needle again"));
    QTest::keyClick(ui().edtFind, Qt::Key_Return); // round to the first again
    EXPECT_TRUE(block().endsWith("Needle here"));
    QTest::keyClick(ui().edtFind, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(block().endsWith("a needle again"));
    ui().edtFind->setText("haystack");
    ui().btnFindNext->click();
    EXPECT_EQ(ui().lblFindResult->text(), "Not found");
    QTest::keyClick(ui().edtFind, Qt::Key_Escape);
    EXPECT_FALSE(ui().pnlFind->isVisible());
    EXPECT_TRUE(input->hasFocus());
}

// A right-click acts on the entry under the pointer and changes no client's selection.
TEST_F(ChatKeys, RightClickActsOnTheEntryUnderThePointer)
{
    window->chat().clientList().assign({"amy", "ben", "cy"});
    window->chat().flushDisplay();
    QListView* nicks = ui().lstNicknames;
    QListView* clients = ui().lstKRClients;
    const auto rect = [](QListView* l, int row) { return l->visualRect(l->model()->index(row, 0)); };
    // Starts on another row, so that finding row 2 current proves the right-click moved it.
    nicks->setCurrentIndex(nicks->model()->index(0, 0));
    QTest::mousePress(nicks->viewport(), Qt::RightButton, {}, rect(nicks, 2).center());
    QTest::mouseRelease(nicks->viewport(), Qt::RightButton, {}, rect(nicks, 2).center());
    EXPECT_EQ(nicks->currentIndex().row(), 2);
    if (auto* menu = window->findChild<QMenu*>("pmNicknameList")) menu->hide();

    QTest::mouseClick(clients->viewport(), Qt::LeftButton, {}, rect(clients, 0).center());
    ASSERT_EQ(window->chat().SelectedClients(), QStringList{"amy"});
    QTest::mousePress(clients->viewport(), Qt::RightButton, {}, rect(clients, 1).center());
    QTest::mouseRelease(clients->viewport(), Qt::RightButton, {}, rect(clients, 1).center());
    // Two separate things: the current client is the one the right-click points at, the selected
    // ones are toggled by left clicks. Here ben is current while amy stays the one selected.
    EXPECT_EQ(window->chat().currentClient(), "ben");
    EXPECT_EQ(window->chat().SelectedClients(), QStringList{"amy"});
    if (auto* menu = window->findChild<QMenu*>("pmKRClientList")) menu->hide();
    QTest::mousePress(clients->viewport(), Qt::RightButton, {}, QPoint(5, clients->viewport()->height() - 3));
    EXPECT_EQ(window->chat().currentClient(), ""); // below the entries: nobody
}

// Lookup takes the nickname picked last in either list; picking in the nickname list changes nobody's
// invitation.
TEST_F(ChatKeys, TheEntryPickedLastInEitherListIsTheOneToLookUp)
{
    window->chat().clientList().assign({"amy", "ben"});
    window->chat().flushDisplay();
    QListView* nicks = ui().lstNicknames;
    QListView* clients = ui().lstKRClients;
    const auto click = [](QListView* l, int row) {
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                          l->visualRect(l->model()->index(row, 0)).center());
    };
    EXPECT_EQ(window->chat().pickedNick(), "") << "nothing picked yet";
    click(nicks, 0);
    EXPECT_EQ(window->chat().pickedNick(), "bob") << "without its mark";
    EXPECT_TRUE(window->chat().SelectedClients().isEmpty());
    click(clients, 1);
    EXPECT_EQ(window->chat().pickedNick(), "ben");
    click(nicks, 2);
    EXPECT_EQ(window->chat().pickedNick(), "carol");
    EXPECT_EQ(window->chat().SelectedClients(), QStringList{"ben"});
    // The keys move the pick in the list that has the focus.
    QTest::keyClick(nicks, Qt::Key_Up);
    EXPECT_EQ(window->chat().pickedNick(), "bobby");
    // A list with nothing picked gives way to the other.
    nicks->clearSelection();
    // ben is still selected in the client list, though the nickname list was used last.
    EXPECT_EQ(window->chat().pickedNick(), "ben");
}

TEST_F(ChatKeys, TheChatLogWritesTheLinesOfTheDayWhenOn)
{
    // This line must not reach the file: the pattern below is anchored at both ends and has room
    // for one line.
    window->chat().AddDisplayLine("before the log");
    ui().chkChatLog->setChecked(true);
    ASSERT_NE(window->chat().chatLog(), nullptr);
    window->chat().AddDisplayLine("<bob> into the log");
    window->chat().chatLog()->flush();
    QFile file(QDir(folder() + "logs").filePath(TChatLog::fileName(QDate::currentDate())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // A text file of the system: CR LF ends its lines on Windows.
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(QRegularExpression("^\\[[^\\]]+\\]: <bob> into the log" + QString(kLineEnd) + "$")
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    ui().chkChatLog->setChecked(false);
    // With the box unchecked there is no log object, so a pointer from chatLog() must not be kept
    // across that change.
    EXPECT_EQ(window->chat().chatLog(), nullptr);
}

} // namespace
