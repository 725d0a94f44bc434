#include "platform/HandlerGuard.h"
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// An error box that, while it is open, lets more errors happen (the event loop runs in it).
class NestingDialogs : public Dialogs {
public:
    QStringList shown;
    int open = 0, mostOpen = 0;
    std::function<void()> whileOpen;

    void error(QWidget*, const QString& text) override
    {
        shown << text;
        mostOpen = std::max(mostOpen, ++open);
        if (whileOpen) whileOpen();
        --open;
    }
    void message(QWidget*, const QString&) override {}
    bool askYesNo(QWidget*, const QString&, const QString&, Icon) override { return false; }
    std::optional<QString> inputBox(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> browseFolder(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    bool openUrl(const QUrl&) override { return false; }
};

TEST(HandlerGuard, OneErrorBoxAtATimeWhateverHappensWhileItIsOpen)
{
    NestingDialogs dialogs;
    THandlerGuard guard(dialogs, nullptr);
    int more = 0;
    dialogs.whileOpen = [&] {
        // A thousand failing handlers run while the first box is open, as lines from a server would.
        for (; more < 1000; ++more)
            guard.run([] { throw std::runtime_error("from a line"); });
    };
    guard.run([] { throw std::runtime_error("first"); });
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("first")});
    EXPECT_EQ(dialogs.mostOpen, 1);
    EXPECT_EQ(guard.unshownReports(), 1000);

    // Once it is closed, the next error has its box again.
    dialogs.whileOpen = nullptr;
    guard.run([] { throw 42; });
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("first"), QStringLiteral("Unknown error")}));
}

// A callable hears the signal's arguments, or none when it takes none.
TEST(HandlerGuard, ACallableGetsTheSignalsArgumentsOrNone)
{
    NestingDialogs dialogs;
    THandlerGuard guard(dialogs, nullptr);
    QObject receiver;
    QAction box;
    box.setCheckable(true);
    std::vector<bool> states;
    int calls = 0;
    guard.on(&box, &QAction::toggled, &receiver, [&](bool on) { states.push_back(on); });
    guard.on(&box, &QAction::toggled, &receiver, [&] { ++calls; });
    box.setChecked(true);
    box.setChecked(false);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_EQ(calls, 2);
}

} // namespace
