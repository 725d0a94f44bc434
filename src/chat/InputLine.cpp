/*
 * Works on plain values in three separate parts: a note about the line's room, nickname completion
 * and a history of sent lines. Completion remembers the text and cursor it last produced; getting
 * exactly those back means another Tab, and anything else starts a new search. The history is a
 * position in a list, where one past the newest line stands for the unsent draft.
 */
#include "chat/InputLine.h"

#include "chat/ChatText.h"

#include <algorithm>

TInputRoom InputRoomNote(int length, int leftOut)
{
    if (leftOut == 1)
        return {QStringLiteral("1 character did not fit: the line holds %1").arg(InputLineLimit), true};
    if (leftOut > 1)
        return {
            QStringLiteral("%1 characters did not fit: the line holds %2").arg(leftOut).arg(InputLineLimit),
            true};
    // Reached only when nothing was left out. Length 225 gives "30 left", 224 gives an empty note.
    const int room = InputLineLimit - length;
    if (room <= 0) return {QStringLiteral("Full: %1 characters").arg(InputLineLimit), true};
    if (room <= InputRoomShownBelow) return {QStringLiteral("%1 left").arg(room), false};
    return {};
}

QStringList CompletionMatches(const QString& prefix, const QStringList& entries, const QString& myNick)
{
    QStringList matches;
    for (const QString& entry : entries) {
        const QString nick = StripNickPrefix(entry);
        // Entries differing only in case or mark count as one; the first spelling is kept.
        if (nick.startsWith(prefix, Qt::CaseInsensitive) && nick.compare(myNick, Qt::CaseInsensitive) != 0 &&
            !matches.contains(nick, Qt::CaseInsensitive))
            matches.append(nick);
    }
    std::sort(matches.begin(), matches.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return matches;
}

std::optional<TInputText> TNickCompleter::complete(const TInputText& line, const QStringList& entries,
                                                   const QString& myNick)
{
    if (last_ && line == last_->made && !last_->matches.isEmpty()) {
        Cycle& c = *last_;
        c.next = (c.next + 1) % int(c.matches.size());
    } else {
        last_.reset();
        const int cursor = std::clamp(line.cursor, 0, int(line.text.size()));
        // With "hi al" and the cursor at 5, start becomes 3: "hi " stays in front and "al" is
        // completed.
        int start = cursor;
        while (start > 0 && !line.text[start - 1].isSpace())
            --start;
        const QString word = line.text.mid(start, cursor - start);
        if (word.isEmpty()) return std::nullopt;
        Cycle c;
        c.matches = CompletionMatches(word, entries, myNick);
        if (c.matches.isEmpty()) return std::nullopt;
        c.before = line.text.left(start);
        c.after = line.text.mid(cursor);
        last_ = std::move(c);
    }
    Cycle& c = *last_;
    QString word = c.matches[c.next];
    // A completed "bob" opening the line becomes "bob: " with the cursor at 5.
    if (c.before.isEmpty()) word += QLatin1String(AddressSuffix);
    c.made = {c.before + word + c.after, int(c.before.size() + word.size())};
    return c.made;
}

void TInputHistory::add(const QString& line)
{
    if (!line.isEmpty() && (lines_.empty() || lines_.back() != line)) lines_.push_back(line);
    while (lines_.size() > Kept)
        lines_.pop_front();
    // Must follow the trimming, which changes the size that marks "not walking".
    at_ = lines_.size();
    draft_.clear();
}

std::optional<QString> TInputHistory::up(const QString& current)
{
    if (at_ == 0) return std::nullopt;
    // Saved only when the walk begins, so later steps up don't overwrite the draft with a recalled
    // line.
    if (at_ == lines_.size()) draft_ = current;
    return lines_[--at_];
}

std::optional<QString> TInputHistory::down()
{
    if (at_ >= lines_.size()) return std::nullopt;
    ++at_;
    return at_ == lines_.size() ? draft_ : lines_[at_];
}
