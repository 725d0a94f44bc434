#pragma once
// A main window for hosting tests: scripted boxes and pickers, a launcher that records what it was
// asked to start (or the real one), and a private program folder.

#include "app/Main.h"
#include "platform/Dialogs.h"
#include "platform/GameLauncher.h"
#include "ui_Main.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// Readable failures for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

struct PickerCall {
    QString caption;
    QString dir;
    QString filter;
};

class HostDialogs : public Dialogs {
public:
    QStringList errors;
    QStringList messages;
    QStringList openAnswers; // answers to openFile, first first; an empty one cancels
    QStringList saveAnswers;
    std::vector<PickerCall> opened;
    std::vector<PickerCall> saved;

    void error(QWidget*, const QString& text) override { errors << text; }
    void message(QWidget*, const QString& text) override { messages << text; }
    bool askYesNo(QWidget*, const QString&, const QString& text, Icon) override
    {
        messages << text;
        return false;
    }
    std::optional<QString> inputBox(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> openFile(QWidget*, const QString& caption, const QString& dir,
                                    const QString& filter) override
    {
        opened.push_back({caption, dir, filter});
        return next(openAnswers);
    }
    std::optional<QString> saveFile(QWidget*, const QString& caption, const QString& dir,
                                    const QString& filter) override
    {
        saved.push_back({caption, dir, filter});
        return next(saveAnswers);
    }
    std::optional<QString> browseFolder(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    void openUrl(const QUrl&) override {}

private:
    static std::optional<QString> next(QStringList& answers)
    {
        if (answers.isEmpty()) return std::nullopt;
        const QString answer = answers.takeFirst();
        if (answer.isEmpty()) return std::nullopt;
        return answer;
    }
};

class RecordingGameLauncher : public GameLauncher {
public:
    std::vector<GameLaunch> started;
    bool start(const GameLaunch& launch) override
    {
        started.push_back(launch);
        return true;
    }
};

// One main window in its own program folder.
struct HostWindow {
    QTemporaryDir folder;
    HostDialogs dialogs;
    RecordingGameLauncher recorder;
    std::unique_ptr<TfrmMain> window;

    explicit HostWindow(GameLauncher* launcher = nullptr)
    {
        TfrmMainDeps deps;
        deps.programFolder = folder.path() + QLatin1Char('/');
        deps.settingsFolder = deps.programFolder;
        deps.dialogs = &dialogs;
        deps.launcher = launcher ? launcher : &recorder;
        window = std::make_unique<TfrmMain>(deps);
        dialogs.errors.clear();
        dialogs.messages.clear();
    }

    Ui::TfrmMain& ui() { return window->form(); }
    QString path(const QString& name) const { return folder.filePath(name); }
};
