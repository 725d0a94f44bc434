#include "chat/ChatDisplay.h"

#include "chat/ChatMarks.h"
#include "platform/TextBytes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>
#include <QUrl>
#include <algorithm>

namespace {

QString LongTimeFormat()
{
    // Qt's long formats carry the zone ('t'); the lobby's stamps never did.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.trimmed();
}

} // namespace

QString LongTimeText(const QTime& time)
{
    static const QString format = LongTimeFormat();
    return QLocale::system().toString(time, format);
}

TChatDisplay::TChatDisplay(QPlainTextEdit* edit, QObject* parent) : QObject(parent), edit_(edit)
{
    edit_->setReadOnly(true);
    edit_->setUndoRedoEnabled(false);
    edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    lineLimit_ = DefaultLineLimit;
    edit_->viewport()->installEventFilter(this);
    edit_->viewport()->setMouseTracking(true);
}

void TChatDisplay::setLineLimit(int lines)
{
    flush();
    lineLimit_ = std::max(lines, 0);
    trim(0);
}

int TChatDisplay::lineLimit() const
{
    return lineLimit_;
}

void TChatDisplay::trim(int slack)
{
    QTextDocument* doc = edit_->document();
    if (lineLimit_ <= 0 || doc->blockCount() <= lineLimit_ + slack) return;
    // By positions: moving a cursor block by block (as the document's own block limit does) lays out
    // every line it passes, which costs more than the rest of the display's work together.
    QTextCursor cursor(doc);
    cursor.setPosition(0);
    cursor.setPosition(doc->findBlockByNumber(doc->blockCount() - lineLimit_).position(),
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

const QString& TChatDisplay::stamp()
{
    // The local time costs the C library a look at the zone file on every call; a busy lobby shows
    // hundreds of lines a second, and they share their stamp within the second.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != stampSecond_) {
        stampSecond_ = second;
        stamp_ = QStringLiteral("[") + LongTimeText(QTime::currentTime()) + QStringLiteral("]: ");
    }
    return stamp_;
}

bool TChatDisplay::CutToLine(QStringView& text)
{
    if (text.size() <= MaxLineChars) return false;
    // Never between the two halves of a character.
    text = text.first(text[MaxLineChars - 1].isHighSurrogate() ? MaxLineChars - 1 : MaxLineChars);
    return true;
}

void TChatDisplay::addLine(QStringView text, Mark mark)
{
    if (QCoreApplication::closingDown()) return;
    run_ += u'\n';
    const qsizetype start = run_.size();
    run_ += stamp();
    const qsizetype textStart = run_.size();
    const bool cut = CutToLine(text);
    run_ += text;
    // Line breaks among them: inside a received text one would start a display line of the sender's
    // making, time stamp and all.
    QChar* chars = run_.data();
    MakeVisible(chars + textStart, chars + run_.size());
    if (cut) run_ += u'\u2026';
    if (onLine) onLine(run_.sliced(start));
    pending_.push_back({start, mark, MayHoldLink(text)});
    // Lines beyond what the display keeps would only be inserted to be dropped again; they go in steps,
    // so a long pass costs no more per line than a short one.
    if (lineLimit_ > 0 && pending_.size() >= 2 * std::size_t(lineLimit_))
        dropPending(pending_.size() - std::size_t(lineLimit_));
    queueFlush();
}

void TChatDisplay::queueFlush()
{
    if (flushQueued_) return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &TChatDisplay::flushSome, Qt::QueuedConnection);
}

TChatDisplay::Live* TChatDisplay::live(std::uint64_t id)
{
    for (Live& l : live_)
        if (l.id == id) return &l;
    return nullptr;
}

void TChatDisplay::addLive(std::uint64_t id, std::function<QString()> text)
{
    if (QCoreApplication::closingDown() || live(id)) return;
    if (live_.size() == MaxLive) endLive(live_.front().id);
    run_ += u'\n';
    const qsizetype start = run_.size();
    run_ += stamp();
    pending_.push_back({start, Mark::None, false, id});
    live_.push_back({id, std::move(text), QTextCursor(), int(run_.size() - start)});
    queueFlush();
}

