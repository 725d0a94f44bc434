#include "chat/ChatDisplay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>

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

void TChatDisplay::addLine(const QString& text)
{
    if (QCoreApplication::closingDown()) return;
    QString line = stamp() + text;
    for (QChar& c : line)
        if (BreaksTheLine(c)) c = u' ';
    pending_.append(std::move(line));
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
    if (pending_.isEmpty()) return;
    QTextDocument* doc = edit_->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    QString text = pending_.join(u'\n');
    if (!doc->isEmpty()) text.prepend(u'\n');
    pending_.clear();
    cursor.insertText(text);
    edit_->moveCursor(QTextCursor::End);
    edit_->ensureCursorVisible();
}

void TChatDisplay::scrollCaretIntoView()
{
    flush();
    edit_->ensureCursorVisible();
}
