/*
 * Exercises the player lookup dialog by filling a shared TPlayerInfo, calling ShowProfile() and
 * reading the line edits back by object name. The dialog is built on the fixture's info and
 * dialogs objects, so a test changes what it shows by assigning to info and then showing it again.
 * Double clicks are sent as synthetic events, and their effect is read from the scripted dialogs:
 * addresses handed to the desktop collect in opened, and boxes are recorded there as well.
 */
#include "game/PlayerLookupDialog.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class LookupDialogTest : public ::testing::Test {
protected:
    // findChild gives null for an unknown name, so ControlsAndLooks asserts the pointer before
    // using it.
    QLineEdit* edit(const char* name) { return dialog.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    void doubleClick(QLineEdit* target)
    {
        // Only the double-click event is sent, without the press and release a real mouse adds.
        // sendEvent delivers it before returning and does not take ownership, so the event can
        // live on the stack and the result can be checked on the next line.
        QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }

    // Members are built in this order and destroyed in reverse, so info and dialogs exist before
    // the dialog that is given them and outlive it.
    TPlayerInfo info;
    ScriptedDialogs dialogs;
    TfrmPlayerLookup dialog{info, dialogs};
};

TEST_F(LookupDialogTest, ControlsAndLooks)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Player Information"));
    EXPECT_EQ(dialog.size(), QSize(324, 290));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    struct Field {
        const char* name;
        const char* label;
        bool link;
    };
    // Rows stand in the expected top-to-bottom order, which the loop checks through lastTop. The
    // link flag drives three checks at once: underline, pointing hand and tool tip must all be
    // present, or all absent.
    const Field fields[] = {{"edtNickName", "Nickname", false},
                            {"edtLocation", "Location", false},
                            {"edtEmailAddr", "Email", true},
                            {"edtWebAddr", "Website address", true},
                            {"edtPrefGTyp", "Additional Information", false}};
    int lastTop = -1;
    for (const Field& f : fields) {
        QLineEdit* e = edit(f.name);
        ASSERT_NE(e, nullptr) << f.name;
        EXPECT_TRUE(e->isReadOnly()) << f.name;
        EXPECT_GT(e->y(), lastTop) << f.name; // top to bottom
        lastTop = e->y();
        QLabel* label = nullptr;
        // The caption is found through its buddy link, so this also proves that each label belongs
        // to its field.
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->buddy() == e) label = l;
        ASSERT_NE(label, nullptr) << f.name;
        EXPECT_EQ(label->text(), QString::fromLatin1(f.label));
        EXPECT_LT(label->y(), e->y());
        EXPECT_EQ(e->font().underline(), f.link) << f.name;
        EXPECT_EQ(e->cursor().shape() == Qt::PointingHandCursor, f.link) << f.name;
        EXPECT_EQ(e->toolTip(), f.link ? QStringLiteral("Double click to open") : QString()) << f.name;
    }
    EXPECT_GT(edit("edtPrefGTyp")->width(), edit("edtLocation")->width());
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("btnClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("&Close"));
    EXPECT_GT(close->y(), lastTop);
}

TEST_F(LookupDialogTest, ShowsTheLastProfileAndRefreshesWhileOpen)
{
    // The values go in as nickname, web address, email, location and additional information, which
    // differs from the order on screen. The markup in the last one must appear literally.
    info = {"alice", "example.org", "alice@example.org", "Oslo, Norway", "<b>coop</b>"};
    dialog.ShowProfile();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(edit("edtNickName")->text(), QStringLiteral("alice"));
    EXPECT_EQ(edit("edtLocation")->text(), QStringLiteral("Oslo, Norway"));
    EXPECT_EQ(edit("edtEmailAddr")->text(), QStringLiteral("alice@example.org"));
    EXPECT_EQ(edit("edtWebAddr")->text(), QStringLiteral("example.org"));
    EXPECT_EQ(edit("edtPrefGTyp")->text(), QStringLiteral("<b>coop</b>"));

    // Empty values must overwrite the old ones: the location may not keep "Oslo, Norway" from the
    // first profile.
    info = {"bob", "", "", "", ""};
    dialog.ShowProfile();
    EXPECT_EQ(edit("edtNickName")->text(), QStringLiteral("bob"));
    EXPECT_EQ(edit("edtLocation")->text(), QString());

    dialog.findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    EXPECT_FALSE(dialog.isVisible());
    // Changed while the dialog is hidden, so a plain show() has to reload the fields too.
    info.Nickname = "carol";
    dialog.show();
    EXPECT_EQ(edit("edtNickName")->text(), QStringLiteral("carol"));
}

TEST_F(LookupDialogTest, DoubleClicksOpenOnlyWebAndMailAddresses)
{
    info = {"alice", "example.org/x", "alice@example.org", "", ""};
    dialog.ShowProfile();
    doubleClick(edit("edtWebAddr"));
    doubleClick(edit("edtEmailAddr"));
    doubleClick(edit("edtNickName"));
    ASSERT_EQ(dialogs.opened.size(), 2u);
    EXPECT_EQ(dialogs.opened[0], QUrl(QStringLiteral("http://example.org/x")));
    EXPECT_EQ(dialogs.opened[1], QUrl(QStringLiteral("mailto:alice@example.org")));

    // A file: address and a mail address carrying a query are both ignored without a box, so the
    // count stays at two.
    info = {"mallory", "file:///usr/bin/xterm", "x@example.org?attach=/etc/passwd", "", ""};
    dialog.ShowProfile();
    doubleClick(edit("edtWebAddr"));
    doubleClick(edit("edtEmailAddr"));
    EXPECT_EQ(dialogs.opened.size(), 2u);
    EXPECT_TRUE(dialogs.shown.empty());

    // Nothing on the machine opens it: a box says so instead of nothing happening.
    dialogs.desktopOpens = false;
    info = {"alice", "example.org/x", "alice@example.org", "", ""};
    dialog.ShowProfile();
    doubleClick(edit("edtWebAddr"));
    doubleClick(edit("edtEmailAddr"));
    EXPECT_EQ(
        dialogs.errors(),
        (QStringList{"No web browser could be started for http://example.org/x; copy the address from its "
                     "field.",
                     "No mail program could be started for mailto:alice@example.org; copy the address "
                     "from its field."}));
}

} // namespace