bool TChatDisplay::touchLive(std::uint64_t id)
{
    Live* l = live(id);
    if (!l) return false;
    if (!l->shown || l->dirty) return true; // it gets its text when it is shown
    l->dirty = true;
    queueFlush();
    return true;
}

void TChatDisplay::endLive(std::uint64_t id)
{
    Live* l = live(id);
    if (!l) return;
    if (l->dirty || !l->shown) flush();
    l = live(id); // the flush may have dropped it with its line
    if (!l) return;
    if (onLine && l->shown) onLine(l->at.block().text());
    live_.erase(live_.begin() + (l - live_.data()));
}

void TChatDisplay::rewriteLive(Live& l, QTextCursor& cursor)
{
    l.dirty = false;
    const QTextBlock block = l.at.block();
    // The document moves the cursor with the text before it; a line dropped with the oldest ones
    // takes the cursor to a block that is not its own.
    if (!block.isValid() || block.userState() != int(l.id & 0x3fffffff)) {
        l.shown = false;
        return;
    }
    cursor.setPosition(block.position() + l.stamp);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(liveText(l), QTextCharFormat());
}

QString TChatDisplay::liveText(const Live& l)
{
    const QString whole = l.text();
    QStringView kept = whole;
    const bool cut = CutToLine(kept);
    QString text = kept.toString();
    MakeVisible(text.data(), text.data() + text.size());
    if (cut) text += u'\u2026';
    return text;
}

void TChatDisplay::dropPending(std::size_t first)
{
    if (first == 0) return;
    if (first >= pending_.size()) {
        pending_.clear();
        run_.clear();
        return;
    }
    const qsizetype cut = pending_[first].start - 1; // the line break before it stays
    run_.remove(0, cut);
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(first));
    for (Pending& p : pending_)
        p.start -= cut;
}

void TChatDisplay::clear()
{
    pending_.clear();
    run_.clear();
    // What was shown so far is gone with the text; the writer of a live line starts a new one.
    live_.clear();
    edit_->clear();
}

void TChatDisplay::flush()
{
    flushQueued_ = false;
    show(pending_.size());
}

void TChatDisplay::flushSome()
{
    // A flood's lines go in a slice at a time, each in a pass of its own, so what the server sends
    // meanwhile (a PING among it) is read between slices rather than after all of them.
    flushQueued_ = false;
    show(std::min(pending_.size(), MaxLinesPerPass));
    if (!pending_.empty()) queueFlush();
}

bool TChatDisplay::waiting() const
{
    return !pending_.empty() ||
           std::any_of(live_.begin(), live_.end(), [](const Live& l) { return l.dirty; });
}

