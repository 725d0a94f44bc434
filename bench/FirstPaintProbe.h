#pragma once
// bench/startup's measurement, shared by the program (KESTRUNE_EXIT_AFTER_PAINT=1) and the bench's
// bare reference window: leave once the window has been painted, printing the time since the start,
// the window's widget count and the peak memory.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(QWidget* window, const QElapsedTimer& clock) : window_(window), clock_(clock)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !done_) {
            done_ = true;
            const double ms = SinceStart(clock_);
            QTimer::singleShot(0, [this, ms] {
                std::printf("first-paint-ms=%.3f widgets=%lld peak_kb=%lld\n", ms,
                            static_cast<long long>(window_->findChildren<QWidget*>().size() + 1), PeakKb());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    // Milliseconds since the bench script started the process (KESTRUNE_T0, its clock in seconds), or
    // else since the program entry.
    static double SinceStart(const QElapsedTimer& sinceEntry)
    {
        bool ok = false;
        const double t0 = qEnvironmentVariable("KESTRUNE_T0").toDouble(&ok);
        if (!ok) return static_cast<double>(sinceEntry.nsecsElapsed()) / 1e6;
        return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) - t0 * 1000.0;
    }
    static long long PeakKb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    QWidget* window_;
    const QElapsedTimer& clock_;
    bool done_ = false;
};
