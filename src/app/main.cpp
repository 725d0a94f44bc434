// Program entry: the application, the main window with the real services, the message loop.
#include "app/Main.h"
#include "getwad/GetWadLibrary.h"
#include "lobby/Globals.h"
#include "platform/QtDialogs.h"
#include "platform/QtGameLauncher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>

namespace {

// No exception may unwind through the event loop: one that escapes a handler is shown in the
// standard error box and the program goes on.
class KestruneApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        } catch (...) {
            report(QStringLiteral("Unknown error"));
        }
        return false;
    }

private:
    void report(const QString& text) noexcept
    {
        try {
            QMessageBox box(QMessageBox::Critical, applicationName(), text, QMessageBox::Ok, activeWindow());
            box.setTextFormat(Qt::PlainText);
            box.exec();
        } catch (...) {
        }
    }
};

// KESTRUNE_EXIT_AFTER_PAINT=1 (start-up benchmark): leave once the main window has been painted and
// print how long that took after the event loop started.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(QWidget* window) : window_(window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, [this] {
                std::printf("first-paint-ms=%.3f\n", static_cast<double>(clock_.nsecsElapsed()) / 1e6);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }
    void start() { clock_.start(); }

private:
    QWidget* window_;
    QElapsedTimer clock_;
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    KestruneApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf8(ProgName.data(), static_cast<qsizetype>(ProgName.size())));

    QtDialogs dialogs;
    TfrmMainDeps deps;
    deps.programFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    deps.dialogs = &dialogs;
    // Without its download library the program does not start; the loader's reason is shown.
    QString getWadProblem;
    const std::unique_ptr<GetWadLibrary> getWad =
        GetWadLibrary::load(QCoreApplication::applicationDirPath(), &getWadProblem);
    if (!getWad) {
        dialogs.error(nullptr,
                      QStringLiteral("The GetWAD library could not be loaded: %1").arg(getWadProblem));
        return 1;
    }
    deps.getWad = getWad.get();
    QtGameLauncher launcher;
    deps.launcher = &launcher;
    TfrmMain frmMain(deps);
    frmMain.show();

    if (qEnvironmentVariable("KESTRUNE_EXIT_AFTER_PAINT") == QLatin1String("1")) {
        auto* probe = new FirstPaintProbe(&frmMain);
        probe->start();
    }
    return app.exec();
}
