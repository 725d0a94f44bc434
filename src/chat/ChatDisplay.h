#pragma once
// The chat display: time-stamped plain-text lines appended to a QPlainTextEdit. Lines that arrive in
// one pass of the event loop go in as one insertion followed by one scroll; a scroll after every line
// costs five times as much and makes a busy lobby lag.

#include <QObject>
#include <QStringList>

class QPlainTextEdit;
class QTime;

// The system's long time format, without a time zone (14:05:09).
QString LongTimeText(const QTime& time);

class TChatDisplay : public QObject {
    Q_OBJECT
public:
    explicit TChatDisplay(QPlainTextEdit* edit, QObject* parent = nullptr);

    // "[" time "]: " text, shown at the end of the current pass.
    void addLine(const QString& text);
    void clear();
    // Shows the waiting lines now.
    void flush();
    void scrollCaretIntoView();
    QPlainTextEdit* edit() const { return edit_; }

private:
    QString stamp();

    QPlainTextEdit* edit_;
    QString stamp_;
    qint64 stampSecond_ = -1;
    QStringList pending_;
    bool flushQueued_ = false;
};
