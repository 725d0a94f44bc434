// The program: the application, the main window with the real services, the message loop.
#include "app/Program.h"

#include "app/Main.h"
#include "getwad/GetWadLibrary.h"
#include "lobby/Globals.h"
#include "platform/QtDialogs.h"
#include "platform/QtGameLauncher.h"
#include "portmap/PortMapper.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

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

int RunKestrune(int argc, char** argv, const std::function<void(QWidget& window)>& shown)
{
    QApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf8(ProgName.data(), static_cast<qsizetype>(ProgName.size())));

    QtDialogs dialogs;
    DeferredGetWad getWad(QCoreApplication::applicationDirPath());
    QtGameLauncher launcher;
    // Made before the window and gone after it: its end removes a forwarding still in place.
    PortMapper portMapper;
    TfrmMainDeps deps{QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/'),
                      QString(), dialogs, launcher, getWad};
    deps.portMapper = &portMapper;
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
    if (shown) shown(frmMain);
    return app.exec();
}
