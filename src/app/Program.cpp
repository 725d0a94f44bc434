// The program: the application, the main window with the real services, the message loop.
#include "app/Program.h"

#include "app/Main.h"
#include "app/ProgramOptions.h"
#include "getwad/GetWadLibrary.h"
#include "lobby/Globals.h"
#include "platform/ConsoleOutput.h"
#include "platform/Dialogs.h"
#include "platform/EndRequest.h"
#include "platform/QtDialogs.h"
#include "platform/QtGameLauncher.h"
#include "portmap/PortMapper.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The GetWAD library is bound when a download or its setup is first asked for: with its archive and XML
// libraries it keeps about a megabyte resident in a window that may never download anything. That it
// is there is checked once the window is on screen.
class DeferredGetWad : public GetWadBinding {
public:
    DeferredGetWad(QString folder, Dialogs& dialogs) : folder_(std::move(folder)), dialogs_(dialogs) {}
    bool present() const { return GetWadLibrary::present(folder_); }
    int fetch(QWidget* parent, const std::string& wadName, const std::string& directory,
              const std::string& iniFile, const std::string& section) override
    {
        return bound(parent) ? library_->fetch(parent, wadName, directory, iniFile, section) : 0;
    }
    void setup(QWidget* parent, const std::string& iniFile, const std::string& section) override
    {
        if (bound(parent)) library_->setup(parent, iniFile, section);
    }

private:
    bool bound(QWidget* parent)
    {
        if (library_) return true;
        QString problem;
        library_ = GetWadLibrary::load(folder_, &problem);
        if (!library_)
            dialogs_.error(parent, QStringLiteral("The GetWAD library could not be loaded: %1").arg(problem));
        return library_ != nullptr;
    }

    QString folder_;
    Dialogs& dialogs_;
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

namespace {

// A settings file named on the command line: its folder must be there (the file itself is made by the
// first Save). Empty when it can be used, else what is wrong.
QString SettingsFileProblem(const QString& file)
{
    const QFileInfo info(file);
    if (info.isDir()) return QStringLiteral("--settings %1: that is a folder, not a file").arg(file);
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("--settings %1: the folder %2 does not exist").arg(file, info.absolutePath());
    return {};
}

} // namespace

int RunKestrune(int argc, char** argv, const std::function<void(QWidget& window)>& shown)
{
    // Before the application exists: --help and a mistake need no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString name =
        argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("kestrune");
#ifdef _WIN32
    // The command typed is "kestrune"; ".exe" is the file's.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) name.chop(4);
#endif
    ProgramOptions options = ParseProgramOptions(arguments);
    if (options.action == ProgramOptions::Action::Run && !options.settingsFile.isEmpty()) {
        if (const QString problem = SettingsFileProblem(options.settingsFile); !problem.isEmpty()) {
            options.action = ProgramOptions::Action::Refuse;
            options.problem = problem;
        }
    }
    switch (options.action) {
    case ProgramOptions::Action::Help:
        PrintToConsole(stdout, ProgramUsage(name));
        return 0;
    case ProgramOptions::Action::Version:
        PrintToConsole(stdout, ProgramVersionText());
        return 0;
    case ProgramOptions::Action::Refuse:
        PrintToConsole(
            stderr,
            QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(name, options.problem));
        return 2;
    case ProgramOptions::Action::Run:
        break;
    }
    // Every part's log on; QT_LOGGING_RULES still decides over these.
    if (options.debug) QLoggingCategory::setFilterRules(QStringLiteral("kestrune.*.debug=true"));

    // The desktop finds the window's icon and its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(KESTRUNE_APP_ID));
    QApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf8(ProgName.data(), static_cast<qsizetype>(ProgName.size())));

    QtDialogs dialogs;
    DeferredGetWad getWad(QCoreApplication::applicationDirPath(), dialogs);
    QtGameLauncher launcher;
    // Made before the window and gone after it: its end removes a forwarding still in place.
    PortMapper portMapper;
    TfrmMainDeps deps{.programFolder =
                          QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/'),
                      .settingsFolder = QString(),
                      .dialogs = dialogs,
                      .launcher = launcher,
                      .getWad = getWad,
                      .portMapper = &portMapper,
                      .settingsFile = options.settingsFile};
    TfrmMain frmMain(deps);
    // Ended by the desktop or the terminal: as File > Exit, even while the window waits in the tray.
    EndRequest endRequest;
    QObject::connect(&endRequest, &EndRequest::requested, &frmMain, [&frmMain] {
        frmMain.close();
        QCoreApplication::quit();
    });
    frmMain.show();
    // Without its download library the program does not run.
    AfterFirstPaint findGetWad(&frmMain, [&] {
        if (!getWad.present()) {
            dialogs.error(&frmMain, QStringLiteral("The GetWAD library could not be found beside the program "
                                                   "or in its library folder."));
            QCoreApplication::exit(1);
        }
    });
    if (shown) shown(frmMain);
    return app.exec();
}
