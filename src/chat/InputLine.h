#pragma once
// The input line's keyboard helpers: Tab completes a nickname of the lobby, Up and Down walk through
// what was sent. Plain values in and out; the chat tab puts the results into the edit.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

struct TInputText {
    QString text;
    int cursor = 0;
    bool operator==(const TInputText&) const = default;
};

// The lobby's nicknames (marks removed, the user's own left out) that start with prefix, ignoring
// letter case, in alphabetical order.
QStringList CompletionMatches(const QString& prefix, const QStringList& entries, const QString& myNick);

class TNickCompleter {
public:
    // The line with the word before the cursor completed, or the next match when the line is what the
    // last Tab made of it. Nothing when there is no word or no match: Tab then moves the focus.
    std::optional<TInputText> complete(const TInputText& line, const QStringList& entries,
                                       const QString& myNick);
    void reset() { last_.reset(); }

private:
    struct Cycle {
        QString before, after; // the line around the completed word
        QStringList matches;
        int next = 0;
        TInputText made;
    };
    std::optional<Cycle> last_;
};

// The input line holds at most InputLineLimit characters (what does not fit of a paste is left out);
// lines longer than a server relays are still split when sent. What the note beside it says: nothing
// while there is room, how much room is left near the limit, and how much a paste or typing lost.
inline constexpr int InputLineLimit = 255;
inline constexpr int InputRoomShownBelow = 30;
struct TInputRoom {
    QString text; // empty: the note is hidden
    bool warn = false;
    bool operator==(const TInputRoom&) const = default;
};
TInputRoom InputRoomNote(int length, int leftOut);

// At the start of the line a completed nickname is addressed.
inline constexpr const char* AddressSuffix = ": ";

class TInputHistory {
public:
    static constexpr std::size_t Kept = 100;
    // A sent line; walking starts again from the newest.
    void add(const QString& line);
    // The older line, or nothing at the oldest; the line being typed is kept for the way back down.
    std::optional<QString> up(const QString& current);
    // The newer line, or the line that was being typed when the walk began.
    std::optional<QString> down();
    std::size_t size() const { return lines_.size(); }

private:
    std::deque<QString> lines_; // oldest first
    std::size_t at_ = 0;        // lines_.size() while not walking
    QString draft_;
};
