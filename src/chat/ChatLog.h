#pragma once
// The optional chat log: one text file a day in a folder, the lines as the display shows them. A
// thread of its own writes them, so a slow disk never holds up the window; what waits for it is
// capped, and lines past the cap are counted and reported in the file instead.

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class QDate;

class TChatLog {
public:
    explicit TChatLog(QString folder);
    ~TChatLog();
    TChatLog(const TChatLog&) = delete;
    TChatLog& operator=(const TChatLog&) = delete;

    // Queues one line for the file of its day.
    void write(const QDate& day, const QString& line);
    // Waits until every queued line is in its file (tests, and the end of the program).
    void flush();
    const QString& folder() const { return folder_; }

    static QString fileName(const QDate& day); // "2024-05-17.txt"
    static constexpr std::size_t MaxWaiting = 50000;

private:
    struct Line {
        QString file;
        QString text;
    };
    void run();

    QString folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Line> waiting_;
    std::size_t dropped_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::thread writer_;
};
