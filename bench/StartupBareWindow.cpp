// The reference of bench/startup: a plain Qt main window with three tabs and as many widgets as the
// program's main window (the count is the only argument), painted once, then the same report.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// Milliseconds since the bench script started the process (KESTRUNE_T0, its clock in seconds), or
// else since the program entry.
double SinceStart(const QElapsedTimer& sinceEntry)
{
    bool ok = false;
    const double t0 = qEnvironmentVariable("KESTRUNE_T0").toDouble(&ok);
    if (!ok) return static_cast<double>(sinceEntry.nsecsElapsed()) / 1e6;
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) - t0 * 1000.0;
}

long long PeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class Probe : public QObject {
public:
    Probe(QWidget* window, const QElapsedTimer& clock) : window_(window), clock_(clock)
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
    QWidget* window_;
    const QElapsedTimer& clock_;
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceEntry;
    sinceEntry.start();
    QApplication app(argc, argv);
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 120;
    QMainWindow window;
    auto* tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    QWidget* pages[3];
    QGridLayout* grids[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget;
        grids[i] = new QGridLayout(pages[i]);
        tabs->addTab(pages[i], QStringLiteral("Tab %1").arg(i + 1));
    }
    // The window, its tab widget's own parts and the pages are counted like the program's.
    int count = static_cast<int>(window.findChildren<QWidget*>().size()) + 1;
    for (int i = 0; count < wanted; ++i, ++count) {
        QWidget* widget = nullptr;
        switch (i % 3) {
        case 0:
            widget = new QLabel(QStringLiteral("Label %1").arg(i));
            break;
        case 1:
            widget = new QLineEdit;
            break;
        default:
            widget = new QPushButton(QStringLiteral("Button %1").arg(i));
            break;
        }
        grids[i % 3]->addWidget(widget, (i / 3) / 4, (i / 3) % 4);
    }
    window.resize(707, 521);
    window.show();
    Probe probe(&window, sinceEntry);
    return app.exec();
}
