#include "chat/ChatDisplay.h"

#include "chat/ChatMarks.h"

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

// What the text document takes as the end of a line (or a frame): inside a received text it would start
// a display line of the sender's making, time stamp and all.
bool BreaksTheLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
           c == QChar(0xFDD0) || c == QChar(0xFDD1);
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

QString TChatDisplay::stamp()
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

void TChatDisplay::addLine(const QString& text, Mark mark)
{
    if (QCoreApplication::closingDown()) return;
    QString line = stamp() + text;
    for (QChar& c : line)
        if (BreaksTheLine(c)) c = u' ';
    if (onLine) onLine(line);
    // Lines beyond what the display keeps would only be inserted to be dropped again.
    if (lineLimit_ > 0 && int(pending_.size()) >= lineLimit_) pending_.erase(pending_.begin());
    pending_.push_back({std::move(line), mark});
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &TChatDisplay::flush, Qt::QueuedConnection);
    }
}

void TChatDisplay::clear()
{
    pending_.clear();
    edit_->clear();
}

void TChatDisplay::flush()
{
    flushQueued_ = false;
    if (pending_.empty()) return;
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
    QString run = doc->isEmpty() ? QString() : QStringLiteral("\n");
    bool first = true;
    for (const Pending& p : pending_) {
        if (!first) run += u'\n';
        first = false;
        std::vector<TLink> links = FindLinks(p.line);
        if (p.mark == Mark::None && links.empty()) {
            run += p.line;
            continue;
        }
        cursor.insertText(run, plain);
        run.clear();
        QTextCharFormat base;
        if (p.mark == Mark::Highlight) base.setFontWeight(QFont::Bold);
        qsizetype at = 0;
        for (const TLink& link : links) {
            cursor.insertText(p.line.mid(at, link.start - at), base);
            QTextCharFormat anchor = base;
            anchor.setAnchor(true);
            anchor.setAnchorHref(link.url.toString(QUrl::FullyEncoded));
            anchor.setFontUnderline(true);
            anchor.setForeground(edit_->palette().link());
            cursor.insertText(p.line.mid(link.start, link.length), anchor);
            at = link.start + link.length;
        }
        cursor.insertText(p.line.mid(at), base);
    }
    if (!run.isEmpty()) cursor.insertText(run, plain);
    cursor.endEditBlock();
    pending_.clear();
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
