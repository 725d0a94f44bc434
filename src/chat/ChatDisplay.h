#pragma once
// The chat display: time-stamped plain-text lines appended to a QPlainTextEdit. Lines that arrive in
// one pass of the event loop go in as one insertion followed by one scroll; a scroll after every line
// costs five times as much and makes a busy lobby lag. The pass's lines wait as one text, so a line
// costs an append, not a string and a list entry of its own.
//
// Received text is never read as markup: web addresses found in the plain text get a link format, a
// line that names the user gets a bold one, and everything else is inserted as the characters it is.
// The display keeps a set number of lines and drops the oldest beyond it.
//
// Control and bidirectional formatting characters of received text are shown as visible marks (they
// would ring, hide text or turn the rest of the line around), and a line is cut at a length no honest
// line reaches.

#include <QObject>
#include <QStringList>
#include <QTextCursor>
#include <cstdint>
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

    // A live line: shown like any other, its text made by text() when it is shown, and made again in
    // place, time stamp kept, after each touch() until it ends (a netsplit's line while its quits
    // still arrive). The id is the writer's; it names one line only.
    void addLive(std::uint64_t id, std::function<QString()> text);
    // False when there is no such line (it ended, or the display was cleared since).
    bool touchLive(std::uint64_t id);
    // Its text is final: the chat log gets it now.
    void endLive(std::uint64_t id);
    // Live lines kept at most; the oldest ends when one more begins.
    static constexpr std::size_t MaxLive = 8;
    // Lines shown in one pass of the event loop at most; the rest follow in the next ones.
    static constexpr std::size_t MaxLinesPerPass = 128;
    // A line's text is cut to this many characters (and "…").
    static constexpr qsizetype MaxLineChars = 1000;

    // Shows the waiting lines now.
    void flush();
    // Lines still wait to be shown, or a live line to be made again: a flood's later slices.
    bool waiting() const;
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
    // Shows the first count waiting lines (and rewrites the touched live lines).
    void show(std::size_t count);
    void flushSome();
    // Drops the oldest lines down to the limit once there are more than slack beyond it.
    void trim(int slack);
    // Forgets the waiting lines before the first one to keep.
    void dropPending(std::size_t first);
    struct Live;
    Live* live(std::uint64_t id);
    void queueFlush();
    void rewriteLive(Live& l, QTextCursor& cursor);
    // Its text as shown: cut, hidden characters made visible.
    static QString liveText(const Live& l);
    // Cuts a text longer than a display line keeps to MaxLineChars; whether it did.
    static bool CutToLine(QStringView& text);

    QPlainTextEdit* edit_;
    QString stamp_;
    qint64 stampSecond_ = -1;
    // The waiting lines, one after the other in run_, each ended by a line break.
    struct Pending {
        qsizetype start;
        Mark mark;
        bool mayLink;          // holds "://", so FindLinks has to look
        std::uint64_t live{0}; // a live line's id: its text follows the stamp when it is shown
    };
    struct Live {
        std::uint64_t id;
        std::function<QString()> text;
        QTextCursor at; // the start of its block once shown; the document keeps it in place
        int stamp = 0;  // characters of the time stamp before the text
        bool shown = false, dirty = false;
    };
    std::vector<Live> live_; // oldest first
    QString run_;
    std::vector<Pending> pending_;
    bool flushQueued_ = false;
    int lineLimit_ = 0;
};
