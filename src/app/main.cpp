// Program entry: the application, the main window with the real services, the message loop.
#include "app/Main.h"
#include "app/FirstPaintProbe.h"
#include "getwad/GetWadLibrary.h"
#include "lobby/Globals.h"
#include "platform/QtDialogs.h"
#include "platform/QtGameLauncher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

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

// The GetWAD library is bound as soon as the window is on screen: loading it with its archive libraries
// is the slowest single step of start-up, and no download can be asked for before the window is there.
class DeferredGetWad : public GetWadBinding {
public:
    explicit DeferredGetWad(QString folder) : folder_(std::move(folder)) {}
    bool load(QString* problem)
    {
        library_ = GetWadLibrary::load(folder_, problem);
        return library_ != nullptr;
    }
    int fetch(QWidget* parent, const std::string& wadName, const std::string& directory,
              const std::string& iniFile, const std::string& section) override
    {
        return library_ ? library_->fetch(parent, wadName, directory, iniFile, section) : 0;
    }
    void setup(QWidget* parent, const std::string& iniFile, const std::string& section) override
    {
        if (library_) library_->setup(parent, iniFile, section);
    }

private:
    QString folder_;
    std::unique_ptr<GetWadLibrary> library_;
};

// Runs a step once, right after the window's first paint.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> step) : window_(window), step_(std::move(step))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && step_) {
            window_->removeEventFilter(this);
            QTimer::singleShot(0, this, [step = std::move(step_)] { step(); });
            step_ = nullptr;
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> step_;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceEntry;
    sinceEntry.start();
    KestruneApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf8(ProgName.data(), static_cast<qsizetype>(ProgName.size())));

    QtDialogs dialogs;
    TfrmMainDeps deps;
    deps.programFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    deps.dialogs = &dialogs;
    DeferredGetWad getWad(QCoreApplication::applicationDirPath());
    deps.getWad = &getWad;
    QtGameLauncher launcher;
    deps.launcher = &launcher;
    TfrmMain frmMain(deps);
    frmMain.show();
    // Without its download library the program does not run; the loader's reason is shown.
    AfterFirstPaint bindGetWad(&frmMain, [&] {
        QString problem;
        if (!getWad.load(&problem)) {
            dialogs.error(&frmMain,
                          QStringLiteral("The GetWAD library could not be loaded: %1").arg(problem));
            QCoreApplication::exit(1);
        }
    });

    std::unique_ptr<FirstPaintProbe> probe;
    if (qEnvironmentVariable("KESTRUNE_EXIT_AFTER_PAINT") == QLatin1String("1"))
        probe = std::make_unique<FirstPaintProbe>(&frmMain, sinceEntry);
    return app.exec();
}
