// The chat tab's widget parts on their own: the list store with its hash, the batching display and
// the ignore list dialog.
#include "VectorNickStore.h"
#include "chat/ChatDisplay.h"
#include "chat/IgnoreDialog.h"
#include "chat/ListWidgetStore.h"
#include "support/ListEntries.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTime>
#include <gtest/gtest.h>

namespace {

TEST(ListWidgetStore, FollowsTheRulesLikeAPlainList)
{
    QListWidget widget;
    widget.setSortingEnabled(true); // as designed; the store takes sorting over
    TListWidgetStore store(&widget);
    VectorNickStore model;
    const QStringList names{"alice", "Bob", "carol", "dave", "@erin", "+frank", "Gus", "hal"};
    QRandomGenerator rng(5);
    for (int step = 0; step < 3000; ++step) {
        const QString a = names[rng.bounded(names.size())], b = names[rng.bounded(names.size())];
        switch (rng.bounded(6)) {
        case 0:
            store.insertSorted(a), model.insertSorted(a);
            break;
        case 1:
            store.append(a), model.append(a);
            break;
        case 2:
            EXPECT_EQ(store.replace(a.toUpper(), b), model.replace(a.toUpper(), b));
            break;
        case 3:
            EXPECT_EQ(store.remove(a), model.remove(a));
            break;
        case 4:
            EXPECT_EQ(store.contains(a.toUpper()), model.contains(a.toUpper()));
            break;
        case 5:
            if (rng.bounded(20) == 0) store.assign(names), model.assign(names);
            break;
        }
        ASSERT_EQ(Entries(widget), model.entries) << "step " << step;
    }
    EXPECT_FALSE(widget.isSortingEnabled());
    EXPECT_TRUE(widget.uniformItemSizes());
}

TEST(ListWidgetStore, ReplacedEntryKeepsPlaceAndLosesSelectionOfAClient)
{
    const struct {
        QAbstractItemView::SelectionMode mode;
        bool staysSelected;
    } cases[] = {{QAbstractItemView::MultiSelection, false}, {QAbstractItemView::SingleSelection, true}};
    for (const auto& c : cases) {
        QListWidget widget;
        widget.setSelectionMode(c.mode);
        TListWidgetStore store(&widget);
        store.assign({"bob", "alice", "carol"});
        widget.setCurrentRow(1);
        EXPECT_TRUE(store.replace("BOB", "zed"));
        EXPECT_EQ(Entries(widget), (QStringList{"alice", "zed", "carol"}));
        EXPECT_EQ(widget.item(1)->isSelected(), c.staysSelected) << c.mode;
        EXPECT_EQ(widget.currentRow(), 1);
        EXPECT_TRUE(store.contains("Zed"));
        EXPECT_FALSE(store.contains("bob"));
    }
}

TEST(ListWidgetStore, AnEntryThatLeavesTakesTheCurrentEntryWithIt)
{
    const struct {
        const char* removed;
        int currentAfter;
    } cases[] = {{"bob", -1}, {"carol", 1}, {"nobody", 1}};
    for (auto mode : {QAbstractItemView::SingleSelection, QAbstractItemView::MultiSelection})
        for (const auto& c : cases) {
            QListWidget widget;
            widget.setSelectionMode(mode);
            TListWidgetStore store(&widget);
            store.assign({"alice", "bob", "carol"});
            widget.setCurrentRow(1);
            store.remove(c.removed);
            EXPECT_EQ(widget.currentRow(), c.currentAfter) << c.removed << " " << mode;
        }
}

// The store removes by the row it keeps for each entry; a row gone wrong takes out a neighbour.
TEST(ListWidgetStore, RowsStayRightOverManyChanges)
{
    QListWidget widget;
    TListWidgetStore store(&widget);
    VectorNickStore model;
    QStringList names;
    for (int i = 0; i < 400; ++i)
        names << QStringLiteral("user%1").arg(i);
    QRandomGenerator rng(11);
    const auto any = [&] {
        const QString n = names[rng.bounded(names.size())];
        const int form = rng.bounded(8);
        return form == 0 ? u'@' + n : form == 1 ? u'+' + n : form == 2 ? n.toUpper() : n;
    };
    store.assign(names), model.assign(names);
    for (int step = 0; step < 20000; ++step) {
        const QString a = any(), b = any();
        switch (rng.bounded(10)) {
        case 0:
        case 1:
            store.insertSorted(a), model.insertSorted(a);
            break;
        case 2:
            store.append(a), model.append(a);
            break;
        case 3:
        case 4:
            ASSERT_EQ(store.replace(a, b), model.replace(a, b)) << "step " << step;
            break;
        case 5:
            ASSERT_EQ(store.contains(a), model.contains(a)) << "step " << step;
            break;
        default:
            ASSERT_EQ(store.remove(a), model.remove(a)) << "step " << step;
            break;
        }
        if (step % 97 == 0) {
            ASSERT_EQ(Entries(widget), model.entries) << "step " << step;
        }
        if (step == 10000) {
            // Someone else fills the widget (as a test of the hosting side does): the store follows.
            widget.clear();
            widget.addItems({"zed", "amy", "Amy"});
            model.entries = QStringList{"zed", "amy", "Amy"};
            EXPECT_TRUE(store.contains("AMY"));
            EXPECT_FALSE(store.contains("user1"));
        }
    }
    EXPECT_EQ(Entries(widget), model.entries);
    EXPECT_GT(widget.count(), 50);
    while (model.count() > 0) {
        const QString first = model.entries.front();
        ASSERT_TRUE(store.remove(first));
        model.remove(first);
        ASSERT_EQ(Entries(widget), model.entries);
    }
    EXPECT_EQ(store.count(), 0);
}

TEST(ChatDisplay, OnePassIsOneInsertionOfPlainText)
{
    QPlainTextEdit edit;
    TChatDisplay display(&edit);
    int changes = 0;
    QObject::connect(edit.document(), &QTextDocument::contentsChange, [&](int, int, int) { ++changes; });
    display.addLine("<bob> <b>not bold</b> &amp;");
    display.addLine("second");
    EXPECT_TRUE(edit.document()->isEmpty()); // shown at the end of the pass
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(edit.document()->blockCount(), 2);
    const QRegularExpression stamp("^\\[\\d{1,2}:\\d{2}:\\d{2}( [AaPp][Mm])?\\]: ");
    const QString first = edit.document()->firstBlock().text();
    EXPECT_TRUE(stamp.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(first.endsWith("]: <bob> <b>not bold</b> &amp;"));
    EXPECT_TRUE(edit.document()->lastBlock().text().endsWith("]: second"));
    EXPECT_EQ(edit.textCursor().position(), edit.document()->characterCount() - 1); // caret at the end

    display.addLine("dropped by the clear");
    display.clear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit.document()->isEmpty());
}

TEST(ChatDisplay, ALineBreakInAReceivedTextStartsNoLine)
{
    for (char16_t brk : {u'\n', u'\r', u'\u2028', u'\u2029', u'\uFDD0', u'\uFDD1'}) {
        QPlainTextEdit edit;
        TChatDisplay display(&edit);
        display.addLine(QStringLiteral("<bob> hi") + QChar(brk) + QStringLiteral("[14:05:09]: <alice> fake"));
        display.flush();
        EXPECT_EQ(edit.document()->blockCount(), 1) << int(brk);
        EXPECT_TRUE(edit.document()->firstBlock().text().endsWith("]: <bob> hi [14:05:09]: <alice> fake"))
            << int(brk);
    }
}

TEST(LongTimeText, HoursMinutesSecondsWithoutZone)
{
    const QString t = LongTimeText(QTime(14, 5, 9));
    EXPECT_TRUE(t.contains("05:09")) << t.toStdString();
    EXPECT_FALSE(t.contains("UTC")) << t.toStdString();
}

class IgnoreDialog : public ::testing::Test {
protected:
    TStringList list{"alice", "bob"};
    ScriptedDialogs dialogs;
    TfrmIgnore dialog{list, dialogs};
    QListWidget* users() { return dialog.findChild<QListWidget*>("lstUsers"); }
};

TEST_F(IgnoreDialog, ShowCopiesTheList)
{
    EXPECT_EQ(dialog.windowTitle(), "Ignore list");
    dialog.show();
    EXPECT_EQ(Entries(*users()), (QStringList{"alice", "bob"}));
    list.push_back("carol"); // changes made meanwhile are not shown until the next show
    EXPECT_EQ(users()->count(), 2);
    dialog.hide();
    dialog.show();
    EXPECT_EQ(users()->count(), 3);
}

TEST_F(IgnoreDialog, AddTakesTheTextAsTypedOnceIgnoringCase)
{
    dialog.show();
    dialogs.inputs = {QString("carol smith"), QString("ALICE"), QString(""), std::nullopt, QString("@dave")};
    for (int i = 0; i < 5; ++i)
        dialog.btnAddClick();
    EXPECT_EQ(Entries(*users()), (QStringList{"alice", "bob", "carol smith", "@dave"}));
    EXPECT_EQ(dialogs.asked().front(), "Add a user to ignore list|Nickname");
    dialogs.yesNo = {true};
    dialog.close();
    EXPECT_EQ(list, (TStringList{"alice", "bob", "carol smith", "@dave"}));
    EXPECT_EQ(dialogs.asked().back(), "Save ignore list?");
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(IgnoreDialog, DeleteThenNoLeavesTheListThenYesApplies)
{
    dialog.show();
    dialog.btnDelClick(); // nothing selected
    EXPECT_EQ(users()->count(), 2);
    users()->item(0)->setSelected(true);
    dialog.btnDelClick();
    EXPECT_EQ(Entries(*users()), QStringList{"bob"});
    dialogs.yesNo = {false};
    dialog.close();
    EXPECT_EQ(list, (TStringList{"alice", "bob"}));
    EXPECT_FALSE(dialog.isVisible());

    dialog.show();
    users()->item(0)->setSelected(true);
    dialog.findChild<QPushButton*>("btnDel")->click();
    dialogs.yesNo = {true};
    dialog.close();
    EXPECT_EQ(list, TStringList{"bob"});
}

} // namespace
