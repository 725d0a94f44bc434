/*
 * Callers of write() queue lines under mutex_, and the thread in run() takes the whole queue at
 * once and appends it to the files with the lock released. wake_ tells the thread of new lines or
 * of the stop, and idle_ tells flush() that nothing is queued or being written. The destructor
 * sets stop_ and joins the thread.
 */
#include "chat/ChatLog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <vector>

// The thread starts here; writer_ is declared last, so all that run() touches is already built.
TChatLog::TChatLog(QString folder) : folder_(std::move(folder)), writer_([this] { run(); }) {}

TChatLog::~TChatLog()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

QString TChatLog::fileName(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

void TChatLog::write(const QDate& day, const QString& line)
{
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() >= MaxWaiting) {
            ++dropped_;
            return;
        }
        waiting_.push_back({fileName(day), line});
    }
    wake_.notify_one();
}

void TChatLog::flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

void TChatLog::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        // A stop counts only once the queue is empty, so lines still waiting are handled first.
        if (waiting_.empty() && stop_) break;
        std::deque<Line> batch;
        batch.swap(waiting_);
        const std::size_t dropped = std::exchange(dropped_, 0);
        // Set before the unlock: waiting_ is already empty, and flush() would otherwise return in
        // mid-batch.
        busy_ = true;
        lock.unlock();

        QDir().mkpath(folder_);
        QFile file;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const Line& line = batch[i];
            // The file stays open between lines; a batch that spans midnight switches when the
            // name changes.
            if (file.fileName() != QDir(folder_).filePath(line.file)) {
                file.close();
                file.setFileName(QDir(folder_).filePath(line.file));
                if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) continue;
            }
            if (!file.isOpen()) continue;
            file.write(line.text.toUtf8());
            file.write("\n");
            if (i + 1 == batch.size() && dropped > 0)
                file.write(
                    QStringLiteral("*** %1 lines came faster than the log could keep up and are not in it\n")
                        .arg(dropped)
                        .toUtf8());
        }
        file.close();

        lock.lock();
        busy_ = false;
        if (waiting_.empty()) idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}