void TChatDisplay::show(std::size_t count)
{
    if (!waiting()) return;
    if (lineLimit_ > 0 && pending_.size() > std::size_t(lineLimit_)) {
        const std::size_t dropped = pending_.size() - std::size_t(lineLimit_);
        dropPending(dropped);
        count = count > dropped ? count - dropped : 0;
    }
    count = std::min(count, pending_.size());
    // Where the lines of this slice end in run_: before the next waiting line's break.
    const qsizetype sliceEnd = count < pending_.size() ? pending_[count].start - 1 : run_.size();
    QTextDocument* doc = edit_->document();
    QScrollBar* bar = edit_->verticalScrollBar();
    // A reader scrolled back keeps the lines in view while the oldest ones go; at the end, the
    // display follows the newest line.
    const bool following = bar->value() >= bar->maximum();
    // The scroll bar counts display lines from the top; the lines dropped above the reader would make
    // the text move up by as many, so the reader's top line is found again afterwards.
    const QTextBlock top = following ? QTextBlock() : edit_->cursorForPosition(QPoint(0, 0)).block();
    const int intoTop = top.isValid() ? bar->value() - top.firstLineNumber() : 0;

    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    const QTextCharFormat plain;
    // Each waiting line follows its line break; an empty document takes the first line without one.
    qsizetype from = doc->isEmpty() ? 1 : 0;
    const auto insertPlain = [&](qsizetype to) {
        if (to <= from) return;
        cursor.insertText(from == 0 && to == run_.size() ? run_ : run_.sliced(from, to - from), plain);
    };
    // Plain lines go in together, as one text; a marked line or one with a link goes in on its own,
    // with its formats.
    for (std::size_t i = 0; i < count; ++i) {
        const Pending& p = pending_[i];
        if (p.mark == Mark::None && !p.mayLink && p.live == 0) continue;
        const qsizetype end = i + 1 < count ? pending_[i + 1].start - 1 : sliceEnd;
        if (p.live != 0) {
            insertPlain(end); // its stamp with what came before
            from = end;
            Live* l = live(p.live);
            if (!l) continue; // every way of ending one shows it first; a stamp stays all the same
            l->shown = true;
            l->dirty = false;
            QTextBlock block = cursor.block();
            block.setUserState(int(l->id & 0x3fffffff));
            l->at = QTextCursor(block);
            cursor.insertText(liveText(*l), plain);
            continue;
        }
        const QString line = run_.sliced(p.start, end - p.start);
        const std::vector<TLink> links = p.mayLink ? FindLinks(line) : std::vector<TLink>();
        if (p.mark == Mark::None && links.empty()) continue;
        insertPlain(p.start);
        from = end;
        QTextCharFormat base;
        if (p.mark == Mark::Highlight) base.setFontWeight(QFont::Bold);
        qsizetype at = 0;
        for (const TLink& link : links) {
            cursor.insertText(line.mid(at, link.start - at), base);
            QTextCharFormat anchor = base;
            anchor.setAnchor(true);
            anchor.setAnchorHref(link.url.toString(QUrl::FullyEncoded));
            anchor.setFontUnderline(true);
            anchor.setForeground(edit_->palette().link());
            cursor.insertText(line.mid(link.start, link.length), anchor);
            at = link.start + link.length;
        }
        cursor.insertText(line.mid(at), base);
    }
    insertPlain(sliceEnd);
    for (Live& l : live_)
        if (l.dirty) rewriteLive(l, cursor);
    cursor.endEditBlock();
    if (count == pending_.size()) {
        pending_.clear();
        run_.clear();
    } else {
        dropPending(count);
    }
    trim(std::max(lineLimit_ / 10, 50));

    if (following) {
        edit_->moveCursor(QTextCursor::End);
        edit_->ensureCursorVisible();
        bar->setValue(bar->maximum());
    } else if (top.isValid()) {
        bar->setValue(top.firstLineNumber() + intoTop);
    } else {
        bar->setValue(0); // the reader's lines are gone: the oldest left are the nearest
    }
}

bool TChatDisplay::find(const QString& text, bool backward)
{
    flush();
    if (text.isEmpty()) return false;
    QTextDocument* doc = edit_->document();
    QTextDocument::FindFlags flags;
    if (backward) flags |= QTextDocument::FindBackward;
    QTextCursor found = doc->find(text, edit_->textCursor(), flags);
    if (found.isNull()) {
        QTextCursor start(doc);
        if (backward) start.movePosition(QTextCursor::End);
        found = doc->find(text, start, flags);
    }
    if (found.isNull()) return false;
    edit_->setTextCursor(found);
    edit_->ensureCursorVisible();
    return true;
}

bool TChatDisplay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_->viewport()) return false;
    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool overLink = !edit_->anchorAt(mouse->position().toPoint()).isEmpty();
        edit_->viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag that selects text over a link is a selection, not a click.
        if (mouse->button() != Qt::LeftButton || edit_->textCursor().hasSelection()) return false;
        const QString href = edit_->anchorAt(mouse->position().toPoint());
        if (href.isEmpty()) return false;
        // The address is checked again as it comes back from the document.
        const std::vector<TLink> links = FindLinks(href);
        if (links.size() == 1 && links.front().start == 0 && links.front().length == href.size() &&
            onLinkClicked)
            onLinkClicked(links.front().url);
    }
    return false;
}

void TChatDisplay::scrollCaretIntoView()
{
    flush();
    edit_->ensureCursorVisible();
}
