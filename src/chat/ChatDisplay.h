#pragma once
// The chat display: time-stamped plain-text lines appended to a QPlainTextEdit. Lines that arrive in
// one pass of the event loop go in as one insertion followed by one scroll; a scroll after every line
// costs five times as much and makes a busy lobby lag. The pass's lines wait as one text, so a line
// costs an append, not a string and a list entry of its own.
//
// Received text is never read as markup: web addresses found in the plain text get a link format, a
// line that names the user gets a bold one, and everything else is inserted as the characters it is.
// The display keeps a set number of lines and drops the oldest beyond it.

#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class QPlainTextEdit;
class QTime;
class QUrl;

// The system's long time format, without a time zone (14:05:09).
QString LongTimeText(const QTime& time);

class TChatDisplay : public QObject {
    Q_OBJECT
public:
    explicit TChatDisplay(QPlainTextEdit* edit, QObject* parent = nullptr);

    enum class Mark { None, Highlight };
    // "[" time "]: " text, shown at the end of the current pass.
    void addLine(QStringView text, Mark mark = Mark::None);
    void addLine(const QString& text, Mark mark = Mark::None) { addLine(QStringView(text), mark); }
    void clear();
    // Shows the waiting lines now.
    void flush();
    void scrollCaretIntoView();
    QPlainTextEdit* edit() const { return edit_; }

    // How many lines the display keeps; 0 keeps all. The oldest go in steps of a tenth of that (the
    // display holds up to a tenth more before a step), as one removal.
    void setLineLimit(int lines);
    int lineLimit() const;
    static constexpr int DefaultLineLimit = 10000;

    // Every line as it is shown, for the chat log.
    std::function<void(const QString& line)> onLine;
    // A click on a link; the address is one FindLinks found.
    std::function<void(const QUrl& url)> onLinkClicked;

    // Selects the next (or previous) match of text after (before) the current selection, ignoring
    // letter case, going round at the end; false when there is none.
    bool find(const QString& text, bool backward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QString& stamp();
    // Drops the oldest lines down to the limit once there are more than slack beyond it.
    void trim(int slack);
    // Forgets the waiting lines before the first one to keep.
    void dropPending(std::size_t first);

    QPlainTextEdit* edit_;
    QString stamp_;
    qint64 stampSecond_ = -1;
    // The waiting lines, one after the other in run_, each ended by a line break.
    struct Pending {
        qsizetype start;
        Mark mark;
        bool mayLink; // holds "://", so FindLinks has to look
    };
    QString run_;
    std::vector<Pending> pending_;
    bool flushQueued_ = false;
    int lineLimit_ = 0;
};
