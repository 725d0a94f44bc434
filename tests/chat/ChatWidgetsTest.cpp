// The chat tab's widget parts on their own: the list model, the batching display and the ignore list
// dialog.
#include "VectorNickStore.h"
#include "chat/ChatDisplay.h"
#include "chat/IgnoreDialog.h"
#include "chat/NickListModel.h"
#include "support/ListEntries.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTime>
#include <gtest/gtest.h>

namespace {

// A list model over a view, checked by Qt's own model tester on every change it tells the view.
struct ListUnderTest {
    explicit ListUnderTest(TNickListModel::Renamed renamed = TNickListModel::Renamed::KeepsSelection,
                           QAbstractItemView::SelectionMode mode = QAbstractItemView::SingleSelection)
        : model(renamed)
    {
        view.setSelectionMode(mode);
        model.attach(&view);
    }
    QStringList shown()
    {
        model.commit();
        return Entries(view);
    }
    void select(int row) { view.selectionModel()->select(model.index(row), QItemSelectionModel::Select); }
    bool selected(int row) const { return view.selectionModel()->isSelected(model.index(row)); }

    QListView view;
    TNickListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

void FollowTheRules(const QStringList& names, int operations = 7);

TEST(NickListModel, FollowsTheRulesLikeAPlainList)
{
    // The second set gives one nickname with each mark and in both cases, as a netjoin or a rename
    // leaves them for a moment.
    for (const QStringList& names :
         {QStringList{"alice", "Bob", "carol", "dave", "@erin", "+frank", "Gus", "hal"},
          QStringList{"bob", "@bob", "+bob", "Bob", "@Bob", "amy", "+amy", "@"},
          // Letters beyond ASCII sort by their code units, as QString compares them.
          QStringList{QString::fromUtf8("\xc3\xa9mile"), QString::fromUtf8("\xc3\x89mile"),
                      QString::fromUtf8("zo\xc3\xab"), "Zoe", "zoe_", QString::fromUtf8("@\xc3\xa4rger"),
                      QString::fromUtf8("+\xe2\x82\xacuro"), "emil"}})
        FollowTheRules(names);
    // Once more with the removal of a leaving user, which the model does in one look-up of its own.
    FollowTheRules({"bob", "@bob", "+bob", "Bob", "@Bob", "+Bob", "amy", "+amy", "@", "@@bob", "+@bob"}, 8);
}

void FollowTheRules(const QStringList& names, int operations)
{
    ListUnderTest list;
    TNickListModel& store = list.model;
    VectorNickStore model;
    QRandomGenerator rng(5);
    for (int step = 0; step < 3000; ++step) {
        const QString a = names[rng.bounded(names.size())], b = names[rng.bounded(names.size())];
        switch (rng.bounded(operations)) {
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
        case 6:
            EXPECT_EQ(store.resort(a), model.resort(a));
            break;
        case 7:
            EXPECT_EQ(store.removeMarkedFirst(a.toUpper(), u"@+"),
                      model.removeMarkedFirst(a.toUpper(), u"@+"));
            break;
        }
        ASSERT_EQ(store.entries(), model.entries) << "step " << step;
        ASSERT_EQ(store.count(), model.count());
        // The view is told at the end of a pass; a pass here is a few steps.
        if (rng.bounded(5) == 0) {
            ASSERT_EQ(list.shown(), model.entries) << "step " << step;
        }
    }
    EXPECT_EQ(list.shown(), model.entries);
}

TEST(NickListModel, ReplacedEntryKeepsPlaceAndLosesSelectionOfAClient)
{
    const struct {
        TNickListModel::Renamed renamed;
        QAbstractItemView::SelectionMode mode;
        bool staysSelected;
    } cases[] = {{TNickListModel::Renamed::LosesSelection, QAbstractItemView::MultiSelection, false},
                 {TNickListModel::Renamed::KeepsSelection, QAbstractItemView::SingleSelection, true}};
    for (const auto& c : cases) {
        ListUnderTest list(c.renamed, c.mode);
        list.model.assign({"bob", "alice", "carol"});
        list.model.commit();
        list.view.setCurrentIndex(list.model.index(1));
        ASSERT_EQ(list.model.selectedEntries(), QStringList{"bob"});
        EXPECT_TRUE(list.model.replace("BOB", "zed"));
        EXPECT_EQ(list.model.selectedCount(), c.staysSelected ? 1 : 0); // at once, for the counter
        EXPECT_EQ(list.shown(), (QStringList{"alice", "zed", "carol"}));
        EXPECT_EQ(list.selected(1), c.staysSelected) << c.mode;
        EXPECT_EQ(list.view.currentIndex().row(), 1);
        EXPECT_TRUE(list.model.contains("Zed"));
        EXPECT_FALSE(list.model.contains("bob"));
    }
}

TEST(NickListModel, AnEntryThatLeavesTakesTheCurrentEntryWithIt)
{
    const struct {
        const char* removed;
        int currentAfter;
    } cases[] = {{"bob", -1}, {"carol", 1}, {"nobody", 1}, {"alice", 0}};
    for (auto mode : {QAbstractItemView::SingleSelection, QAbstractItemView::MultiSelection})
        for (const auto& c : cases) {
            ListUnderTest list(TNickListModel::Renamed::KeepsSelection, mode);
            list.model.assign({"alice", "bob", "carol"});
            list.model.commit();
            list.view.setCurrentIndex(list.model.index(1));
            list.model.remove(c.removed);
            // Until the view is told, the row that left is no entry to act on.
            EXPECT_EQ(list.model.shownEntry(1).has_value(), std::string(c.removed) != "bob");
            list.model.commit();
            EXPECT_EQ(list.view.currentIndex().row(), c.currentAfter) << c.removed << " " << mode;
        }
}

// A pass with a few changes is told as ranges; a burst is one reset that keeps the selection, the
// current entry and nobody who left.
TEST(NickListModel, OnePassIsToldOnceAsRangesOrOneReset)
{
    ListUnderTest list(TNickListModel::Renamed::LosesSelection, QAbstractItemView::MultiSelection);
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names << QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0'));
    list.model.assign(names);
    list.model.commit();
    EXPECT_EQ(list.model.lastCommit().ranges, 1); // into an empty list: one insertion
    int resets = 0, removals = 0;
    QObject::connect(&list.model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&list.model, &QAbstractItemModel::rowsRemoved, [&] { ++removals; });

    list.model.remove("user0002");
    list.model.insertSorted("user0002x");
    list.model.replace("user0100", "@user0100");
    list.model.commit();
    EXPECT_EQ(list.model.lastCommit().ranges, 3);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(removals, 1);

    list.select(4000);
    list.select(10);
    list.view.selectionModel()->setCurrentIndex(list.model.index(4999), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(list.model.selectedCount(), 2);
    for (int i = 2500; i < 5000; i += 2) // a netsplit takes every other user of the second half
        list.model.remove(names[i]);
    EXPECT_EQ(list.model.selectedCount(), 1); // user4000 left: not counted
    EXPECT_EQ(list.model.count(), 5000 - 1250);
    list.model.commit();
    EXPECT_TRUE(list.model.lastCommit().reset);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(Entries(list.view).size(), 5000 - 1250);
    EXPECT_EQ(list.model.selectedEntries(), QStringList{"user0010"});
    EXPECT_EQ(list.view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list.view.currentIndex().data().toString(), "user4999");
    list.model.commit(); // nothing changed: nothing told
    EXPECT_EQ(resets, 1);
}

// A server giving back operator status after a netjoin moves the entry among the operators; a user's
// mode change leaves it in place.
TEST(NickListModel, ServerModesResortUserModesStayInPlace)
{
    ListUnderTest list;
    list.model.assign({"@op", "amy", "bob", "zed"});
    EXPECT_TRUE(ApplyMode(list.model, "+o", "zed", false));
    EXPECT_EQ(list.shown(), (QStringList{"@op", "amy", "bob", "@zed"}));
    EXPECT_TRUE(ApplyMode(list.model, "-o", "zed", false));
    EXPECT_TRUE(ApplyMode(list.model, "+o", "zed", IsServerName("irc2.example.net")));
    EXPECT_EQ(list.shown(), (QStringList{"@op", "@zed", "amy", "bob"}));
    EXPECT_FALSE(IsServerName("bob"));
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

// A flood goes in a slice a pass, so what the server sends meanwhile is read between slices; until the
// last slice is in (or a touched live line is made again) the display says it has more to show.
TEST(ChatDisplay, AFloodGoesInASliceAPassAndWaitsUntilTheLastIsIn)
{
    QPlainTextEdit edit;
    TChatDisplay display(&edit);
    const int slice = int(TChatDisplay::MaxLinesPerPass);
    const int lines = 2 * slice + 5;
    for (int i = 0; i < lines; ++i)
        display.addLine(QStringLiteral("line %1").arg(i));
    int passes = 0;
    while (display.waiting() && passes < 5) {
        QCoreApplication::sendPostedEvents(&display, QEvent::MetaCall);
        ++passes;
        EXPECT_EQ(edit.document()->blockCount(), std::min(lines, passes * slice)) << passes;
    }
    EXPECT_EQ(passes, 3);
    EXPECT_TRUE(edit.document()->lastBlock().text().endsWith(QStringLiteral("]: line %1").arg(lines - 1)));

    display.addLive(1, [] { return QStringLiteral("live"); });
    display.flush();
    EXPECT_FALSE(display.waiting());
    EXPECT_TRUE(display.touchLive(1));
    EXPECT_TRUE(display.waiting());
    QCoreApplication::sendPostedEvents(&display, QEvent::MetaCall);
    EXPECT_FALSE(display.waiting());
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

// What reaches the display from outside shows every character it holds, and an endless text ends.
TEST(ChatDisplay, HiddenCharactersShowAndALongTextIsCut)
{
    struct Case {
        QString text, shown;
    };
    const Case cases[] = {
        {QStringLiteral("<bob> \x1b[2Jgone\a"), QStringLiteral("<bob> \u241b[2Jgone\u2407")},
        {QStringView(u"* Topic: a\0b", 12).toString(), QStringLiteral("* Topic: a\u2400b")},
        {QStringLiteral("* \u202Eevil has parted (\u2066x\uFEFF)"),
         QStringLiteral("* \uFFFDevil has parted (\uFFFDx\uFFFD)")},
        {QStringLiteral("*** Logged in as ") + QString(3051, u'a') + u'.',
         QStringLiteral("*** Logged in as ") + QString(TChatDisplay::MaxLineChars - 17, u'a') + u'\u2026'},
        // The cut never parts the halves of a character.
        {QString(TChatDisplay::MaxLineChars - 1, u'x') + QStringLiteral("\U0001F600 and more"),
         QString(TChatDisplay::MaxLineChars - 1, u'x') + u'\u2026'},
    };
    QPlainTextEdit edit;
    TChatDisplay display(&edit);
    QStringList logged;
    display.onLine = [&](const QString& line) { logged << line.mid(line.indexOf("]: ") + 3); };
    for (const Case& c : cases)
        display.addLine(c.text);
    display.flush();
    ASSERT_EQ(edit.document()->blockCount(), int(std::size(cases)));
    QTextBlock block = edit.document()->firstBlock();
    for (const Case& c : cases) {
        const QString shown = block.text().mid(block.text().indexOf("]: ") + 3);
        EXPECT_EQ(shown, c.shown) << c.text.left(40).toStdString();
        EXPECT_TRUE(logged.contains(c.shown)) << "the chat log gets what the display shows";
        block = block.next();
    }
}

// A live line: shown with the pass like any line, made again in place (its time stamp kept) when
// touched, final once it ends, when the chat log gets it.
TEST(ChatDisplay, ALiveLineIsMadeWhenShownAndAgainInPlace)
{
    QPlainTextEdit edit;
    TChatDisplay display(&edit);
    QStringList logged;
    display.onLine = [&](const QString& line) { logged << line.mid(line.indexOf("]: ") + 3); };
    int made = 0;
    QString text = QStringLiteral("split: 1");
    display.addLine(QStringLiteral("before"));
    display.addLive(7, [&] {
        ++made;
        return text;
    });
    display.addLine(QStringLiteral("after"));
    text = QStringLiteral("split: 2\a"); // touched before it is shown: made once, with the pass
    EXPECT_TRUE(display.touchLive(7));
    display.flush();
    EXPECT_EQ(made, 1);
    const auto shown = [&] {
        QStringList out;
        for (QTextBlock b = edit.document()->firstBlock(); b.isValid(); b = b.next())
            out << b.text();
        return out;
    };
    QStringList before = shown();
    ASSERT_EQ(before.size(), 3);
    EXPECT_TRUE(before[1].endsWith("]: split: 2\u2407")) << before[1].toStdString();

    text = QStringLiteral("split: 3, a much longer line than before");
    EXPECT_TRUE(display.touchLive(7));
    EXPECT_TRUE(display.touchLive(7));
    display.addLine(QStringLiteral("last"));
    display.flush();
    EXPECT_EQ(made, 2);
    QStringList after = shown();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after[1], before[1].left(before[1].indexOf("]: ") + 3) + text) << "in place, stamp kept";
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_FALSE(logged.contains(text));

    display.endLive(7);
    EXPECT_EQ(logged, (QStringList{"before", "after", "last", text}));
    EXPECT_FALSE(display.touchLive(7)) << "ended";
    EXPECT_FALSE(display.touchLive(8)) << "never begun";

    // Dropped with the oldest lines: touching it changes no other line.
    display.addLive(9, [] { return QStringLiteral("live"); });
    display.addLine(QStringLiteral("newest"));
    display.flush();
    display.setLineLimit(1);
    EXPECT_TRUE(display.touchLive(9));
    display.flush();
    EXPECT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().front().endsWith("]: newest"));
}

// A pass's plain lines go in together and marked or linked ones on their own: whatever the mix, each
// line ends up in its own block, in order, with its own formats and no other's.
TEST(ChatDisplay, MarkedAndLinkedLinesAmongPlainOnesKeepTheirPlacesAndFormats)
{
    using Mark = TChatDisplay::Mark;
    struct Line {
        QString text;
        Mark mark;
        QString link; // the anchor expected in the block, if any
    };
    const std::vector<std::vector<Line>> passes = {
        {{"<amy> hi", Mark::None, {}},
         {"<bob> bench: game?", Mark::Highlight, {}},
         {"<cid> see https://example.org/a", Mark::None, "https://example.org/a"},
         {"<dan> plain again", Mark::None, {}}},
        // The document is not empty now, and the pass starts and ends with a special line.
        {{"<eve> http://x.example/ and bench", Mark::Highlight, "http://x.example/"},
         {"<fay> a/b c://d", Mark::None, {}},
         {"<gus> bye bench", Mark::Highlight, {}}},
        {{"<hal> only plain", Mark::None, {}}},
    };
    QPlainTextEdit edit;
    TChatDisplay display(&edit);
    std::vector<Line> all;
    for (const auto& pass : passes) {
        for (const Line& l : pass)
            display.addLine(l.text, l.mark);
        display.flush();
        all.insert(all.end(), pass.begin(), pass.end());
    }
    ASSERT_EQ(edit.document()->blockCount(), int(all.size()));
    QTextBlock block = edit.document()->firstBlock();
    for (const Line& l : all) {
        EXPECT_TRUE(block.text().endsWith("]: " + l.text)) << block.text().toStdString();
        bool bold = false, plain = false;
        QString anchor;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            (f.fontWeight() >= QFont::Bold ? bold : plain) = true;
            if (f.isAnchor()) anchor = f.anchorHref();
        }
        EXPECT_EQ(bold && !plain, l.mark == Mark::Highlight) << l.text.toStdString();
        EXPECT_EQ(anchor, l.link) << l.text.toStdString();
        block = block.next();
    }
}

// The display keeps its line limit: the oldest lines go, and a reader scrolled back keeps reading the
// same lines while the lobby goes on; one at the end keeps following it.
TEST(ChatDisplay, OldestLinesGoWithoutMovingWhatTheReaderSees)
{
    QPlainTextEdit edit;
    edit.resize(400, 300);
    edit.show();
    TChatDisplay display(&edit);
    EXPECT_EQ(display.lineLimit(), TChatDisplay::DefaultLineLimit);
    display.setLineLimit(100);
    int next = 0;
    const auto add = [&](int lines) {
        for (int i = 0; i < lines; ++i)
            display.addLine(QStringLiteral("line %1").arg(next++));
        display.flush();
        QCoreApplication::processEvents();
    };
    const auto top = [&] { return edit.cursorForPosition(QPoint(4, 4)).block().text(); };
    // The oldest go in steps: the display holds the limit and up to a step (here 50) more.
    const auto keeps = [&] {
        return edit.document()->blockCount() >= 100 && edit.document()->blockCount() <= 150;
    };
    add(250);
    EXPECT_TRUE(keeps()) << edit.document()->blockCount();
    EXPECT_TRUE(edit.document()->firstBlock().text().endsWith(
        QStringLiteral("]: line %1").arg(250 - edit.document()->blockCount())));
    QScrollBar* bar = edit.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()); // following the newest line

    bar->setValue(bar->maximum() * 3 / 4);
    QCoreApplication::processEvents();
    const QString reading = top();
    ASSERT_FALSE(reading.isEmpty());
    const QString oldest = edit.document()->firstBlock().text();
    add(51); // past the step: the oldest lines, above the reader's, go while the reader reads
    EXPECT_NE(edit.document()->firstBlock().text(), oldest);
    EXPECT_TRUE(keeps());
    EXPECT_EQ(top(), reading);
    EXPECT_LT(bar->value(), bar->maximum());

    bar->setValue(bar->maximum());
    add(5);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(edit.document()->lastBlock().text().endsWith(QStringLiteral("]: line %1").arg(next - 1)));

    // More lines in one pass than the display keeps: only the newest are inserted at all.
    for (int i = 0; i < 1000; ++i)
        display.addLine(QStringLiteral("burst %1").arg(i));
    display.flush();
    EXPECT_TRUE(keeps());
    EXPECT_TRUE(edit.document()->find("]: burst 899").isNull());
    EXPECT_FALSE(edit.document()->find("]: burst 900").isNull());
    EXPECT_TRUE(edit.document()->lastBlock().text().endsWith("]: burst 999"));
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
